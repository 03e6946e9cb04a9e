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
  // everywhere), in both cases, from every place; short subs and subs
  // longer than 32 bytes, which are searched differently.
  std::mt19937 random(12345);
  const char letters[] = "aAbB";
  for (int round = 0; round < 20000; round++) {
    std::string text, sub;
    bool longSub = round % 3 == 2;
    size_t textLength = random() % (longSub ? 160 : 40), subLength = 1 + random() % 9 + (longSub ? 32 : 0);
    for (size_t i = 0; i < textLength; i++) text += letters[random() % (round % 2 ? 4 : 2)];
    for (size_t i = 0; i < subLength; i++) sub += letters[random() % (round % 2 ? 4 : 2)];
    if (longSub) {
      // A long random sub would hardly ever match: every other one repeats
      // a short unit but for its last byte, and every other text holds the
      // sub (some letters in the other case) somewhere.
      if (random() % 2) {
        size_t unit = 1 + random() % 3;
        for (size_t i = unit; i + 1 < subLength; i++) sub[i] = sub[i - unit];
      }
      if (random() % 2) {
        std::string copy = sub;
        for (char& ch : copy)
          if (random() % 4 == 0) ch = char(ch ^ 0x20);
        text.insert(random() % (text.size() + 1), copy);
      }
    }
    size_t from = textLength ? random() % textLength : 0;
    for (bool caseSensitive : {true, false})
      ASSERT_EQ(Find(text, sub, from, caseSensitive), CandidateByCandidate(text, sub, from, caseSensitive))
          << text << " / " << sub << " from " << from << (caseSensitive ? "" : " ignoring case");
  }
}

}  // namespace
