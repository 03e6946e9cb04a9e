// The string commands, run from scripts on a machine that opened the string
// library through the player's library table.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "player/runtime.h"
#include "tests/libs/support/library_machine.h"
#include "vm/gc.h"
#include "vm/state.h"

namespace {

// setmetatable(t, mt), for the "__tostring" case.
VmCommandResult SetMetatableCommand(VmThread* L) {
  // VmSetTop(L, 2) leaves two stack slots, so the second argument is on top when VmSetMetatable
  // applies it to the first.
  VmSetTop(L, 2);
  VmSetMetatable(L, 1);
  // Returning 0 gives the script no results.
  return 0;
}

// Values the script language cannot write itself.
VmCommandResult TrueCommand(VmThread* L) {
  // The returned count, 1, is the number of values pushed as results.
  VmPushBoolean(L, 1);
  return 1;
}
VmCommandResult LightCommand(VmThread* L) {
  // A static has one address for the whole run, so every call pushes the same pointer.
  static int anything;
  VmPushLightUserdata(L, &anything);
  return 1;
}

// Each test starts from LibraryMachine's setup with the string library opened on top of it.
class StringLibrary : public LibraryMachine {
 protected:
  void SetUp() override {
    LibraryMachine::SetUp();
    OpenLibrary("string");
  }
};

// Case changes reach bytes above 127 too. A byte without a partner in the other case stays as it
// is, a zero byte does not end the string, a number is taken as its text and nil gives the empty
// string.
TEST_F(StringLibrary, CaseConversionOfLatin1Bytes) {
  ExpectCases({
      {"LowerStr('HeLLo 1!')", ZStr("hello 1!")},
      {"UpperStr('HeLLo 1!')", ZStr("HELLO 1!")},
      {"LowerStr('\\192\\215\\222\\223')", ZStr("\xE0\xD7\xFE\xDF")},
      {"UpperStr('\\224\\247\\254\\255\\223')", ZStr("\xC0\xF7\xDE\xFF\xDF")},
      {"LowerStr('A\\0B')", ZStr(std::string("a\0b", 3))},
      {"UpperStr(12)", ZStr("12")},
      {"LowerStr(nil)", ZStr("")},
  });
}

// The count includes any prefix and sign: '$FF' gives 255 from 3 characters and '-0x10' gives -16
// from 5. Text with no digits gives 0 and 0, except '%', which counts its one character. A leading
// space stops the reading at once.
TEST_F(StringLibrary, ValReadsTheLeadingNumberAndCountsItsCharacters) {
  struct Case {
    const char* text;
    double number;
    double used;
  };
  const Case cases[] = {
      {"'12abc'", 12, 2},    {"'$FF'", 255, 3},      {"'-0x10'", -16, 5},  {"'%101'", 5, 4},
      {"'1.5e3x'", 1500, 5}, {"'$-5'", -5, 3},       {"'abc'", 0, 0},      {"''", 0, 0},
      {"'$'", 0, 0},         {"'0xg'", 0, 0},        {"' 12'", 0, 0},      {"'%'", 0, 1},
      {"'-'", 0, 0},         {"'$ffffffff'", 4294967295.0, 9},              {"7.5", 7.5, 3},
  };
  // Each case stores both results of Val in globals and checks both of them.
  for (const Case& c : cases) {
    std::string source = std::string("n, used = Val(") + c.text + ")";
    ASSERT_EQ(RunScript(source), 0) << source;
    EXPECT_EQ(Global("n"), ZNum(c.number)) << source;
    EXPECT_EQ(Global("used"), ZNum(c.used)) << source;
  }
}

// The fraction is cut, not rounded, to the count given, which is 2 by default: 2.999 with 2 gives
// 2.99. A count of 1.9 acts as 1, and -1 keeps only the point. Trailing zeros do not appear, so
// 1.5 with 4 gives 1.5.
TEST_F(StringLibrary, StrStrCutsAfterThePoint) {
  ExpectCases({
      {"StrStr(3.14159)", ZStr("3.14")},
      {"StrStr(2)", ZStr("2")},
      {"StrStr(2.5, 0)", ZStr("2")},
      {"StrStr(1.5, 4)", ZStr("1.5")},
      {"StrStr(2.5, -1)", ZStr("2.")},
      {"StrStr(2.999, 2)", ZStr("2.99")},
      {"StrStr(-0.5, 0)", ZStr("-0")},
      {"StrStr(1/3, 5)", ZStr("0.33333")},
      {"StrStr('7.25')", ZStr("7.25")},
      {"StrStr(nil)", ZStr("0")},
      {"StrStr(1e20)", ZStr("1e+20")},
      // The cut counts digits of the mantissa only; the exponent stays.
      {"StrStr(1.2345e20)", ZStr("1.23e+20")},
      {"StrStr(1.5e-7, 0)", ZStr("1e-07")},
      {"StrStr(12345.678, 1.9)", ZStr("12345.6")},
  });
}

// UnleftStr and UnrightStr drop n bytes from the right or the left end, while LeftStr and RightStr
// keep n. Counts past the length clamp: dropping 10 of 5 gives "" and keeping 99 gives the whole
// text. A fractional count is truncated, so 1.9 drops one byte.
TEST_F(StringLibrary, CuttingFromEitherEnd) {
  ExpectCases({
      {"UnleftStr('Hello', 2)", ZStr("Hel")},
      {"UnrightStr('Hello', 2)", ZStr("llo")},
      {"UnleftStr('Hello', 10)", ZStr("")},
      {"UnrightStr('Hello', 10)", ZStr("")},
      {"UnleftStr('Hello', 0)", ZStr("Hello")},
      {"UnrightStr('Hello', 0)", ZStr("Hello")},
      {"UnrightStr('Hello', 1.9)", ZStr("ello")},
      {"RightStr('Hello', 2)", ZStr("lo")},
      {"LeftStr('Hello', 2)", ZStr("He")},
      {"RightStr('Hello', 99)", ZStr("Hello")},
      {"LeftStr('Hello', 99)", ZStr("Hello")},
      {"RightStr('Hello', 0)", ZStr("")},
      {"LeftStr('Hello', -3)", ZStr("")},
      {"RightStr('Hello', -3)", ZStr("")},
      {"LeftStr(12345, 2)", ZStr("12")},
  });
  // Unlike a negative count to keep, which gives "", a negative count to drop fails with 1055.
  ExpectErrors({{"UnleftStr('Hello', -1)", 1055}, {"UnrightStr('Hello', -1)", 1055}});
}

// Positions count from 0. A negative position moves to 0 without shortening the length, so -2 with
// 3 gives "Hel". A start past the end, or a length of 0 or less, gives "", and values as large as
// 1e300 are clamped.
TEST_F(StringLibrary, MidStrClampsANegativePositionToZero) {
  ExpectCases({
      {"MidStr('Hello', 1, 10)", ZStr("ello")},
      {"MidStr('Hello', 5, 1)", ZStr("")},
      {"MidStr('Hello', 2, 2)", ZStr("ll")},
      {"MidStr('Hello', 0, 5)", ZStr("Hello")},
      {"MidStr('Hello', 1, 0)", ZStr("")},
      {"MidStr('Hello', 1, -4)", ZStr("")},
      {"MidStr('Hello', 99, 2)", ZStr("")},
      {"MidStr('Hello', -2, 3)", ZStr("Hel")},
      {"MidStr('Hello', -1e300, 2)", ZStr("He")},
      {"MidStr('Hello', 1, 1e300)", ZStr("ello")},
  });
}

// The code is truncated first, so 65.9 gives 'A'. A code of 0 gives the empty string, not a zero
// byte, and a numeric string is read as its number.
TEST_F(StringLibrary, ChrMakesOneByte) {
  ExpectCases({
      {"Chr(65)", ZStr("A")},
      {"Chr(65.9)", ZStr("A")},
      {"Chr(255)", ZStr("\xFF")},
      {"Chr(0)", ZStr("")},
      {"Chr('66')", ZStr("B")},
  });
  // Codes outside 0..255 fail with 1055.
  ExpectErrors({{"Chr(256)", 1055}, {"Chr(-1)", 1055}});
}

// Positions count from 0 and -1 means not found. Matching is case-sensitive unless the third
// argument is False. An empty text or an empty sub is never found, zero bytes take part in
// matching, and numbers are searched as their text, so 34 is at 2 in 12345.
TEST_F(StringLibrary, FindStrWithAndWithoutCase) {
  ExpectCases({
      {"FindStr('abc', 'B', False)", ZNum(1)},
      {"FindStr('abc', 'B')", ZNum(-1)},
      {"FindStr('abc', 'B', True)", ZNum(-1)},
      {"FindStr('abcabc', 'ca')", ZNum(2)},
      {"FindStr('abc', 'c')", ZNum(2)},
      {"FindStr('abc', 'abcd')", ZNum(-1)},
      {"FindStr('', 'a')", ZNum(-1)},
      {"FindStr('abc', '')", ZNum(-1)},
      {"FindStr('x\\201y', '\\233', False)", ZNum(1)},
      {"FindStr('a\\0b', '\\0b')", ZNum(1)},
      {"FindStr(12345, 34)", ZNum(2)},
  });
}

// AddStr takes nil as empty text, Asc reads the first byte unsigned and gives 0 for "", and StrLen
// counts the bytes after a zero byte too.
TEST_F(StringLibrary, AddAscAndLength) {
  ExpectCases({
      {"AddStr('a', 1)", ZStr("a1")},
      {"AddStr(nil, 'b')", ZStr("b")},
      {"AddStr('', '')", ZStr("")},
      {"Asc('A')", ZNum(65)},
      {"Asc('')", ZNum(0)},
      {"Asc('\\255x')", ZNum(255)},
      {"StrLen('a\\0b')", ZNum(3)},
      {"StrLen('')", ZNum(0)},
      {"StrLen(123)", ZNum(3)},
  });
}

// The value is truncated and taken as 32 bits, so -1 gives eight F digits and 3e9 fits unsigned.
// BinStr always has a fixed width (8 for #BYTE, 16 for #SHORT or #WORD, 32 by default or for
// #LONG) and keeps only the low bits, so 0x1FF as a byte gives eight ones. A width it does not
// know gives "".
TEST_F(StringLibrary, HexStrAndBinStrUseThe32BitValue) {
  ExpectCases({
      {"HexStr(255)", ZStr("$FF")},
      {"HexStr(-1)", ZStr("$FFFFFFFF")},
      {"HexStr(0)", ZStr("$0")},
      {"HexStr(3e9)", ZStr("$B2D05E00")},
      {"HexStr('16')", ZStr("$10")},
      {"HexStr(3.9)", ZStr("$3")},
      {"BinStr(5, #BYTE)", ZStr("00000101")},
      {"BinStr(5)", ZStr("00000000000000000000000000000101")},
      {"BinStr(-1, #SHORT)", ZStr("1111111111111111")},
      {"BinStr(0x1FF, #BYTE)", ZStr("11111111")},
      {"BinStr(0x8001, #WORD)", ZStr("1000000000000001")},
      {"BinStr(-2, #LONG)", ZStr("11111111111111111111111111111110")},
      {"BinStr(5, 3)", ZStr("")},
  });
}

// The search resumes after each match, so 'aa' in 'aaa' is replaced once, giving "ba". Inserted
// text that holds the sub is never searched again. An empty sub leaves the text as it is, False as
// the fourth argument ignores case, and '%' passes through as an ordinary byte.
TEST_F(StringLibrary, ReplaceStrReplacesEveryOccurrenceWithoutOverlap) {
  ExpectCases({
      {"ReplaceStr('aaa', 'aa', 'b')", ZStr("ba")},
      {"ReplaceStr('Hello', 'l', 'L')", ZStr("HeLLo")},
      {"ReplaceStr('Hello', 'L', 'x')", ZStr("Hello")},
      {"ReplaceStr('Hello', 'L', 'x', False)", ZStr("Hexxo")},
      {"ReplaceStr('abc', 'b', '')", ZStr("ac")},
      {"ReplaceStr('', 'a', 'b')", ZStr("")},
      {"ReplaceStr('abc', '', 'x')", ZStr("abc")},
      {"ReplaceStr('abab', 'ab', 'abab')", ZStr("abababab")},
      {"ReplaceStr('abc', 'abc', 'xyz')", ZStr("xyz")},
      {"ReplaceStr('%s%n', '%', '%%')", ZStr("%%s%%n")},
  });
}

// 3000 'b' bytes each become 'xyz', so the 6000-byte text grows to 12000 bytes.
TEST_F(StringLibrary, ReplaceStrBuildsLongResults) {
  // Far beyond one buffer area of either flavour.
  ASSERT_EQ(RunScript("local s = '' for i = 1, 3000 do s = s .. 'ab' end r = ReplaceStr(s, 'b', 'xyz')"), 0);
  std::string expected;
  for (int i = 0; i < 3000; i++) expected += "axyz";
  EXPECT_EQ(Global("r"), ZStr(expected));
}

// A result longer than the longest string is refused from its length alone,
// before anything is built; one within the budget of the machine is not.
TEST_F(StringLibrary, ResultsBeyondTheLongestStringOrTheBudgetAreRefusedFirst) {
  // PadNum(1, 2000000) holds 1,999,999 zeros, and each becomes 3000 bytes, about 6e9 in all, so
  // code 1066 has to come before anything is built. The second case asks for a length just under
  // 2^32.
  ExpectErrors({
      {"ReplaceStr(PadNum(1, 2000000), '0', PadNum(1, 3000))", 1066},  // 6 GB
      {"PadNum(1, 4294967294)", 1066},
  });
  // Collection runs first, so the budget set next lies 1 MiB above what the live objects hold.
  VmCollectGarbage(L);  // the room is counted from what is alive
  VmSetMemoryBudget(L, L->global->allocatedBytes + (uint64_t(1) << 20));
  // These calls fail with 1000, not the 1066 of the length check, even though no single result
  // here reaches 1 MiB.
  ExpectErrors({
      {"ReplaceStr(PadNum(1, 1000), '0', PadNum(1, 1000))", 1000},  // 1 MB, twice over while it is made
      {"PadNum(1, 600000)", 1000},
      {"UpperStr(PadNum(1, 400000))", 1000},
  });
  // A 200000-byte result stays within the same budget.
  ExpectCases({{"StrLen(PadNum(1, 200000))", ZNum(200000)}});
  // The budget is set to 0 before the fixture is torn down.
  VmSetMemoryBudget(L, 0);
}

// SplitStr returns the table and the count of pieces, and the pieces sit at keys 0 to n-1.
TEST_F(StringLibrary, SplitStrNumbersPiecesFromZero) {
  struct Case {
    const char* call;
    std::vector<std::string> pieces;
  };
  const Case cases[] = {
      {"SplitStr('a,,b', ',')", {"a", "", "b"}},
      {"SplitStr('a,', ',')", {"a", ""}},
      {"SplitStr(',a', ',')", {"", "a"}},
      {"SplitStr('', ',')", {""}},
      {"SplitStr('abc', ',')", {"abc"}},
      {"SplitStr('1.5.2', '.')", {"1", "5", "2"}},
  };
  for (const Case& c : cases) {
    std::string source = std::string("t, n = ") + c.call;
    ASSERT_EQ(RunScript(source), 0) << source;
    EXPECT_EQ(Global("n"), ZNum(double(c.pieces.size()))) << source;
    for (size_t i = 0; i < c.pieces.size(); i++) EXPECT_EQ(Field("t", ZNum(double(i))), ZStr(c.pieces[i])) << source;
    // Key n is nil, so no extra piece is stored past the count.
    EXPECT_EQ(Field("t", ZNum(double(c.pieces.size()))), ZNil()) << source;
  }
  // The separator must be exactly one byte.
  ExpectErrors({{"SplitStr('a,b', '')", 1055}, {"SplitStr('a,b', ',,')", 1055}});
}

// The number is truncated (12.9 gives 12), a width below the digit count leaves it whole, and 3e9
// is written out in full.
TEST_F(StringLibrary, PadNumPutsZerosInFront) {
  ExpectCases({
      {"PadNum(7, 3)", ZStr("007")},
      {"PadNum(1234, 2)", ZStr("1234")},
      {"PadNum(0, 1)", ZStr("0")},
      {"PadNum(12.9, 4)", ZStr("0012")},
      {"PadNum(5, 70)", ZStr(std::string(69, '0') + "5")},
      {"PadNum(3e9, 11)", ZStr("03000000000")},
  });
  // A negative number or a width below 1 fails with 1055, while a width of 1e12 fails with 1066,
  // as the over-long results do.
  ExpectErrors({{"PadNum(-1, 3)", 1055}, {"PadNum(5, 0)", 1055}, {"PadNum(5, -2)", 1055}, {"PadNum(5, 1e12)", 1066}});
}

// Bytes go to keys 0 to len-1 as unsigned numbers and key len holds 0, so an empty string gives
// only key 0 holding 0.
TEST_F(StringLibrary, StrToArrayEndsWithZero) {
  ASSERT_EQ(RunScript("t = StrToArray('A\\255') e = StrToArray('')"), 0);
  EXPECT_EQ(Field("t", ZNum(0)), ZNum(65));
  EXPECT_EQ(Field("t", ZNum(1)), ZNum(255));
  EXPECT_EQ(Field("t", ZNum(2)), ZNum(0));
  EXPECT_EQ(Field("t", ZNum(3)), ZNil());
  EXPECT_EQ(Field("e", ZNum(0)), ZNum(0));
  EXPECT_EQ(Field("e", ZNum(1)), ZNil());
}

// Only the run at one end is removed, the front for 0 and the back for 1, so 'xxabxx' with 1 keeps
// its leading x's.
TEST_F(StringLibrary, TrimStrRemovesOneRun) {
  ExpectCases({
      {"TrimStr('xxab', 'x', 0)", ZStr("ab")},
      {"TrimStr('abxx', 'x', 1)", ZStr("ab")},
      {"TrimStr('abxx', 'x', 0)", ZStr("abxx")},
      {"TrimStr('xxabxx', 'x', 1)", ZStr("xxab")},
      {"TrimStr('xxxx', 'x', 0)", ZStr("")},
      {"TrimStr('xxxx', 'x', 1)", ZStr("")},
      {"TrimStr('', 'x', 1)", ZStr("")},
  });
  // The byte to trim must be exactly one byte long.
  ExpectErrors({{"TrimStr('ab', '', 0)", 1055}, {"TrimStr('ab', 'xy', 1)", 1055}});
}

// Nil gives "Nil", 1e20 gives 1e+20, a string with % passes through unchanged and a boolean true
// gives "true".
TEST_F(StringLibrary, ToStringOfEveryType) {
  Register("setmetatable", SetMetatableCommand);
  Register("yes", TrueCommand);
  Register("light", LightCommand);
  ExpectCases({
      {"ToString(nil)", ZStr("Nil")},
      {"ToString(1.5)", ZStr("1.5")},
      {"ToString(1e20)", ZStr("1e+20")},
      {"ToString('%n%s')", ZStr("%n%s")},
      {"ToString(yes())", ZStr("true")},
  });
  struct Case {
    const char* value;
    const char* prefix;
  };
  // Tables, functions and userdata have no fixed text, so only the prefix, and that something
  // follows it, are checked.
  const Case cases[] = {{"{}", "Table: "}, {"ToString", "Function: "}, {"light()", "UserData: "}};
  for (const Case& c : cases) {
    std::string source = std::string("r = ToString(") + c.value + ")";
    ASSERT_EQ(RunScript(source), 0) << source;
    ZvcVal r = Global("r");
    ASSERT_EQ(r.tag, VM_TSTRING) << source;
    // rfind from position 0 can only match at the start, so this tests the prefix.
    EXPECT_EQ(r.s.rfind(c.prefix, 0), 0u) << r.s;
    EXPECT_GT(r.s.size(), std::string(c.prefix).size()) << r.s;
  }
  // The text tells tables apart: two tables give different texts, and the same table gives the
  // same text every time.
  ASSERT_EQ(RunScript("local t = {} local u = {} r = ToString(t) q = ToString(u) same = ToString(t) == r"), 0);
  EXPECT_NE(Global("r"), Global("q"));
  // The comparison's result is read back as the number 1.
  EXPECT_EQ(Global("same"), ZNum(1));
}

// The __tostring metamethod's result is used in place of the built-in text.
TEST_F(StringLibrary, ToStringTakesTheMetamethodsText) {
  Register("setmetatable", SetMetatableCommand);
  ExpectValue("(function() local t = {} setmetatable(t, {__tostring = function(v) return 'mine' end}) "
              "return ToString(t) end)()",
              ZStr("mine"));
}

// Without a base, surrounding spaces are trimmed and '$', '0x' and exponents are read, with 0 for
// anything else. With a base, one invalid digit or a zero byte makes the whole result 0, though a
// trailing space does not. Results stay within 32 bits unsigned, so '-1' and ten f digits both
// give 4294967295.
TEST_F(StringLibrary, ToNumberInBase10AndOtherBases) {
  ExpectCases({
      {"ToNumber('ff', 16)", ZNum(255)},
      {"ToNumber('FF', 16)", ZNum(255)},
      {"ToNumber('12x')", ZNum(0)},
      {"ToNumber('12 ', 16)", ZNum(18)},
      {"ToNumber(' 12 ')", ZNum(12)},
      {"ToNumber('$FF')", ZNum(255)},
      {"ToNumber('0x10')", ZNum(16)},
      {"ToNumber('1e3')", ZNum(1000)},
      {"ToNumber('-7.5')", ZNum(-7.5)},
      {"ToNumber('')", ZNum(0)},
      {"ToNumber(42)", ZNum(42)},
      {"ToNumber('101', 2)", ZNum(5)},
      {"ToNumber('102', 2)", ZNum(0)},
      {"ToNumber('z', 36)", ZNum(35)},
      {"ToNumber('', 16)", ZNum(0)},
      {"ToNumber(' ', 16)", ZNum(0)},
      {"ToNumber('ffffffffff', 16)", ZNum(4294967295.0)},
      {"ToNumber('0xff', 16)", ZNum(255)},
      {"ToNumber('-1', 16)", ZNum(4294967295.0)},
      {"ToNumber('7\\0', 8)", ZNum(0)},
      {"ToNumber('12', 10)", ZNum(12)},
  });
  // Bases outside 2..36 fail with 1055.
  ExpectErrors({{"ToNumber('1', 1)", 1055}, {"ToNumber('1', 37)", 1055}, {"ToNumber('1', -16)", 1055}});
}

// For each command, too few arguments give 1014 and too many give 1192.
TEST_F(StringLibrary, ArgumentCountsAndTypes) {
  ExpectErrors({
      {"LowerStr()", 1014},        {"LowerStr('a', 'b')", 1192},   {"Val()", 1014},
      {"StrStr(1, 2, 3)", 1192},   {"UnrightStr('a')", 1014},      {"UnleftStr('a', 1, 2)", 1192},
      {"Chr()", 1014},             {"MidStr('a', 1)", 1014},       {"MidStr('a', 1, 2, 3)", 1192},
      {"RightStr('a')", 1014},     {"LeftStr('a', 1, 1)", 1192},   {"FindStr('a')", 1014},
      {"FindStr('a', 'b', 1, 2)", 1192}, {"AddStr('a')", 1014},    {"HexStr(1, 2)", 1192},
      {"Asc()", 1014},             {"StrLen('a', 'b')", 1192},     {"ReplaceStr('a', 'b')", 1014},
      {"ReplaceStr('a', 'b', 'c', 1, 2)", 1192}, {"BinStr()", 1014}, {"BinStr(1, 2, 3)", 1192},
      {"SplitStr('a')", 1014},     {"PadNum(1)", 1014},            {"StrToArray()", 1014},
      {"TrimStr('a', 'b')", 1014}, {"ToString()", 1014},           {"ToString(1, 2)", 1192},
      {"ToNumber()", 1014},        {"ToNumber('1', 2, 3)", 1192},
  });
}

TEST_F(StringLibrary, ArgumentTypeErrorsNameTheArgument) {
  struct Case {
    const char* expression;
    int32_t code;
    int32_t argument;
  };
  const Case cases[] = {
      {"StrLen({})", 1138, 1},      {"MidStr('a', {}, 1)", 1137, 2}, {"ReplaceStr('a', 'b', {})", 1138, 3},
      {"FindStr('a', 'b', 'x')", 1137, 3}, {"Chr('x')", 1137, 1},    {"TrimStr('a', 'a', {})", 1137, 3},
  };
  for (const Case& c : cases) {
    ExpectError(c.expression, c.code);
    // ErrorArgNumber holds the 1-based position of the bad argument, as in MidStr's 2 for its
    // table.
    EXPECT_EQ(vmEngine.ErrorArgNumber, c.argument) << c.expression;
  }
}

TEST_F(StringLibrary, ACommandErrorNamesTheCommandAsTheTableSpellsIt) {
  ExpectError("Chr(256)", 1055);
  // The name is spelled as in the library table, not as the lower-case global the script called.
  EXPECT_STREQ(vmEngine.CurrentCommandName, "Chr");
  EXPECT_EQ(vmEngine.LastError, 1055);
  ExpectError("\n\nSplitStr('a', '')", 1055);
  EXPECT_STREQ(vmEngine.CurrentCommandName, "SplitStr");
  EXPECT_EQ(vmEngine.CurrentLine, 3);
}

TEST_F(StringLibrary, CommandsAreGlobalsUnderLowerCaseNames) {
  ASSERT_EQ(RunScript("r = UPPERSTR('a') .. upperstr('b') .. UpperStr('c')"), 0);
  EXPECT_EQ(Global("r"), ZStr("ABC"));
  // The command is stored under its lower-case name only, yet all three spellings above reach it.
  EXPECT_EQ(Global("lowerstr").tag, VM_TFUNCTION);
  EXPECT_EQ(Global("LowerStr").tag, VM_TNIL);
}

}  // namespace
