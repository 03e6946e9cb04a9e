/*
 * Checks the path from a command line to player state: BuildCommandLineOptions joins the words
 * into one option string, ParseOptionString splits that into per-option values plus a list of
 * options the player does not know, and ApplyOptions turns the values into state over the
 * defaults. Each stage returns an error code and leaves a subject text for its report, and the
 * tests pin both. ParseNumberLiteral's decimal, $, 0x and % forms, with their error codes, are
 * checked on their own.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "player/number_literal.h"
#include "player/options.h"

namespace {

// Owns what a parse leaves behind; the destructor frees the values and the extra-argument list, so
// they are released even when an ASSERT returns from the test early.
struct Parsed {
  int code = 0;
  zvOptionValues values{};
  zvCommandLineArg* args = nullptr;
  ~Parsed() {
    FreeOptionValues(&values);
    FreeCommandLineArgs(&args);
  }
};

// Parses a command line given as words, as the program receives them.
void ParseWords(const std::vector<std::string>& words, Parsed* out) {
  // The first word stands in for argv[0], the program's own name, so the options begin at index 1
  // as they do in a real run.
  std::vector<char*> argv{const_cast<char*>("ZorvanePlayer")};
  for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
  // The option string is built into a buffer of ZV_OPTION_STRING_SIZE bytes; the 5000-character
  // word further down expects code 1060 from this path.
  char text[ZV_OPTION_STRING_SIZE];
  out->code = BuildCommandLineOptions(int(argv.size()), argv.data(), text, sizeof text);
  // Parsing runs only on a string that was built, so out->code holds the code of whichever stage
  // failed first.
  if (out->code == 0) out->code = ParseOptionString(text, &out->values, &out->args);
}

// Resets the state to the player defaults before applying, so a test sees only what its options
// change; a parse error returns before the state is touched.
int Apply(const std::vector<std::string>& words, zvPlayerState* state) {
  Parsed p;
  ParseWords(words, &p);
  if (p.code != 0) return p.code;
  SetPlayerDefaults(state);
  return ApplyOptions(&p.values, state);
}

// Both orders and both letter cases must give the same result: the option is recognised and the
// other word is the path.
TEST(OptionLexer, OptionBeforeOrAfterThePathAndInAnyCase) {
  for (auto words : {std::vector<std::string>{"-WINDOW", "applet"}, {"applet", "-window"}}) {
    Parsed p;
    ParseWords(words, &p);
    ASSERT_EQ(p.code, 0);
    EXPECT_TRUE(p.values.given[OPT_WINDOW]);
    EXPECT_STREQ(p.values.value[OPT_PATH], "applet");
  }
}

// "$1000" is read as hex, 0x1000, whether it follows an equals sign or stands as its own word.
TEST(OptionLexer, EqualsSignReadsLikeABlank) {
  zvPlayerState a{}, b{};
  ASSERT_EQ(Apply({"-MODEID=$1000", "x"}, &a), 0);
  ASSERT_EQ(Apply({"-MODEID", "$1000", "x"}, &b), 0);
  EXPECT_EQ(a.modeId, 0x1000u);
  EXPECT_EQ(b.modeId, 0x1000u);
}

// $80001000 has its top bit set; modeId must keep it as an unsigned value rather than a negative
// or clipped one.
TEST(OptionLexer, ModeIdKeepsItsUnsignedValue) {
  zvPlayerState s{};
  ASSERT_EQ(Apply({"-MODEID", "$80001000", "x"}, &s), 0);
  EXPECT_EQ(s.modeId, 0x80001000u);
}

struct LexerCase {
  std::vector<std::string> words;
  int code;
  std::string subject;  // what the report names in parentheses
};

TEST(OptionLexer, SyntaxErrorsNameTheWordsAtFault) {
  // Ten characters longer than the path field; the expected subject shortens it to its first 60
  // characters and "...".
  const std::string longPath(ZV_PATH_SIZE + 10, 'p');
  const LexerCase cases[] = {
    {{"-PICXPOS", "-10", "x"}, 1060, "-PICXPOS -10: a value cannot begin with a minus sign"},
    {{"one", "two"}, 1060, "two: a second applet"},
    {{"info.zva", "-WINDOW", "extra"}, 1060, "extra: a second applet"},
    {{"x", "-DEPTH"}, 1060, "-DEPTH: its value is missing"},
    {{"x", "-depth=", "-WINDOW"}, 1060, "-depth -WINDOW: a value cannot begin with a minus sign"},
    {{"x", "-DEPTH", "8"}, 0, ""},
    // a path longer than its field is refused, not cut
    {{longPath}, 1060, std::string(60, 'p') + "...: the name is too long"},
  };
  for (const LexerCase& c : cases) {
    Parsed p;
    ParseWords(c.words, &p);
    // Each message names the last word so that a failing case can be picked out of the table.
    EXPECT_EQ(p.code, c.code) << c.words.back();
    EXPECT_EQ(p.values.subject, c.subject) << c.words.back();
  }
  // Kept outside the table because only the code is pinned here, not a subject.
  Parsed tooLong;
  ParseWords({std::string(5000, 'p')}, &tooLong);  // longer than the option string
  EXPECT_EQ(tooLong.code, 1060);
}

// Calls ParseOptionString directly, so the values and the list are freed by hand instead of by
// Parsed.
TEST(OptionLexer, UnterminatedQuoteIsAnError) {
  zvOptionValues v{};
  zvCommandLineArg* args = nullptr;
  EXPECT_EQ(ParseOptionString("-WINDOW \"abc", &v, &args), 1060);
  EXPECT_STREQ(v.subject, "\"abc: the quote is not closed");
  FreeOptionValues(&v);
  FreeCommandLineArgs(&args);
}

// Unknown options go to the args list in command-line order, named without the dash and in their
// own case; a following word becomes the value, while a flag at the end gets a null value.
TEST(OptionLexer, NonPlayerOptionsKeepTheirValueForTheScript) {
  Parsed p;
  ParseWords({"-FOO", "bar", "applet", "-Flag"}, &p);
  ASSERT_EQ(p.code, 0);
  EXPECT_STREQ(p.values.value[OPT_PATH], "applet");
  ASSERT_NE(p.args, nullptr);
  EXPECT_STREQ(p.args->name, "FOO");
  EXPECT_STREQ(p.args->value, "bar");
  ASSERT_NE(p.args->next, nullptr);
  EXPECT_STREQ(p.args->next->name, "Flag");
  EXPECT_EQ(p.args->next->value, nullptr);

  Parsed q;
  ParseWords({"-FOO", "applet"}, &q);
  ASSERT_EQ(q.code, 0);
  EXPECT_FALSE(q.values.given[OPT_PATH]);  // the word became FOO's value
}

// A repeated option is not an error: the later -DEPTH, 16, replaces the earlier 8.
TEST(OptionLexer, LastOccurrenceOfAnOptionWins) {
  zvPlayerState s{};
  ASSERT_EQ(Apply({"-DEPTH", "8", "-DEPTH", "16", "x"}, &s), 0);
  EXPECT_EQ(s.depth, 16);
}

// Each BACKFILL kind needs its companion options, and code 1242 comes with a subject naming what
// is missing; kind names are read in any case and shown in upper case.
TEST(OptionApply, BackfillCombinationsSayWhichMistake) {
  const LexerCase cases[] = {
    {{"x", "-BACKFILL", "COLOR"}, 1242, "-BACKFILL COLOR needs -STARTCOLOR"},
    {{"x", "-BACKFILL", "COLOR", "-STARTCOLOR", "$FF"}, 0, ""},
    {{"x", "-BACKFILL", "gradient", "-STARTCOLOR", "1"}, 1242, "-BACKFILL GRADIENT needs -STARTCOLOR and -ENDCOLOR"},
    {{"x", "-BACKFILL", "texture", "-BRUSH", "2"}, 0, ""},
    {{"x", "-BACKFILL", "picture"}, 1242, "-BACKFILL PICTURE needs -BRUSH or -BRUSHFILE"},
    {{"x", "-BACKFILL", "texture"}, 1242, "-BACKFILL TEXTURE needs -BRUSH or -BRUSHFILE"},
    {{"x", "-BACKFILL", "texture", "-BRUSH", "2", "-BRUSHFILE", "f"}, 1242, "-BRUSH and -BRUSHFILE: give one of them"},
    {{"x", "-BACKFILL", "stripes"}, 1242,
     "-BACKFILL \"stripes\": the kinds are COLOR, GRADIENT, RAINBOW, TEXTURE and PICTURE"},
  };
  for (const LexerCase& c : cases) {
    zvPlayerState s{};
    EXPECT_EQ(Apply(c.words, &s), c.code) << c.words[2];
    EXPECT_EQ(s.errorSubject, c.subject) << c.words[2];
    // Frees the brush file name the state may hold after each case; std::free does nothing when it
    // is null.
    std::free(s.backfillBrushFile);
  }
  zvPlayerState s{};
  ASSERT_EQ(Apply({"x", "-BACKFILL", "texture", "-BRUSH", "2"}, &s), 0);
  // 3 is TEXTURE's place, counting from 0, in the order the error message lists the kinds.
  EXPECT_EQ(s.backfillKind, 3);
  EXPECT_EQ(s.backfillBrush, 2);
}

// The three screen modes exclude one another in pairs with 1060; a bad MASTERVOLUME number yields
// ParseNumberLiteral's own codes, 1024 for non-numeric text and 1018 for a lone "$".
TEST(OptionApply, ScreenModesAndKeywords) {
  const LexerCase cases[] = {
    {{"x", "-OWNSCREEN", "-FULLSCREEN"}, 1060, "-OWNSCREEN and -FULLSCREEN: give one of them"},
    {{"x", "-OWNSCREEN", "-FAKEFULLSCREEN"}, 1060, "-OWNSCREEN and -FAKEFULLSCREEN: give one of them"},
    {{"x", "-FAKEFULLSCREEN", "-FULLSCREEN"}, 1060, "-FAKEFULLSCREEN and -FULLSCREEN: give one of them"},
    {{"x", "-EXETYPE", "amigaos4"}, 0, ""},
    {{"x", "-EXETYPE", "BEOS"}, 1265, ""},
    {{"x", "-MASTERVOLUME", "abc"}, 1024, "-MASTERVOLUME \"abc\""},
    {{"x", "-MASTERVOLUME", "$"}, 1018, "-MASTERVOLUME \"$\""},
    {{"x", "-PUBSCREEN", "NOSUCHSCREEN"}, 1067, ""},
  };
  for (const LexerCase& c : cases) {
    zvPlayerState s{};
    EXPECT_EQ(Apply(c.words, &s), c.code) << c.words[1] << " " << c.words[2];
    EXPECT_EQ(s.errorSubject, c.subject) << c.words[1] << " " << c.words[2];
  }
  zvPlayerState t{};
  ASSERT_EQ(Apply({"x", "-FULLSCREEN", "-EXETYPE", "linux"}, &t), 0);
  EXPECT_EQ(t.displayMode, 2);
  EXPECT_EQ(t.exeType, 7);
}

// consumed counts the characters read; error is 0 on success.
struct LiteralCase {
  const char* text;
  double value;
  int consumed;
  int error;
};

// "-12.5e1x" stops before the x, after 7 characters; a minus after "$" negates the hex value, and
// "-$-10" still gives -16; "%" alone is 0 after one character, while "$" alone is error 1018; ten
// F digits are capped at 4294967295 with all 11 characters consumed.
TEST(NumberLiteral, Forms) {
  const LiteralCase cases[] = {
    {"123", 123, 3, 0},
    {"-12.5e1x", -125, 7, 0},
    {"$FF", 255, 3, 0},
    {"$-10", -16, 4, 0},
    {"-$-10", -16, 5, 0},
    {"0x1f", 31, 4, 0},
    {"0X1F", 31, 4, 0},
    {"%101", 5, 4, 0},
    {"%", 0, 1, 0},
    {"$", 0, 0, 1018},
    {"0xg", 0, 0, 1018},
    {"abc", 0, 0, 1024},
    {"", 0, 0, 1024},
    {"$FFFFFFFFFF", 4294967295.0, 11, 0},
  };
  for (const LiteralCase& c : cases) {
    // Both outputs start at -1, so each case shows that the parser wrote them.
    int consumed = -1, error = -1;
    double v = ParseNumberLiteral(c.text, &consumed, &error);
    EXPECT_EQ(v, c.value) << c.text;
    EXPECT_EQ(consumed, c.consumed) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

}  // namespace
