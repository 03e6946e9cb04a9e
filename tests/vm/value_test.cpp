// The value rules without metamethods: conversions, truth, arithmetic,
// equality, ordering and concatenation.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "tests/vm/support/value_machine.h"
#include "vm/object.h"
#include "vm/value.h"

namespace {

// The NaN and infinity rows in the conversion tables check saturation: kNaN maps to INT32_MIN
// under VmToInt32 and to 2147483648 under VmToUInt32.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// ---- Number conversions -------------------------------------------------------

TEST(ValueConversion, ToInt32TruncatesAndSaturates) {
  struct Case { double in; int32_t out; };
  // Fractions truncate toward zero (1.9 gives 1, -1.9 gives -1). Anything at or past either end of
  // the int32 range clamps to that end, including the infinities.
  const Case cases[] = {
      {0, 0}, {-0.0, 0}, {1.9, 1}, {-1.9, -1}, {2147483647.0, 2147483647},
      {2147483647.9, 2147483647}, {2147483648.0, 2147483647}, {1e300, 2147483647},
      {kInf, 2147483647}, {-2147483648.0, INT32_MIN}, {-2147483648.9, INT32_MIN},
      {-2147483649.0, INT32_MIN}, {-1e300, INT32_MIN}, {-kInf, INT32_MIN}, {kNaN, INT32_MIN},
  };
  // The streamed input names the failing row, which the two int32 values alone would not show.
  for (const Case& c : cases) EXPECT_EQ(VmToInt32(c.in), c.out) << "for " << c.in;
}

TEST(ValueConversion, ToUInt32KeepsTheSignedBitPatternBelowTwoToThe31) {
  struct Case { double in; uint32_t out; };
  // Below 2^31 in magnitude, a negative input keeps its two's-complement bits: -1 gives
  // 4294967295, and -2.5 truncates to -2, giving 4294967294. Positive overflow clamps at
  // 4294967295, while -2^31, anything below it, -inf and NaN all give 2147483648.
  const Case cases[] = {
      {0, 0}, {3.7, 3}, {-1, 4294967295u}, {-2.5, 4294967294u}, {2147483647.5, 2147483647u},
      {2147483648.0, 2147483648u}, {4294967295.0, 4294967295u}, {4294967295.9, 4294967295u},
      {4294967296.0, 4294967295u}, {1e20, 4294967295u}, {kInf, 4294967295u},
      {-2147483648.0, 2147483648u}, {-2147483649.0, 2147483648u}, {-kInf, 2147483648u},
      {kNaN, 2147483648u},
  };
  for (const Case& c : cases) EXPECT_EQ(VmToUInt32(c.in), c.out) << "for " << c.in;
}

// The value is compared only when ok is true; failing rows carry 0 as filler.
struct TextCase {
  std::string text;
  bool ok;
  double value;
};

TEST(ValueConversion, StringToNumberReadsDecimalAndBothHexForms) {
  // "$" alone and "$ " convert to 0, but "0x" alone fails. The two prefixes therefore differ in
  // how much text they need after them.
  const TextCase cases[] = {
      {"12", true, 12}, {" 12 ", true, 12}, {"\t7\n", true, 7}, {"-2.5", true, -2.5},
      {"+3", true, 3}, {".5", true, 0.5}, {"5.", true, 5}, {"1e3", true, 1000},
      {"12abc", false, 0}, {"", false, 0}, {"   ", false, 0}, {"abc", false, 0},
      {"1,5", false, 0}, {"1 2", false, 0},
      // "0x" (lower-case x, at least three characters) and "$": unsigned 32-bit hex.
      {"0x10", true, 16}, {"0xff", true, 255}, {"0xFFFFFFFF", true, 4294967295.0},
      {"0x10 \t\n", true, 16}, {"0x1G", false, 0}, {"0x", false, 0},
      {"$FF", true, 255}, {"$ff", true, 255}, {"$", true, 0}, {"$ ", true, 0},
      {"$1G", false, 0}, {"$-", false, 0}, {"$G", false, 0},
      // Upper-case X is no hex prefix here: strtod reads it.
      {"0X10", true, 16}, {"0Xff", true, 255},
      // What strtoul accepts after the prefix: white space, a sign, a second
      // prefix; a bare second prefix leaves its x unread.
      {"$ 1F", true, 31}, {"$+10", true, 16}, {"$-1", true, 4294967295.0},
      {"0x-1", true, 4294967295.0}, {"$-10", true, 4294967280.0}, {"0x0x10", true, 16},
      {"$0x10", true, 16}, {"0x0x", false, 0}, {"$0x", false, 0},
      // Beyond 32 bits the value saturates, with or without a sign.
      {"0x100000000", true, 4294967295.0}, {"$FFFFFFFFFFFFFFFFFFFF", true, 4294967295.0},
      {"$-100000000", true, 4294967295.0},
      // An embedded NUL ends the number and is no white space.
      {std::string("12\0", 3), false, 0}, {std::string("1\0 2", 4), false, 0},
      {std::string("$F\0", 3), false, 0}, {std::string("\0", 1), false, 0},
  };
  for (const TextCase& c : cases) {
    // -99 is a sentinel: a failed conversion must leave it untouched.
    double n = -99;
    int ok = VmStringToNumber(c.text.data(), c.text.size(), &n);
    EXPECT_EQ(ok != 0, c.ok) << "for '" << c.text << "'";
    // The value is compared only when the row and the call both report success, so a wrong success
    // flag is reported once, by the check above.
    if (c.ok && ok) {
      EXPECT_EQ(n, c.value) << "for '" << c.text << "'";
    }
    // This is keyed on the call's own result rather than c.ok, so any failure, expected or not,
    // must leave n unwritten.
    if (!ok) {
      EXPECT_EQ(n, -99) << "a failed conversion stores nothing";
    }
  }
}

TEST(ValueConversion, StringToNumberReadsOnlyUpToTheLength) {
  struct Case { const char* bytes; size_t length; double value; };
  // Each length cuts the text short, and only that prefix is read: "0x1F" at 3 is "0x1", giving 1;
  // "$FF" at 2 is "$F", giving 15; "2.5e3" at 3 is "2.5"; "7   x" at 4 drops the x. The cut point
  // is not followed by a NUL.
  const Case cases[] = {
      {"1234", 2, 12}, {"0x1F", 3, 1}, {"$FF", 2, 15}, {"2.5e3", 3, 2.5}, {"7   x", 4, 7},
  };
  for (const Case& c : cases) {
    double n = 0;
    // ASSERT stops the row before n, which may be unset, is compared.
    ASSERT_TRUE(VmStringToNumber(c.bytes, c.length, &n)) << c.bytes;
    EXPECT_EQ(n, c.value) << c.bytes;
  }
  double n = 0;
  // A zero length fails even when readable bytes follow, and a null pointer with length 0 must
  // also be refused.
  EXPECT_FALSE(VmStringToNumber("12", 0, &n));
  EXPECT_FALSE(VmStringToNumber(nullptr, 0, &n));
}

TEST(ValueConversion, StringToNumberHandlesLongTexts) {
  double n = 0;
  // 300 leading spaces and 300 trailing tabs must all be skipped.
  std::string padded = std::string(300, ' ') + "5" + std::string(300, '\t');
  ASSERT_TRUE(VmStringToNumber(padded.data(), padded.size(), &n));
  EXPECT_EQ(n, 5);
  // A 201-digit decimal must come back exactly as 1e200.
  std::string big = "1" + std::string(200, '0');
  ASSERT_TRUE(VmStringToNumber(big.data(), big.size(), &n));
  EXPECT_EQ(n, 1e200);
  // The letter after 500 digits must still make the whole text fail.
  std::string junk = std::string(500, '1') + "x";
  EXPECT_FALSE(VmStringToNumber(junk.data(), junk.size(), &n));
  // A thousand leading zeros do not count toward the 32-bit limit, so the value stays 7.
  std::string hex = "$" + std::string(1000, '0') + "7";
  ASSERT_TRUE(VmStringToNumber(hex.data(), hex.size(), &n));
  EXPECT_EQ(n, 7);
}

TEST(ValueConversion, NumberToTextIsPercentPoint14g) {
  struct Case { double in; const char* out; };
  // These match printf's %.14g: 14 significant digits, so 1.0/3 shows fourteen 3s. Exponent form
  // is used once the exponent reaches 14 (1e14 gives "1e+14", while 12345678901234 keeps its 14
  // digits) or drops below -4 (1e-5 gives "1e-05", 0.0001 stays fixed). Negative zero keeps its
  // sign.
  const Case cases[] = {
      {0, "0"}, {-0.0, "-0"}, {12, "12"}, {-7, "-7"}, {0.1, "0.1"}, {3.5, "3.5"},
      {1e20, "1e+20"}, {1e15, "1e+15"}, {1e14, "1e+14"}, {12345678901234.0, "12345678901234"},
      {1.0 / 3, "0.33333333333333"}, {2147483648.0, "2147483648"}, {4294967295.0, "4294967295"},
      {1e-5, "1e-05"}, {0.0001, "0.0001"}, {-1.5e-300, "-1.5e-300"}, {kInf, "inf"}, {-kInf, "-inf"},
  };
  for (const Case& c : cases) {
    char buf[VM_NUMBER_TEXT_SIZE];
    // The return value is the text length, checked against strlen of the expected text.
    int length = VmNumberToText(c.in, buf);
    EXPECT_STREQ(buf, c.out);
    EXPECT_EQ(length, int(std::strlen(c.out)));
  }
}

TEST(ValueConversion, NumberToTextAgreesWithTheRuntimeInTheCLocale) {
  // snprintf's decimal point depends on LC_NUMERIC, so the reference is only comparable in the C
  // locale.
  ASSERT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
  // The fixed seed makes the 20000 draws repeat identically on every run.
  std::mt19937_64 random(20240601);
  for (int i = 0; i < 20000; i++) {
    double d;
    // Even iterations reinterpret 64 random bits as a double, reaching NaNs, infinities,
    // subnormals and extreme exponents. Odd ones divide an integer in [-2000000000, 2000000000] by
    // a divisor in [1, 1000] to get ordinary fractions.
    if (i % 2 == 0) {
      uint64_t bits = random();
      std::memcpy(&d, &bits, sizeof d);
    } else {
      d = double(int64_t(random() % 4000000001u) - 2000000000) / double(random() % 1000 + 1);
    }
    char expected[64], buf[VM_NUMBER_TEXT_SIZE];
    std::snprintf(expected, sizeof expected, "%.14g", d);
    VmNumberToText(d, buf);
    // ASSERT rather than EXPECT stops at the first mismatch instead of reporting up to 20000 of
    // them.
    ASSERT_STREQ(buf, expected);
  }
}

TEST_F(ValueMachine, ValueToNumberConvertsNumbersNilAndNumericStrings) {
  double n = -1;
  // The assignment expression's address is passed, so each call sees the value just written.
  ASSERT_TRUE(VmValueToNumber(&(*S(0) = Num(2.5)), &n));
  EXPECT_EQ(n, 2.5);
  // Nil converts to 0 here, unlike the string-to-number path, which only sees text.
  ASSERT_TRUE(VmValueToNumber(&(*S(0) = Nil()), &n));
  EXPECT_EQ(n, 0);
  ASSERT_TRUE(VmValueToNumber(&(*S(0) = Str("$10 ")), &n));
  EXPECT_EQ(n, 16);
  // n is reset so the final check shows that none of the four failing calls below wrote it.
  n = -1;
  // Trailing white space after "$10" was accepted above, but leading white space before the "$" is
  // not.
  EXPECT_FALSE(VmValueToNumber(&(*S(0) = Str(" $10")), &n)) << "the prefix must come first";
  EXPECT_FALSE(VmValueToNumber(&(*S(0) = Str("")), &n));
  EXPECT_FALSE(VmValueToNumber(&(*S(0) = Bool(true)), &n));
  Place(0, Tb());
  EXPECT_FALSE(VmValueToNumber(S(0), &n));
  EXPECT_EQ(n, -1);
}

TEST_F(ValueMachine, ValueToStringReplacesNumbersAndNilInTheirSlot) {
  *S(0) = Num(1e20);
  // The conversion overwrites the value in place with the %.14g text of the number.
  ASSERT_TRUE(VmValueToString(L, S(0)));
  ASSERT_EQ(S(0)->tag, VM_TSTRING);
  EXPECT_EQ(Text(S(0)), "1e+20");
  // Pointer equality with a separately made "1e+20" shows the conversion yields the interned
  // string object.
  EXPECT_EQ(VmValueString(S(0)), VmValueString(&(*S(1) = Str("1e+20")))) << "the text is interned";

  VmSetNil(S(0));
  ASSERT_TRUE(VmValueToString(L, S(0)));
  EXPECT_EQ(Text(S(0)), "");

  *S(0) = Str("abc");
  // A value that is already a string must come out as the very same string object.
  VmString* before = VmValueString(S(0));
  ASSERT_TRUE(VmValueToString(L, S(0)));
  EXPECT_EQ(VmValueString(S(0)), before);

  Place(0, Tb());
  VmTable* t = VmValueTable(S(0));
  // A table cannot convert; the call fails and leaves both the tag and the table pointer
  // unchanged.
  EXPECT_FALSE(VmValueToString(L, S(0)));
  ASSERT_EQ(S(0)->tag, VM_TTABLE);
  EXPECT_EQ(VmValueTable(S(0)), t);
  *S(0) = Bool(false);
  EXPECT_FALSE(VmValueToString(L, S(0)));
  EXPECT_EQ(S(0)->tag, VM_TBOOLEAN);
}

// ---- Truth --------------------------------------------------------------------------

TEST_F(ValueMachine, TruthOfValuesAndOfMetamethodResults) {
  // The two columns differ. VmIsFalse treats nil, false, 0, -0 and the empty string as false.
  // VmIsFalseMetaResult treats only nil and numeric zero as false, so false and "" count as true
  // there. NaN, "0", " " and the table are true under both.
  struct Case { VmValue v; int isFalse; int metaFalse; };
  // The table and strings are made first so the case array can hold copies of those values.
  Place(0, Tb());
  *S(1) = Str("");
  *S(2) = Str("0");
  *S(3) = Str(" ");
  const Case cases[] = {
      {Nil(), 1, 1}, {Bool(false), 1, 0}, {Bool(true), 0, 0}, {Num(0), 1, 1}, {Num(-0.0), 1, 1},
      {Num(1), 0, 0}, {Num(kNaN), 0, 0}, {*S(1), 1, 0}, {*S(2), 0, 0}, {*S(3), 0, 0}, {*S(0), 0, 0},
  };
  int i = 0;
  for (const Case& c : cases) {
    EXPECT_EQ(VmIsFalse(&c.v), c.isFalse) << "case " << i;
    EXPECT_EQ(VmIsFalseMetaResult(&c.v), c.metaFalse) << "case " << i;
    i++;
  }
}

// ---- Arithmetic ----------------------------------------------------------------------

struct ArithCase {
  int op;
  Operand a, b;
  // result is read only when error is 0; error is the code Run is expected to report, with 0 for a
  // normal return.
  double result;  // when error is 0
  int32_t error;
};

// Nil acts as 0 on either side, and strings convert with the text rules (" 12 " gives 13, "$"
// gives 0). DIV raises 1089 for a divisor of 0 or -0. DIVINT and MOD work on int32-truncated
// operands: 7.9 DIVINT 2.9 is 7/2 = 3, 1e10 saturates to 2147483647, and 0.5 truncates to 0 and
// raises. -2^31 DIVINT -1 stays -2^31 and MOD gives 0. Remainders take the dividend's sign (-7 MOD
// 2 is -1, 7 MOD -2 is 1).
TEST_F(ValueMachine, ArithmeticFollowsTheNumberRules) {
  const double u32max = 4294967295.0;
  // Bitwise results are unsigned 32-bit, with operands taken through the uint32 conversion (1e20
  // AND 255 is 255, NaN becomes 2^31). Shift counts keep their low 6 bits: -1 is 63, 64 is 0, 65
  // is 1, -60 is 4, so 256 RSH -60 gives 16. Any count from 32 to 63 gives 0. Bits shifted past 32
  // are dropped (7 LSH 31 is 2^31), and RSH fills with zeros (-1 RSH 28 is 15).
  const ArithCase cases[] = {
      {VM_ARITH_ADD, Nl(), Nm(1), 1, 0},
      {VM_ARITH_ADD, Nl(), Nl(), 0, 0},
      {VM_ARITH_ADD, St(""), Nm(1), 0, 1030},
      {VM_ARITH_ADD, St(" 12 "), Nm(1), 13, 0},
      {VM_ARITH_ADD, St("12abc"), Nm(1), 0, 1030},
      {VM_ARITH_ADD, St("$FF"), Nm(0), 255, 0},
      {VM_ARITH_ADD, St("0x10"), Nm(0), 16, 0},
      {VM_ARITH_ADD, St("$"), Nm(0), 0, 0},
      {VM_ARITH_ADD, St("0X10"), Nm(0), 16, 0},
      {VM_ARITH_ADD, St("a"), Nl(), 0, 1030},
      {VM_ARITH_ADD, Tb(), Nm(1), 0, 1030},
      {VM_ARITH_ADD, Nm(1), Tr(), 0, 1030},
      {VM_ARITH_SUB, Nm(5), St("2"), 3, 0},
      {VM_ARITH_MUL, St("10"), St("2"), 20, 0},
      {VM_ARITH_DIV, Nm(7), Nm(2), 3.5, 0},
      {VM_ARITH_DIV, Nm(7), Nm(0), 0, 1089},
      {VM_ARITH_DIV, Nm(7), Nm(-0.0), 0, 1089},
      {VM_ARITH_DIV, Nm(0), Nl(), 0, 1089},
      {VM_ARITH_DIV, Nm(1), St("0"), 0, 1089},
      {VM_ARITH_DIVINT, Nm(7), Nm(2), 3, 0},
      {VM_ARITH_DIVINT, Nm(-7), Nm(2), -3, 0},
      {VM_ARITH_DIVINT, Nm(7), Nm(-1), -7, 0},
      {VM_ARITH_DIVINT, Nm(7.9), Nm(2.9), 3, 0},
      {VM_ARITH_DIVINT, Nm(7), Nm(0.5), 0, 1089},
      {VM_ARITH_DIVINT, Nm(7), Nm(0), 0, 1089},
      {VM_ARITH_DIVINT, Nm(-2147483648.0), Nm(-1), -2147483648.0, 0},
      {VM_ARITH_DIVINT, Nm(1e10), Nm(1), 2147483647, 0},
      {VM_ARITH_DIVINT, Nm(kNaN), Nm(1), -2147483648.0, 0},
      {VM_ARITH_DIVINT, Nm(7), Nm(1e10), 0, 0},
      {VM_ARITH_MOD, Nm(-7), Nm(2), -1, 0},
      {VM_ARITH_MOD, Nm(7), Nm(-2), 1, 0},
      {VM_ARITH_MOD, Nm(5), Nm(3), 2, 0},
      {VM_ARITH_MOD, Nm(7), Nm(0.5), 0, 1089},
      {VM_ARITH_MOD, Nm(7), Nm(0), 0, 1089},
      {VM_ARITH_MOD, Nm(7), Nl(), 0, 1089},
      {VM_ARITH_MOD, Nm(-2147483648.0), Nm(-1), 0, 0},
      {VM_ARITH_LSH, Nm(1), Nm(31), 2147483648.0, 0},
      {VM_ARITH_LSH, Nm(1), Nm(32), 0, 0},
      {VM_ARITH_LSH, Nm(1), Nm(33), 0, 0},
      {VM_ARITH_LSH, Nm(1), Nm(-1), 0, 0},
      {VM_ARITH_LSH, Nm(1), Nm(64), 1, 0},
      {VM_ARITH_LSH, Nm(1), Nm(65), 2, 0},
      {VM_ARITH_LSH, Nm(3), Nm(30), 3221225472.0, 0},
      {VM_ARITH_LSH, Nm(7), Nm(31), 2147483648.0, 0},
      {VM_ARITH_LSH, Nm(-1), Nm(4), 4294967280.0, 0},
      {VM_ARITH_RSH, Nm(-1), Nm(28), 15, 0},
      {VM_ARITH_RSH, Nm(2147483648.0), Nm(31), 1, 0},
      {VM_ARITH_RSH, Nm(1), Nm(32), 0, 0},
      {VM_ARITH_RSH, Nm(-1), Nm(0), u32max, 0},
      {VM_ARITH_RSH, Nm(256), Nm(-60), 16, 0},
      {VM_ARITH_RSH, Nm(256), Nm(kNaN), 256, 0},
      {VM_ARITH_OR, Nm(3), Nm(-1), u32max, 0},
      {VM_ARITH_OR, Nm(1), Nm(2), 3, 0},
      {VM_ARITH_OR, Nm(4294967296.0), Nm(0), u32max, 0},
      {VM_ARITH_AND, Nm(0xF0), Nm(0x3C), 0x30, 0},
      {VM_ARITH_AND, Nm(-1), Nm(2147483648.0), 2147483648.0, 0},
      {VM_ARITH_AND, Nm(1e20), Nm(255), 255, 0},
      {VM_ARITH_AND, Nm(kNaN), Nm(-1), 2147483648.0, 0},
      {VM_ARITH_XOR, Nm(0xFF), Nm(0x0F), 0xF0, 0},
      {VM_ARITH_XOR, Nm(-1), Nm(1), 4294967294.0, 0},
      {VM_ARITH_POW, Nm(2), Nm(10), 1024, 0},
      {VM_ARITH_POW, St("2"), Nl(), 1, 0},
  };
  int i = 0;
  for (const ArithCase& c : cases) {
    // Every failure inside this iteration is tagged with the row index.
    SCOPED_TRACE("case " + std::to_string(i++));
    Place(0, c.a);
    Place(1, c.b);
    // Clearing the result first keeps a number left over from the previous row from passing the
    // tag check.
    VmSetNil(S(2));
    int32_t code = Run([&] { VmArith(L, S(2), S(0), S(1), c.op); });
    EXPECT_EQ(code, c.error);
    if (c.error == 0 && code == 0) {
      ASSERT_EQ(S(2)->tag, VM_TNUMBER);
      EXPECT_EQ(S(2)->n, c.result);
    }
  }
}

TEST_F(ValueMachine, ArithmeticResultMayReplaceAnOperand) {
  *S(0) = Num(6);
  *S(1) = Str("4");
  // The destination may alias an operand: writing into the slot being read must still give 6 - 4 =
  // 2.
  ASSERT_EQ(Run([&] { VmArith(L, S(0), S(0), S(1), VM_ARITH_SUB); }), 0);
  EXPECT_EQ(S(0)->n, 2);
  // Writing over the string operand's own slot must still give 2 * 4 = 8 and leave a number there.
  ASSERT_EQ(Run([&] { VmArith(L, S(1), S(0), S(1), VM_ARITH_MUL); }), 0);
  ASSERT_EQ(S(1)->tag, VM_TNUMBER);
  EXPECT_EQ(S(1)->n, 8);
}

TEST_F(ValueMachine, ArithNumbersRaisesDivisionByZero) {
  double r = 0;
  // VmArithNumbers takes plain doubles and returns the result directly, without any value
  // conversion.
  EXPECT_EQ(Run([&] { r = VmArithNumbers(L, VM_ARITH_DIV, 1, 4); }), 0);
  EXPECT_EQ(r, 0.25);
  EXPECT_EQ(Run([&] { VmArithNumbers(L, VM_ARITH_DIV, 1, 0); }), 1089);
  // The zero check follows int32 truncation: -0.9 and 0.99 both truncate to 0 and raise, although
  // neither is zero as a double.
  EXPECT_EQ(Run([&] { VmArithNumbers(L, VM_ARITH_DIVINT, 1, -0.9); }), 1089);
  EXPECT_EQ(Run([&] { VmArithNumbers(L, VM_ARITH_MOD, 1, 0.99); }), 1089);
}

TEST_F(ValueMachine, NegationAndBitwiseNot) {
  struct Case { bool bitNot; Operand a; double result; int32_t error; };
  // Negation converts like arithmetic. Bitwise not complements the uint32 conversion: 0 and nil
  // give 4294967295, "$F" (15) gives 4294967280, 2^31 gives 2147483647, and 4294967295 gives 0.
  const Case cases[] = {
      {false, Nm(3), -3, 0}, {false, St("5"), -5, 0}, {false, St(""), 0, 1030},
      {false, Tb(), 0, 1030}, {false, Tr(), 0, 1030},
      {true, Nm(0), 4294967295.0, 0}, {true, Nl(), 4294967295.0, 0}, {true, Nm(-1), 0, 0},
      {true, Nm(4294967295.0), 0, 0}, {true, St("$F"), 4294967280.0, 0},
      {true, Nm(2147483648.0), 2147483647, 0}, {true, Tb(), 0, 1030}, {true, St("x"), 0, 1030},
  };
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE("case " + std::to_string(i++));
    Place(0, c.a);
    // Both functions take a destination and a source, so the conditional picks the call per row.
    int32_t code = Run([&] { c.bitNot ? VmBitNot(L, S(1), S(0)) : VmNegate(L, S(1), S(0)); });
    EXPECT_EQ(code, c.error);
    if (c.error == 0 && code == 0) {
      ASSERT_EQ(S(1)->tag, VM_TNUMBER);
      EXPECT_EQ(S(1)->n, c.result);
    }
  }
  // Nil is checked separately because EXPECT_EQ cannot tell -0 from 0; signbit shows the sign.
  VmSetNil(S(0));
  ASSERT_EQ(Run([&] { VmNegate(L, S(1), S(0)); }), 0);
  EXPECT_EQ(S(1)->n, 0);
  EXPECT_TRUE(std::signbit(S(1)->n)) << "negating nil gives -0";
}

