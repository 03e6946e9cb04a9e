// Wildcards: a table of patterns against names, which patterns count as
// wildcards, malformed patterns, and names far beyond file-name length.
#include <gtest/gtest.h>

#include <string>

#include "platform/files/path_text.h"
#include "platform/files/wildcard.h"

namespace {

struct Case {
  const char* pattern;
  const char* name;
  bool matches;
};

// The parse result is ignored: a pattern without wildcards is still compiled into the buffer, and
// plain names match through it too.
bool Matches(const char* pattern, const char* name) {
  char buffer[ZV_PATH_BUFFER_SIZE];
  ParseWildcard(pattern, buffer);
  return MatchWildcard(buffer, name);
}

// Every match must cover the whole name, and case folds for ASCII and Latin-1 letters. # and ~
// take only the next item, so #ab repeats a alone. ~ matches any whole text the item does not,
// hence ~a matches aa and the empty name. An alternative that fails later is retried, as
// (foo|foobar)baz shows, and ' quotes a ] inside a class.
const Case kCases[] = {
    // Plain names match themselves, without regard to case.
    {"readme", "readme", true},
    {"ReadMe", "README", true},
    {"readme", "readme2", false},
    {"readme", "readm", false},
    {"", "", true},
    {"", "a", false},
    {"\xe9t\xe9", "\xc9T\xc9", true},  // Latin-1 letters fold too
    {"a\xf7", "A\xd7", false},          // the division sign is no letter
    // ? and #? and *.
    {"?", "a", true},
    {"?", "", false},
    {"?", "ab", false},
    {"a?c", "abc", true},
    {"a?c", "ac", false},
    {"#?", "", true},
    {"#?", "anything at all", true},
    {"#?.info", "disk.info", true},
    {"#?.info", "DISK.INFO", true},
    {"#?.info", "disk.info2", false},
    {"#?.info", ".info", true},
    {"*.bak", "old.bak", true},
    {"*.bak", "old.bak.txt", false},
    {"a*b*c", "aXXbYYc", true},
    {"a*b*c", "aXXcYYb", false},
    // # repeats the item after it.
    {"#a", "", true},
    {"#a", "aaaa", true},
    {"#a", "AAa", true},
    {"#a", "aab", false},
    {"#ab", "aaab", true},
    {"#ab", "abab", false},
    {"#(ab)", "abab", true},
    {"#(ab)", "aba", false},
    {"x#[0-9]y", "x2024y", true},
    {"x#[0-9]y", "x20a4y", false},
    {"##a", "aaa", true},
    // Groups and alternatives.
    {"(a|b|c)", "b", true},
    {"(a|b|c)", "d", false},
    {"(a|b|c)", "ab", false},
    {"file.(jpg|png)", "file.PNG", true},
    {"file.(jpg|png)", "file.gif", false},
    {"(foo|foobar)baz", "foobarbaz", true},
    {"(a|%)b", "b", true},
    {"(a|%)b", "ab", true},
    {"(a|%)b", "aab", false},
    {"((a|b)(c|d))", "bd", true},
    {"()", "", true},
    // Negation: any text that the item does not match.
    {"~(#?.info)", "picture.iff", true},
    {"~(#?.info)", "picture.info", false},
    {"~a", "b", true},
    {"~a", "", true},
    {"~a", "a", false},
    {"~a", "aa", true},
    {"~(a|b)c", "xc", true},
    {"~(a|b)c", "bc", false},
    {"~#?", "x", false},
    {"~~a", "a", true},
    {"~~a", "b", false},
    // Classes.
    {"[abc]", "b", true},
    {"[abc]", "d", false},
    {"[a-z]", "Q", true},
    {"[A-Z]", "q", true},
    {"[a-z]", "5", false},
    {"[~a-z]", "5", true},
    {"[~a-z]", "m", false},
    {"[~a-z]", "M", false},
    {"[0-9a-f]#[0-9a-f]", "1F3c", true},
    {"[a-]", "-", true},
    {"[a']]", "]", true},
    {"[]", "a", false},
    // % is the empty text.
    {"%", "", true},
    {"%", "a", false},
    {"a%b", "ab", true},
    // ' makes the next character plain.
    {"'?", "?", true},
    {"'?", "a", false},
    {"'#'?", "#?", true},
    {"a'(b", "a(b", true},
    {"''", "'", true},
    {"50'%", "50%", true},
    // | and ) outside a group are plain characters.
    {"a|b", "a|b", true},
    {"a|b", "a", false},
    {"a)b", "a)b", true},
    // Combinations.
    {"#?.(c|cpp|h)", "paths_text.cpp", true},
    {"#?.(c|cpp|h)", "paths_text.hpp", false},
    {"photo[0-9][0-9].#?", "Photo07.jpeg", true},
    {"photo[0-9][0-9].#?", "Photo7.jpeg", false},
    {"#(#a)b", "aaab", true},
    {"#(a|%)", "aaa", true},
    {"~(#?.bak)#?", "anything", true},
};

TEST(PathsWildcard, Table) {
  for (const Case& c : kCases)
    EXPECT_EQ(Matches(c.pattern, c.name), c.matches) << "pattern \"" << c.pattern << "\" name \"" << c.name << "\"";
}

// True means the pattern holds a wildcard; quoted characters and a lone | or ) are plain, while #
// anywhere counts.
TEST(PathsWildcard, ParseReportsWhetherThePatternHoldsWildcards) {
  struct Wild {
    const char* pattern;
    bool wild;
  } cases[] = {
      {"plain.txt", false}, {"", false},      {"'?", false},      {"a|b", false},   {"a)b", false},
      {"#?", true},         {"?", true},      {"*", true},        {"%", true},      {"[ab]", true},
      {"(a|b)", true},      {"~a", true},     {"x#y", true},
  };
  char buffer[ZV_PATH_BUFFER_SIZE];
  for (const Wild& w : cases) EXPECT_EQ(ParseWildcard(w.pattern, buffer), w.wild) << w.pattern;
}

TEST(PathsWildcard, MalformedPatternsAreNoWildcardsAndMatchNothing) {
  // Each one is unclosed, ends in #, ~ or a lone quote, or gives # or ~ no item inside a group.
  const char* bad[] = {"(a|b", "[abc", "a#", "a~", "a'", "(a#)", "(~|b)", "[a'"};
  char buffer[ZV_PATH_BUFFER_SIZE];
  for (const char* pattern : bad) {
    EXPECT_FALSE(ParseWildcard(pattern, buffer)) << pattern;
    // A malformed buffer matches nothing, not even the pattern's own text, unlike a plain name.
    for (const char* name : {"", "a", "b", "abc", pattern}) EXPECT_FALSE(MatchWildcard(buffer, name)) << pattern;
  }
}

TEST(PathsWildcard, DeepNestingAndOversizedPatternsAreRefused) {
  char buffer[ZV_PATH_BUFFER_SIZE];
  std::string deep = std::string(200000, '(') + "a" + std::string(200000, ')');
  // Nesting this deep is refused, and the buffer left behind matches nothing.
  EXPECT_FALSE(ParseWildcard(deep.c_str(), buffer));
  EXPECT_FALSE(MatchWildcard(buffer, "a"));
  std::string hashes = std::string(100000, '#') + "a";
  EXPECT_FALSE(ParseWildcard(hashes.c_str(), buffer));
  std::string nested = "a";
  for (int i = 0; i < 30; i++) nested = "(" + nested + ")";
  // Thirty levels stay within the limit, and case folding still applies through them.
  EXPECT_TRUE(ParseWildcard(nested.c_str(), buffer));
  EXPECT_TRUE(MatchWildcard(buffer, "A"));
  // A plain name longer than the buffer holds.
  std::string longName(3000, 'x');
  EXPECT_FALSE(ParseWildcard(longName.c_str(), buffer));
  // A plain name too long for the buffer is refused and then matches nothing, not even itself.
  EXPECT_FALSE(MatchWildcard(buffer, longName.c_str()));
  // The longest plain name that fits still matches itself.
  std::string fits(ZV_PATH_BUFFER_SIZE - 8, 'y');
  // Here false only means no wildcard: the name fits, as the match that follows shows.
  EXPECT_FALSE(ParseWildcard(fits.c_str(), buffer));
  EXPECT_TRUE(MatchWildcard(buffer, fits.c_str()));
}

TEST(PathsWildcard, LongNamesMatchWithoutBacktrackingBlowUp) {
  // Patterns that make a backtracking matcher exponential.
  std::string name(5000, 'a');
  // Five thousand a's against eight #? leave many ways to split the name; the match must still
  // finish, with the trailing b deciding the result.
  EXPECT_FALSE(Matches("#?#?#?#?#?#?#?#?b", name.c_str()));
  EXPECT_TRUE(Matches("#?#?#?#?#?#?#?#?a", name.c_str()));
  EXPECT_FALSE(Matches("#(#a)b", name.c_str()));
  // There is no b anywhere, so the negated item fails on the whole name and the negation matches.
  EXPECT_TRUE(Matches("~(#?b#?)", name.c_str()));
  std::string tooLong(ZV_WILDCARD_NAME_MAX + 1, 'a');
  // Names beyond ZV_WILDCARD_NAME_MAX are refused even by #?, which matches any shorter name.
  EXPECT_FALSE(Matches("#?", tooLong.c_str()));
  std::string longest(ZV_WILDCARD_NAME_MAX, 'a');
  EXPECT_TRUE(Matches("#?", longest.c_str()));
}

}  // namespace
