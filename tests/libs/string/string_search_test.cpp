// The byte search behind FindStr and ReplaceStr, with and without regard to
// case, against the plain search that tries each candidate in turn.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "base/name_case.h"
#include "libs/string/string_search.h"

namespace {

int64_t CandidateByCandidate(const std::string& text, const std::string& sub, size_t from, bool caseSensitive) {
  if (text.empty() || sub.empty() || sub.size() > text.size()) return -1;
  for (size_t at = from; at + sub.size() <= text.size(); at++) {
    size_t i = 0;
    while (i < sub.size() &&
           (caseSensitive ? text[at + i] == sub[i]
                          : NameLowerCase((unsigned char)text[at + i]) == NameLowerCase((unsigned char)sub[i])))
      i++;
    if (i == sub.size()) return int64_t(at);
  }
  return -1;
}

int64_t Find(const std::string& text, const std::string& sub, size_t from, bool caseSensitive) {
  return FindBytes(text.data(), text.size(), sub.data(), sub.size(), from, caseSensitive);
}

TEST(StringSearch, FindsWhatEachCandidateInTurnFinds) {
  struct Case {
    std::string text, sub;
    size_t from;
    int64_t sensitive, insensitive;
  } cases[] = {
      {"abc", "B", 0, -1, 1},
      {"aaaaaaaaab", "AAB", 0, -1, 7},
      {"aAaAaAb", "aab", 0, -1, 4},
      {"abcABC", "abc", 1, -1, 3},
      {"abcABC", "abc", 4, -1, -1},
      {"abcABC", "", 0, -1, -1},
      {"", "a", 0, -1, -1},
      {"ab", "abc", 0, -1, -1},
      {std::string("a\0Bc", 4), std::string("\0b", 2), 0, -1, 1},
      {"xyzXYZxyz", "ZX", 0, -1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " / " + c.sub);
    EXPECT_EQ(Find(c.text, c.sub, c.from, true), c.sensitive);
    EXPECT_EQ(Find(c.text, c.sub, c.from, false), c.insensitive);
  }
  // Texts and subs of few letters (periodic and not, matching almost
  // everywhere), in both cases, from every place.
  std::mt19937 random(12345);
  const char letters[] = "aAbB";
  for (int round = 0; round < 20000; round++) {
    std::string text, sub;
    size_t textLength = random() % 40, subLength = 1 + random() % 9;
    for (size_t i = 0; i < textLength; i++) text += letters[random() % (round % 2 ? 4 : 2)];
    for (size_t i = 0; i < subLength; i++) sub += letters[random() % (round % 2 ? 4 : 2)];
    size_t from = textLength ? random() % textLength : 0;
    for (bool caseSensitive : {true, false})
      ASSERT_EQ(Find(text, sub, from, caseSensitive), CandidateByCandidate(text, sub, from, caseSensitive))
          << text << " / " << sub << " from " << from << (caseSensitive ? "" : " ignoring case");
  }
}

}  // namespace