// ---- Equality and ordering ---------------------------------------------------------------

struct EqualCase {
  Operand a, b;
  // The expected outcome is either the comparison's result or the code it raises.
  int result;  // 0 or 1, or the raised code
};

TEST_F(ValueMachine, EqualityWithNilRowsAndMixedTypes) {
  // Nil equals 0, -0 and "" in either order, but not " ", "0", 1 or a table. A number against a
  // string raises 1129 instead of converting, and a table against a number or string raises 1030.
  // NaN never equals itself. Strings compare every byte, including embedded NULs. Two separately
  // made tables are unequal.
  const EqualCase cases[] = {
      {Nl(), Nl(), 1}, {Nl(), Nm(0), 1}, {Nm(0), Nl(), 1}, {Nl(), Nm(-0.0), 1},
      {Nl(), St(""), 1}, {St(""), Nl(), 1}, {Nl(), Nm(1), 0}, {Nl(), St("a"), 0},
      {Nl(), St(" "), 0}, {Nl(), St("0"), 0}, {Nl(), Tb(), 0}, {Tb(), Nl(), 0}, {Nl(), Tr(), 0},
      {Nm(0), St(""), 1129}, {Nm(1), St("1"), 1129}, {St("1"), Nm(1), 1129},
      {Tb(), Nm(1), 1030}, {Nm(1), Tb(), 1030}, {Tr(), Nm(1), 1030}, {Tb(), St("a"), 1030},
      {Nm(1), Nm(1), 1}, {Nm(1), Nm(2), 0}, {Nm(-0.0), Nm(0), 1}, {Nm(kNaN), Nm(kNaN), 0},
      {St("a"), St("a"), 1}, {St("a"), St("b"), 0}, {St(std::string("a\0b", 3)), St(std::string("a\0b", 3)), 1},
      {St(std::string("a\0b", 3)), St(std::string("a\0c", 3)), 0}, {St("a"), St(std::string("a\0", 2)), 0},
      {Tb(), Tb(), 0}, {Tr(), Tr(), 1},
  };
  int i = 0;
  for (const EqualCase& c : cases) {
    SCOPED_TRACE("case " + std::to_string(i++));
    Place(0, c.a);
    Place(1, c.b);
    EXPECT_EQ(Outcome([&] { return VmEqualValues(L, S(0), S(1)); }), c.result);
  }
}

