// The math commands, run from scripts on a machine that opened the math
// library through the player's library table.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/libs/support/library_machine.h"
#include "vm/aux.h"

namespace {

class MathLibrary : public LibraryMachine {
 protected:
  // SetUp runs before every test, so each test starts with the math library opened on top of what
  // LibraryMachine::SetUp prepares.
  void SetUp() override {
    LibraryMachine::SetUp();
    OpenLibrary("math");
  }
};

const double kPi = 3.141592653589793;

TEST_F(MathLibrary, PiIsAConstant) {
  ExpectValue("#PI", ZNum(kPi));
  ASSERT_EQ(RunScript("r = 1"), 0);
  const char* text = nullptr;
  double number = 0;
  // A known name returns 1 and fills either the text or the number; PI must come back as a number
  // with its text left null.
  ASSERT_EQ(LookupConstant(L, "PI", &text, &number), 1);
  EXPECT_EQ(text, nullptr);
  EXPECT_EQ(number, kPi);
}

TEST_F(MathLibrary, FloatingPointFunctions) {
  // Edge inputs: Abs(nil) gives 0, and Floor('3.7') takes the string as 3.7. Mod(-7, 3) is -1, so
  // the sign follows the dividend. LdExp(1, 2.9) gives 4 because the exponent is cut to 2. Rt(x,
  // n) is x to the power 1/n, so Rt(9, 0.5) is 9 squared, 81. Ld is expected as log10(x)/log10(2)
  // exactly.
  ExpectCases({
      {"Abs(-3.5)", ZNum(3.5)},
      {"Abs(nil)", ZNum(0)},
      {"Sin(0)", ZNum(0)},
      {"Sin(1)", ZNum(std::sin(1.0))},
      {"Cos(0)", ZNum(1)},
      {"Tan(1)", ZNum(std::tan(1.0))},
      {"ASin(1)", ZNum(std::asin(1.0))},
      {"ACos(0.5)", ZNum(std::acos(0.5))},
      {"ATan(1)", ZNum(std::atan(1.0))},
      {"ATan2(1, -1)", ZNum(std::atan2(1.0, -1.0))},
      {"ATan2(0, -1)", ZNum(kPi)},
      {"Ceil(1.2)", ZNum(2)},
      {"Ceil(-1.2)", ZNum(-1)},
      {"Floor(-1.2)", ZNum(-2)},
      {"Floor('3.7')", ZNum(3)},
      {"Sqrt(16)", ZNum(4)},
      {"Log(100)", ZNum(2)},
      {"Log(2)", ZNum(std::log10(2.0))},
      {"Ld(8)", ZNum(std::log10(8.0) / std::log10(2.0))},
      {"Ld(1024)", ZNum(std::log10(1024.0) / std::log10(2.0))},
      {"Ln(1)", ZNum(0)},
      {"Ln(10)", ZNum(std::log(10.0))},
      {"Exp(1)", ZNum(std::exp(1.0))},
      {"Deg(#PI)", ZNum(kPi / 0.017453292519943295)},
      {"Rad(180)", ZNum(180 * 0.017453292519943295)},
      {"Pow(2, 10)", ZNum(1024)},
      {"Pow(2, 0.5)", ZNum(std::sqrt(2.0))},
      {"Add(2, '3')", ZNum(5)},
      {"Sub(2, 3)", ZNum(-1)},
      {"Mul(2.5, 4)", ZNum(10)},
      {"Div(1, 4)", ZNum(0.25)},
      {"Mod(7, 3)", ZNum(1)},
      {"Mod(-7, 3)", ZNum(-1)},
      {"Mod(7.5, 2)", ZNum(1.5)},
      {"LdExp(0.5, 4)", ZNum(8)},
      {"LdExp(1, 2.9)", ZNum(4)},
      {"LdExp(1, -1)", ZNum(0.5)},
      {"Rt(8, 3)", ZNum(std::pow(8.0, 1.0 / 3.0))},
      {"Rt(16, 2)", ZNum(4)},
      {"Rt(9, 0.5)", ZNum(81)},
  });
  // Div(1, nil) fails like Div(1, 0), since nil counts as zero. Rt(8, 0) gets the same 1089 code,
  // but a negative degree gets 1055, the code the bit and width commands use for arguments out of
  // range.
  ExpectErrors({{"Mod(1, 0)", 1089}, {"Div(1, 0)", 1089}, {"Div(1, nil)", 1089}, {"Rt(8, 0)", 1089}, {"Rt(8, -1)", 1055}});
}

TEST_F(MathLibrary, FrExpGivesMantissaAndExponent) {
  // FrExp returns two values, m and e, with m * 2^e equal to the input and |m| in [0.5, 1). For
  // example, 8 is 0.5 * 2^4 and -3 is -0.75 * 2^2, while 0 gives 0 and 0.
  ASSERT_EQ(RunScript("m, e = FrExp(8) m0, e0 = FrExp(0) mn, en = FrExp(-3)"), 0);
  EXPECT_EQ(Global("m"), ZNum(0.5));
  EXPECT_EQ(Global("e"), ZNum(4));
  EXPECT_EQ(Global("m0"), ZNum(0));
  EXPECT_EQ(Global("e0"), ZNum(0));
  EXPECT_EQ(Global("mn"), ZNum(-0.75));
  EXPECT_EQ(Global("en"), ZNum(2));
}

TEST_F(MathLibrary, MinAndMaxTakeTwoOrMore) {
  ExpectCases({
      {"Min(3, 1, 2)", ZNum(1)},
      {"Max(3, 1, 2)", ZNum(3)},
      {"Min(2, 5)", ZNum(2)},
      {"Max(-1, -2, -3, -0.5)", ZNum(-0.5)},
  });
  // On ties the earlier argument stays: 0 and -0 are equal.
  ASSERT_EQ(RunScript("local z = 0 local nz = -z a = Min(z, nz) b = Min(nz, z) c = Max(z, nz) d = Max(nz, z)"), 0);
  // a and c keep the first argument's +0, and b and d keep its -0, so equal values never replace
  // the earlier argument.
  EXPECT_EQ(Global("a"), ZNum(0.0));
  EXPECT_EQ(Global("b"), ZNum(-0.0));
  EXPECT_EQ(Global("c"), ZNum(0.0));
  EXPECT_EQ(Global("d"), ZNum(-0.0));
  // Both commands need at least two arguments; one or none gives 1014, the same code as other
  // too-few-argument calls.
  ExpectErrors({{"Min(1)", 1014}, {"Max(1)", 1014}, {"Max()", 1014}});
}

TEST_F(MathLibrary, RoundIntAndFrac) {
  // Halves round to even: 2.5 goes to 2, 3.5 to 4 and -2.5 to -2. Round and Int both clamp to the
  // signed 32-bit range. Int truncates toward zero, so Frac keeps the sign of its input: -2.75
  // gives -0.75.
  ExpectCases({
      {"Round(2.5)", ZNum(2)},
      {"Round(3.5)", ZNum(4)},
      {"Round(-2.5)", ZNum(-2)},
      {"Round(-2.6)", ZNum(-3)},
      {"Round(0.4)", ZNum(0)},
      {"Round(-0.4)", ZNum(0)},
      {"Round(1e10)", ZNum(2147483647)},
      {"Round(-1e10)", ZNum(-2147483648.0)},
      {"Int(-2.7)", ZNum(-2)},
      {"Int(2.7)", ZNum(2)},
      {"Int(3e9)", ZNum(2147483647)},
      {"Int(-3e9)", ZNum(-2147483648.0)},
      {"Frac(-2.75)", ZNum(-0.75)},
      {"Frac(2.25)", ZNum(0.25)},
      {"Sgn(-5)", ZNum(-1)},
      {"Sgn(0)", ZNum(0)},
      {"Sgn(0.1)", ZNum(1)},
  });
}

TEST_F(MathLibrary, RangeFunctions) {
  // For the range 0..10, Wrap adds or subtracts the width once: 11 gives 1 and -1 gives 9, but 25
  // only drops to 15. The upper bound maps onto the lower one, so 10 gives 0. Limit clamps into
  // [0, 3].
  ExpectCases({
      {"Wrap(11, 0, 10)", ZNum(1)},
      {"Wrap(-1, 0, 10)", ZNum(9)},
      {"Wrap(25, 0, 10)", ZNum(15)},
      {"Wrap(10, 0, 10)", ZNum(0)},
      {"Wrap(0, 0, 10)", ZNum(0)},
      {"Wrap(5.5, 0, 10)", ZNum(5.5)},
      {"Limit(5, 0, 3)", ZNum(3)},
      {"Limit(-1, 0, 3)", ZNum(0)},
      {"Limit(2, 0, 3)", ZNum(2)},
  });
}

TEST_F(MathLibrary, ShiftsOn32BitValues) {
  // Inputs are read as unsigned 32-bit, so Shr(-1, 1) is 0x7FFFFFFF. A count of 32 gives 0, but 64
  // acts like 0 and 65 like 1, and Shl(1, -1) behaves like a shift by 63 and gives 0. Sar copies
  // the sign bit in and, for large counts, ends at -1 or 0.
  ExpectCases({
      {"Shr(-1, 1)", ZNum(2147483647)},
      {"Shr(-1, 28)", ZNum(15)},
      {"Shr(1, 64)", ZNum(1)},
      {"Shr(0x80000000, 31)", ZNum(1)},
      {"Shr(1, 32)", ZNum(0)},
      {"Shl(1, 31)", ZNum(2147483648.0)},
      {"Shl(1, 32)", ZNum(0)},
      {"Shl(1, -1)", ZNum(0)},
      {"Shl(3, 65)", ZNum(6)},
      {"Sar(-8, 1)", ZNum(-4)},
      {"Sar(-1, 40)", ZNum(-1)},
      {"Sar(0x80000000, 31)", ZNum(-1)},
      {"Sar(0x40000000, 40)", ZNum(0)},
      {"Sar(64, 3)", ZNum(8)},
  });
}

TEST_F(MathLibrary, BitOperations) {
  // Results are unsigned 32-bit, so clearing bit 0 of -1 gives 4294967294, not -2. Bit indexes
  // outside 0..31 fail with 1055.
  ExpectCases({
      {"BitSet(0, 31)", ZNum(2147483648.0)},
      {"BitSet(1, 1)", ZNum(3)},
      {"BitClear(-1, 0)", ZNum(4294967294.0)},
      {"BitClear(3, 1)", ZNum(1)},
      {"BitTest(5, 2)", ZNum(1)},
      {"BitTest(5, 1)", ZNum(0)},
      {"BitTest(-1, 31)", ZNum(1)},
      {"BitXor(6, 3)", ZNum(5)},
      {"BitXor(-1, 1)", ZNum(4294967294.0)},
      {"BitComplement(0)", ZNum(4294967295.0)},
      {"BitComplement(-1)", ZNum(0)},
  });
  ExpectErrors({{"BitSet(1, 32)", 1055},
                {"BitClear(1, -1)", 1055},
                {"BitTest(5, 32)", 1055},
                {"BitTest(5, -1)", 1055}});
}

TEST_F(MathLibrary, Rotations) {
  // The optional third argument picks the width, defaulting to 32 bits, and the input is first
  // masked to it: Ror(0x181, 1, #BYTE) rotates 0x81 into 0xC0. At 8 and 16 bits, a count equal to
  // the width returns the value and one past it gives 0.
  ExpectCases({
      {"Ror(1, 1, #BYTE)", ZNum(128)},
      {"Rol(128, 1, #BYTE)", ZNum(1)},
      {"Ror(0xFFFF, 4, #SHORT)", ZNum(0xFFFF)},
      {"Ror(0x1234, 4, #SHORT)", ZNum(0x4123)},
      {"Rol(0x1234, 4, #SHORT)", ZNum(0x2341)},
      {"Rol(0x1234, 16, #SHORT)", ZNum(0x1234)},
      {"Rol(0x1234, 17, #SHORT)", ZNum(0)},
      {"Ror(0x1234, 17, #SHORT)", ZNum(0)},
      {"Ror(0x81, 8, #BYTE)", ZNum(0x81)},
      {"Ror(0x181, 1, #BYTE)", ZNum(0xC0)},
      {"Ror(1, 1)", ZNum(2147483648.0)},
      {"Ror(1, 1, #LONG)", ZNum(2147483648.0)},
      {"Rol(0x80000000, 1)", ZNum(1)},
      {"Ror(0x12345678, 8)", ZNum(0x78123456)},
      {"Rol(0x12345678, 8)", ZNum(0x34567812)},
      {"Ror(0x12345678, 0)", ZNum(0x12345678)},
      {"Ror(0x12345678, 32)", ZNum(0x12345678)},
      // Rol of a 32-bit value takes its count modulo 32; Ror counts from 33
      // on shift everything out.
      {"Rol(1, 40)", ZNum(256)},
      {"Rol(1, -1)", ZNum(2147483648.0)},
      {"Ror(1, 40)", ZNum(0)},
  });
  // The raw numbers 5 and 0 are not accepted as widths.
  ExpectErrors({{"Ror(1, 1, 5)", 1055}, {"Rol(1, 1, 0)", 1055}});
}

TEST_F(MathLibrary, CastReinterpretsAtTheWidth) {
  // Cast masks the value to the width, then reads it as signed when the second argument is true.
  // For example, 0x17F at #BYTE keeps 0x7F, which is 127, and 255 read signed is -1.
  ExpectCases({
      {"Cast(255, True, #BYTE)", ZNum(-1)},
      {"Cast(-1, False, #SHORT)", ZNum(65535)},
      {"Cast(0x8000, True, #SHORT)", ZNum(-32768)},
      {"Cast(0x18000, False, #SHORT)", ZNum(0x8000)},
      {"Cast(0x17F, True, #BYTE)", ZNum(127)},
      {"Cast(-1, False, #LONG)", ZNum(4294967295.0)},
      {"Cast(4294967295, True, #LONG)", ZNum(-1)},
      {"Cast(0x80000000, True, #LONG)", ZNum(-2147483648.0)},
  });
  ExpectErrors({{"Cast(1, 1, 3)", 1055}});
}

TEST_F(MathLibrary, RndEdges) {
  ExpectCases({{"Rnd(1)", ZNum(0)}, {"Rnd(1.9)", ZNum(0)}});
  ExpectErrors({{"Rnd(0)", 1089}, {"Rnd(0.5)", 1089}, {"Rnd(-5)", 1055}, {"Rnd(-0.5)", 1089}});
  // 200 rounds check the ranges: Rnd(6) must be a whole number in 0..5, and RndF must be in [0,
  // 1).
  ASSERT_EQ(RunScript("ok = 1 for i = 1, 200 do local v = Rnd(6) if v < 0 or v > 5 or v ~= Int(v) then ok = 0 end "
                      "local f = RndF() if f < 0 or f >= 1 then ok = 0 end end"),
            0);
  EXPECT_EQ(Global("ok"), ZNum(1));
}

TEST_F(MathLibrary, ArgumentCounts) {
  // Too few arguments give 1014 and too many give 1192. A command with an optional argument, such
  // as Ror's width, fails only past its maximum.
  ExpectErrors({
      {"Abs()", 1014},        {"Abs(1, 2)", 1192},       {"ATan2(1)", 1014},    {"ATan2(1, 2, 3)", 1192},
      {"Mod(1)", 1014},       {"FrExp(1, 2)", 1192},     {"LdExp(1)", 1014},    {"Log(10, 2)", 1192},
      {"Pow(2)", 1014},       {"Rnd()", 1014},           {"Rnd(1, 2)", 1192},   {"RndF(1)", 1192},
      {"Round(1, 2)", 1192},  {"Shr(1)", 1014},          {"Rt(1)", 1014},       {"Wrap(1, 2)", 1014},
      {"Limit(1, 2, 3, 4)", 1192}, {"BitSet(1)", 1014},  {"BitComplement()", 1014},
      {"Ror(1)", 1014},       {"Rol(1, 2, 3, 4)", 1192}, {"Cast(1, 2)", 1014},  {"Sgn()", 1014},
  });
}

TEST_F(MathLibrary, ArgumentTypeErrorsNameTheArgument) {
  struct Case {
    const char* expression;
    int32_t argument;
  };
  // The bad value sits at a different position in each case, including the third argument of the
  // variadic Max and Ror's optional width.
  const Case cases[] = {{"Sin('x')", 1}, {"ATan2(1, {})", 2}, {"Max(1, 2, 'three')", 3}, {"Ror(1, 2, {})", 3},
                        {"BitXor({}, 1)", 1}};
  for (const Case& c : cases) {
    ExpectError(c.expression, 1137);
    EXPECT_EQ(vmEngine.ErrorArgNumber, c.argument) << c.expression;
  }
  ExpectError("Rnd(-5)", 1055);
  // A range error leaves the failing command's name in the engine as well.
  EXPECT_STREQ(vmEngine.CurrentCommandName, "Rnd");
}

}  // namespace