TEST_F(ValueMachine, EqualityByIdentity) {
  Place(0, Tb());
  *S(1) = *S(0);
  int result = 0;
  ASSERT_EQ(Run([&] { result = VmEqualValues(L, S(0), S(1)); }), 0);
  EXPECT_EQ(result, 1);

  int x = 0, y = 0;
  VmSetLightUserdata(S(0), &x);
  VmSetLightUserdata(S(1), &x);
  VmSetLightUserdata(S(2), &y);
  // Packing the two results as first * 10 + second gives 10 only when the same pointer matches and
  // the other does not.
  ASSERT_EQ(Run([&] { result = VmEqualValues(L, S(0), S(1)) * 10 + VmEqualValues(L, S(0), S(2)); }), 0);
  EXPECT_EQ(result, 10);

  *S(0) = Bool(true);
  *S(1) = Bool(false);
  ASSERT_EQ(Run([&] { result = VmEqualValues(L, S(0), S(1)); }), 0);
  EXPECT_EQ(result, 0);
}

TEST_F(ValueMachine, RawEqualityHasNoNilRules) {
  struct Case { Operand a, b; int result; };
  // Raw equality has no nil rows and never raises: nil equals only nil, and a number never equals
  // a string of its text. Equality for -0, NaN, strings and tables matches the rows above.
  const Case cases[] = {
      {Nl(), Nl(), 1}, {Nl(), Nm(0), 0}, {Nl(), St(""), 0}, {Nm(0), Nm(-0.0), 1},
      {Nm(kNaN), Nm(kNaN), 0}, {Nm(1), St("1"), 0}, {St("a"), St("a"), 1}, {St("a"), St("b"), 0},
      {Tb(), Tb(), 0}, {Tr(), Tr(), 1}, {Tr(), Nm(1), 0},
  };
  int i = 0;
  for (const Case& c : cases) {
    Place(0, c.a);
    Place(1, c.b);
    EXPECT_EQ(VmRawEqualValues(S(0), S(1)), c.result) << "case " << i++;
  }
}

struct OrderCase {
  Operand a, b;
  int less;       // a < b: 0 or 1, or the raised code
  int lessEqual;  // a <= b
};

TEST_F(ValueMachine, OrderingWithNilRowsAndMixedTypes) {
  const std::string nul_b("a\0b", 3), nul_c("a\0c", 3), a_nul("a\0", 2);
  // Nil acts as 0 against numbers (nil < 5, -5 < nil, nil <= 0 and 0 <= nil). Every comparison
  // between nil and a string is false both ways, even against "". NaN makes both relations false.
  // A number against a string raises 1129, and any pairing with a table raises 1030, including nil
  // against a table.
  const OrderCase cases[] = {
      {Nl(), Nl(), 0, 1}, {Nl(), Nm(5), 1, 1}, {Nl(), Nm(-5), 0, 0}, {Nl(), Nm(0), 0, 1},
      {Nl(), St("a"), 0, 0}, {Nl(), St(""), 0, 0}, {Nm(5), Nl(), 0, 0}, {Nm(-5), Nl(), 1, 1},
      {Nm(0), Nl(), 0, 1}, {St("a"), Nl(), 0, 0}, {St(""), Nl(), 0, 0},
      {Nm(1), Nm(2), 1, 1}, {Nm(2), Nm(1), 0, 0}, {Nm(1), Nm(1), 0, 1}, {Nm(kNaN), Nm(1), 0, 0},
      {Nm(1), St("2"), 1129, 1129}, {St("2"), Nm(1), 1129, 1129},
      {St("a"), St("b"), 1, 1}, {St("b"), St("a"), 0, 0}, {St("a"), St("a"), 0, 1},
      {St("a"), St("ab"), 1, 1}, {St(""), St("a"), 1, 1},
      // Bytes compare unsigned: \xE9 sorts after every ASCII letter.
      {St("a"), St("\xE9"), 1, 1}, {St("\xE9"), St("a"), 0, 0}, {St("z"), St("\x80"), 1, 1},
      // Embedded NULs: piece by piece, a prefix at a NUL boundary first.
      {St(nul_b), St(nul_c), 1, 1}, {St(nul_c), St(nul_b), 0, 0}, {St("a"), St(a_nul), 1, 1},
      {St(a_nul), St("a"), 0, 0}, {St(nul_b), St(nul_b), 0, 1}, {St(nul_b), St("a"), 0, 0},
      {Tb(), Tb(), 1030, 1030}, {Tb(), Nm(1), 1030, 1030}, {Nl(), Tb(), 1030, 1030},
      {Tb(), Nl(), 1030, 1030}, {Tr(), Tr(), 1030, 1030}, {Tr(), Nl(), 1030, 1030},
      {Nm(1), Tr(), 1030, 1030}, {St("a"), Tb(), 1030, 1030},
  };
  int i = 0;
  for (const OrderCase& c : cases) {
    SCOPED_TRACE("case " + std::to_string(i++));
    Place(0, c.a);
    Place(1, c.b);
    // Each row checks both relations on the same pair.
    EXPECT_EQ(Outcome([&] { return VmLessThan(L, S(0), S(1)); }), c.less);
    EXPECT_EQ(Outcome([&] { return VmLessEqual(L, S(0), S(1)); }), c.lessEqual);
  }
}

TEST_F(ValueMachine, StringCompareSignsAndNulPieces) {
  struct Case { std::string a, b; int sign; };
  // Bytes order unsigned (\xff above \x01). A string that extends another past a NUL sorts after
  // it ("a\0" above "a", "\0" above ""). The comparison continues beyond a shared NUL ("x\0a"
  // below "x\0b").
  const Case cases[] = {
      {"", "", 0}, {"abc", "abc", 0}, {"abc", "abd", -1}, {"b", "abc", 1}, {"", "a", -1},
      {"\xff", "\x01", 1}, {std::string("a\0", 2), "a", 1}, {"a", std::string("a\0", 2), -1},
      {std::string("a\0\0", 3), std::string("a\0", 2), 1}, {std::string("x\0y", 3), std::string("x\0y", 3), 0},
      {std::string("x\0a", 3), std::string("x\0b", 3), -1}, {std::string("\0", 1), "", 1},
  };
  for (const Case& c : cases) {
    *S(0) = Str(c.a);
    *S(1) = Str(c.b);
    int r = VmStringCompare(VmValueString(S(0)), VmValueString(S(1)));
    // (r > 0) - (r < 0) reduces any magnitude to -1, 0 or 1, so only the sign is checked.
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << "'" << c.a << "' against '" << c.b << "'";
  }
}

// ---- Concatenation ------------------------------------------------------------------------

struct ConcatCase {
  std::vector<Operand> operands;
  std::string result;  // when error is 0
  int32_t error;
};

TEST_F(ValueMachine, ConcatenationConvertsNilAndNumbers) {
  // Nil joins as empty text and numbers as their %.14g text. An operand that cannot convert raises
  // 1130 wherever it stands in the run.
  const ConcatCase cases[] = {
      {{Nm(1), Nm(2)}, "12", 0},
      {{Nm(0.1), St("")}, "0.1", 0},
      {{Nm(1e20), St("")}, "1e+20", 0},
      {{Nm(1e15), St("")}, "1e+15", 0},
      {{Nm(1e-5), St("x")}, "1e-05x", 0},
      {{Nm(-0.0), St("x")}, "-0x", 0},
      {{Nm(2147483648.0), St("")}, "2147483648", 0},
      {{Nm(1.0 / 3), St("")}, "0.33333333333333", 0},
      {{Nl(), St("a")}, "a", 0},
      {{St("a"), Nl()}, "a", 0},
      {{Nl(), Nl()}, "", 0},
      {{St("a"), Nm(1), Nl(), St("b")}, "a1b", 0},
      {{St("x"), Nm(5), St("y"), Nm(7), St("z")}, "x5y7z", 0},
      {{St(std::string("a\0", 2)), St("b")}, std::string("a\0b", 3), 0},
      {{St("a"), Tb()}, "", 1130},
      {{Tb(), St("a")}, "", 1130},
      {{Tr(), St("a")}, "", 1130},
      {{St("a"), St("b"), Tb(), St("c")}, "", 1130},
      {{Tb(), St("a"), St("b")}, "", 1130},
  };
  int i = 0;
  for (const ConcatCase& c : cases) {
    SCOPED_TRACE("case " + std::to_string(i++));
    int n = int(c.operands.size());
    // Operands start at index 3, leaving index 0 free for building the expected string at the
    // interning check.
    for (int k = 0; k < n; k++) Place(3 + k, c.operands[size_t(k)]);
    // The arguments are the operand count and the index of the last operand. The result lands at
    // the first operand's index, 3.
    int32_t code = Run([&] { VmConcatValues(L, n, 3 + n - 1); });
    EXPECT_EQ(code, c.error);
    if (c.error == 0 && code == 0) {
      ASSERT_EQ(S(3)->tag, VM_TSTRING);
      EXPECT_EQ(Text(S(3)), c.result);
      // Pointer equality with a freshly made string of the same text shows the result is interned.
      EXPECT_EQ(VmValueString(S(3)), VmValueString(&(*S(0) = Str(c.result)))) << "the result is interned";
    }
  }
}

TEST_F(ValueMachine, ConcatenationReplacesConvertedOperandSlots) {
  *S(0) = Str("x");
  *S(1) = Num(5);
  *S(2) = Str("y");
  // Three operands end at index 2. The result replaces the first one, and the number's slot keeps
  // its converted text.
  ASSERT_EQ(Run([&] { VmConcatValues(L, 3, 2); }), 0);
  EXPECT_EQ(Text(S(0)), "x5y");
  ASSERT_EQ(S(1)->tag, VM_TSTRING);
  EXPECT_EQ(Text(S(1)), "5");

  // An empty right operand leaves the (converted) left one as the result.
  *S(0) = Num(42);
  *S(1) = Str("");
  ASSERT_EQ(Run([&] { VmConcatValues(L, 2, 1); }), 0);
  ASSERT_EQ(S(0)->tag, VM_TSTRING);
  EXPECT_EQ(Text(S(0)), "42");
}

// A string record that claims a length its bytes do not have: the length
// check must refuse it before any byte is read.
struct HugeString {
  VmString s;
  // Only 8 bytes follow the header, far fewer than any length set below.
  char bytes[8];
};

TEST_F(ValueMachine, ConcatenationLongerThanTheLimitRaises1066) {
  struct Case { std::vector<uint32_t> lengths; };
  // 4294967295 + 1 wraps to 0, and 2147483647 * 2 + 2 is exactly 2^32, so the check must catch
  // overflow rather than only compare a 32-bit sum.
  const Case cases[] = {
      {{4294967295u, 1}},  // wraps to 0 in 32 bits
      {{4294967294u, 0, 1}},
      {{2147483647u, 2147483647u, 2}},
      {{2147483647u, 2147483647u, 2147483647u}},
  };
  // No row has more than three operands, so three records are enough; each row rewrites them.
  static HugeString fakes[3];
  for (const Case& c : cases) {
    int n = int(c.lengths.size());
    for (int k = 0; k < n; k++) {
      HugeString& f = fakes[k];
      // Zeroing clears every header field, so type, mark and length are the only non-zero ones.
      std::memset(&f, 0, sizeof f);
      f.s.type = VM_TSTRING;
      f.s.mark = VM_MARK_FIXED;
      f.s.length = c.lengths[size_t(k)];
      VmSetString(S(k), &f.s);
    }
    // A zero length is a real empty string (the right operand must be non-empty).
    for (int k = 0; k < n; k++)
      if (c.lengths[size_t(k)] == 0) *S(k) = Str("");
    // Each operand run must raise 1066.
    EXPECT_EQ(Run([&] { VmConcatValues(L, n, n - 1); }), 1066);
    // The indices are cleared so no value keeps pointing at a record the next row overwrites.
    for (int k = 0; k < n; k++) VmSetNil(S(k));
  }
}

}  // namespace
