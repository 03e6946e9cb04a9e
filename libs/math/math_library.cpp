// The math library: the runtime's floating-point functions, integer and bit
// operations on 32-bit values, range functions and the random generator.
// Number arguments are doubles; integer arguments come through the 32-bit
// integer reader (values from 2^31 on wrap as unsigned).
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>

#include "base/error_codes.h"
#include "libs/libraries.h"
#include "libs/math/math_constants.h"
#include "libs/math/random48.h"
#include "libs/system/value_widths.h"
#include "platform/system/setting_values.h"
#include "player/runtime.h"
#include "vm/value.h"

// pi/180. DegOf divides by it and RadOf multiplies by it.
static constexpr double kRadiansPerDegree = 0.017453292519943295;

static double Num(VmThread* L, int index) { return CheckNumberArg(L, index); }
// The 32-bit integer is reinterpreted as unsigned, so results come back as non-negative numbers.
// For example, -1 reads as 4294967295.
static uint32_t UInt(VmThread* L, int index) { return uint32_t(CheckIntArg(L, index)); }

// Returns 1, the number of results pushed.
static VmCommandResult PushNumber(VmThread* L, double n) {
  VmPushNumber(L, n);
  return 1;
}

// Shifts whose count lies outside 0..31 give 0.
static uint32_t ShiftLeft(uint32_t v, int32_t count) { return count < 0 || count >= 32 ? 0 : v << count; }
// The guard matters because C++ leaves a 32-bit shift by 32 or more undefined.
static uint32_t ShiftRight(uint32_t v, int32_t count) { return count < 0 || count >= 32 ? 0 : v >> count; }

// ---- Floating-point functions -------------------------------------------------

template <double (*F)(double)>
static VmCommandResult OneNumber(VmThread* L) {
  // OneNumber and TwoNumbers adapt plain double functions into commands that take exactly one or
  // two numbers.
  CheckArgCount(L, 1, 1);
  return PushNumber(L, F(Num(L, 1)));
}

template <double (*F)(double, double)>
static VmCommandResult TwoNumbers(VmThread* L) {
  CheckArgCount(L, 2, 2);
  return PushNumber(L, F(Num(L, 1), Num(L, 2)));
}

static double AbsOf(double x) { return std::fabs(x); }
static double SinOf(double x) { return std::sin(x); }
static double CosOf(double x) { return std::cos(x); }
static double TanOf(double x) { return std::tan(x); }
static double ASinOf(double x) { return std::asin(x); }
static double ACosOf(double x) { return std::acos(x); }
static double ATanOf(double x) { return std::atan(x); }
static double ATan2Of(double y, double x) { return std::atan2(y, x); }
static double CeilOf(double x) { return std::ceil(x); }
static double FloorOf(double x) { return std::floor(x); }
static double SqrtOf(double x) { return std::sqrt(x); }
static double LogOf(double x) { return std::log10(x); }  // the common logarithm
// The binary logarithm is the ratio of common logarithms. For example, 8 gives 0.903.../0.301...,
// about 3 within rounding.
static double LdOf(double x) { return std::log10(x) / std::log10(2.0); }
static double LnOf(double x) { return std::log(x); }
static double ExpOf(double x) { return std::exp(x); }
static double DegOf(double x) { return x / kRadiansPerDegree; }
static double RadOf(double x) { return x * kRadiansPerDegree; }
static double PowOf(double x, double y) { return std::pow(x, y); }
static double AddOf(double x, double y) { return x + y; }
static double SubOf(double x, double y) { return x - y; }
static double MulOf(double x, double y) { return x * y; }
// The fractional part, with the sign of x.
static double FracOf(double x) {
  double whole;
  return std::modf(x, &whole);
}
// Nearest integer, halves to the even neighbour, saturated to 32 bits.
static double RoundOf(double x) { return VmToInt32(std::nearbyint(x)); }
// Int hands the value to VmToInt32 without rounding first, unlike Round.
static double IntOf(double x) { return VmToInt32(x); }
// A NaN fails both comparisons and gives 0.
static double SgnOf(double x) { return x > 0 ? 1 : x < 0 ? -1 : 0; }

static VmCommandResult Mod(VmThread* L) {
  CheckArgCount(L, 2, 2);
  double x = Num(L, 1), y = Num(L, 2);
  // A zero divisor is reported as an error instead of the NaN fmod would give. The result keeps
  // the sign of x, so Mod(-7, 3) is -1.
  if (y == 0) return ZV_ERR_DIVISION_BY_ZERO;
  return PushNumber(L, std::fmod(x, y));
}

static VmCommandResult Div(VmThread* L) {
  CheckArgCount(L, 2, 2);
  double x = Num(L, 1), y = Num(L, 2);
  if (y == 0) return ZV_ERR_DIVISION_BY_ZERO;
  return PushNumber(L, x / y);
}

static VmCommandResult FrExp(VmThread* L) {
  CheckArgCount(L, 1, 1);
  int exponent = 0;
  // Returns two results, for example 8 gives 0.5 and 4, so 0.5 * 2^4 = 8.
  double mantissa = std::frexp(Num(L, 1), &exponent);
  VmPushNumber(L, mantissa);
  VmPushNumber(L, exponent);
  return 2;
}

static VmCommandResult LdExp(VmThread* L) {
  CheckArgCount(L, 2, 2);
  double x = Num(L, 1);
  // The exponent goes through VmToInt32, so LdExp(0.5, 4) gives 8.
  return PushNumber(L, std::ldexp(x, VmToInt32(Num(L, 2))));
}

// The n-th root: pow(x, 1 / n).
static VmCommandResult Rt(VmThread* L) {
  CheckArgCount(L, 2, 2);
  double x = Num(L, 1), n = Num(L, 2);
  // n = 0 would divide by zero, and a negative n is refused. pow of a negative x with a non-whole
  // 1/n gives NaN. Rt(27, 3) is about 3.
  if (n == 0) return ZV_ERR_DIVISION_BY_ZERO;
  if (n < 0) return ZV_ERR_WRONG_USAGE;
  return PushNumber(L, std::pow(x, 1 / n));
}

// Min and Max take two or more numbers; on ties the earlier one stays.
template <bool Smallest>
static VmCommandResult Extreme(VmThread* L) {
  CheckArgCount(L, 2, 0);
  int count = VmGetTop(L);
  double best = Num(L, 1);
  // Every argument up to the top is checked as a number. The strict comparison keeps the earlier
  // value on ties.
  for (int i = 2; i <= count; i++) {
    double v = Num(L, i);
    if (Smallest ? v < best : v > best) best = v;
  }
  return PushNumber(L, best);
}

// One correction into the range, no modulo.
static VmCommandResult Wrap(VmThread* L) {
  CheckArgCount(L, 3, 3);
  double x = Num(L, 1), lo = Num(L, 2), hi = Num(L, 3);
  // lo is inclusive and hi exclusive. Wrap(12, 0, 10) gives 2 and Wrap(-3, 0, 10) gives 7.
  // Wrap(25, 0, 10) gives 15, still outside, because only one correction is made.
  if (x < lo) return PushNumber(L, hi + (x - lo));
  if (x >= hi) return PushNumber(L, lo + (x - hi));
  return PushNumber(L, x);
}

static VmCommandResult Limit(VmThread* L) {
  CheckArgCount(L, 3, 3);
  double x = Num(L, 1), lo = Num(L, 2), hi = Num(L, 3);
  // Both ends are inclusive. When lo > hi, a value below lo is tested first and gets lo.
  if (x < lo) return PushNumber(L, lo);
  if (x > hi) return PushNumber(L, hi);
  return PushNumber(L, x);
}

// ---- Random numbers -------------------------------------------------------------

// A random integer 0 .. n - 1 of n truncated toward zero.
static VmCommandResult Rnd(VmThread* L) {
  CheckArgCount(L, 1, 1);
  // Truncation comes first, so 0.5 counts as 0 and gives the division error. A negative or NaN n
  // fails n > 0.
  double n = std::trunc(Num(L, 1));
  if (n == 0) return ZV_ERR_DIVISION_BY_ZERO;
  if (!(n > 0)) return ZV_ERR_WRONG_USAGE;
  return PushNumber(L, VmToInt32(NextRandom48() * n));
}

static VmCommandResult RndF(VmThread* L) {
  CheckArgCount(L, 0, 0);
  return PushNumber(L, NextRandom48());
}

// ---- Integer and bit operations --------------------------------------------------

static VmCommandResult Shr(VmThread* L) {
  CheckArgCount(L, 2, 2);
  uint32_t i = UInt(L, 1);
  // The count is taken & 63. A count of 40 gives 0, 64 becomes 0 and leaves the value unchanged,
  // and -1 becomes 63 and gives 0.
  return PushNumber(L, ShiftRight(i, CheckIntArg(L, 2) & 63));
}

static VmCommandResult Shl(VmThread* L) {
  CheckArgCount(L, 2, 2);
  uint32_t i = UInt(L, 1);
  return PushNumber(L, ShiftLeft(i, CheckIntArg(L, 2) & 63));
}

// Arithmetic shift right by at most 31 bits.
static VmCommandResult Sar(VmThread* L) {
  CheckArgCount(L, 2, 2);
  int32_t i = CheckIntArg(L, 1);
  int32_t k = CheckIntArg(L, 2) & 63;
  // Counts from 31 to 63 are capped at 31 and fill with the sign bit. -8 Sar 40 gives -1 and 8 Sar
  // 40 gives 0, while a count of 64 masks to 0.
  return PushNumber(L, i >> (k < 31 ? k : 31));
}

// The bit number of BitSet, BitClear and BitTest: 0..31, else -1.
static int32_t BitNumber(VmThread* L, int index) {
  int32_t bit = CheckIntArg(L, index);
  return bit >= 0 && bit <= 31 ? bit : -1;
}

static VmCommandResult BitSet(VmThread* L) {
  CheckArgCount(L, 2, 2);
  uint32_t i = UInt(L, 1);
  int32_t bit = BitNumber(L, 2);
  if (bit < 0) return ZV_ERR_WRONG_USAGE;
  // The result is pushed as unsigned, so BitSet(0, 31) gives 2147483648, not a negative number.
  return PushNumber(L, i | (1u << bit));
}

static VmCommandResult BitClear(VmThread* L) {
  CheckArgCount(L, 2, 2);
  uint32_t i = UInt(L, 1);
  int32_t bit = BitNumber(L, 2);
  if (bit < 0) return ZV_ERR_WRONG_USAGE;
  return PushNumber(L, i & ~(1u << bit));
}

static VmCommandResult BitTest(VmThread* L) {
  CheckArgCount(L, 2, 2);
  uint32_t i = UInt(L, 1);
  int32_t bit = BitNumber(L, 2);
  if (bit < 0) return ZV_ERR_WRONG_USAGE;
  return PushNumber(L, (i >> bit) & 1);
}

static VmCommandResult BitXor(VmThread* L) {
  CheckArgCount(L, 2, 2);
  uint32_t i = UInt(L, 1);
  return PushNumber(L, i ^ UInt(L, 2));
}

static VmCommandResult BitComplement(VmThread* L) {
  CheckArgCount(L, 1, 1);
  return PushNumber(L, ~UInt(L, 1));
}

static int32_t Smaller(int32_t a, int32_t b) { return a < b ? a : b; }

// Rotations of a 32-, 16- or 8-bit value. The count is n & 63, and a shift
// of the width or more gives 0, so counts beyond the width give 0 (Rol of a
// 32-bit value alone takes its count modulo 32). -1 for another width.
static int64_t Rotate(uint32_t i, int32_t n, int32_t width, bool right) {
  // The result is int64_t so that -1 can signal a bad width apart from every 32-bit result.
  int32_t k = n & 63;
  if (width == ZV_WIDTH_LONG) {
    if (right) return ShiftRight(i, k) | ShiftLeft(i, 32 - k);
    // Masking n and -n by 31 keeps both shifts in 0..31. n = 4 gives left 4 and back 28, and n = 0
    // gives i | i, which is i.
    uint32_t left = uint32_t(n) & 31, back = (0u - uint32_t(n)) & 31;
    return (i << left) | (i >> back);
  }
  int32_t bits;
  uint32_t mask;
  switch (width) {
    case ZV_WIDTH_SHORT: bits = 16, mask = 0xFFFF; break;
    case ZV_WIDTH_BYTE: bits = 8, mask = 0xFF; break;
    default: return -1;
  }
  uint32_t v = i & mask;
  if (right) return (ShiftLeft(v, bits - k) | ShiftRight(v, Smaller(k, 31))) & mask;
  // For example, Rol of 0x1234 by 4 at the 16-bit width gives (0x12340 | 0x1) & 0xFFFF = 0x2341.
  return (ShiftLeft(v, k) | ShiftRight(v, Smaller(bits - k, 31))) & mask;
}

template <bool Right>
static VmCommandResult RotateCommand(VmThread* L) {
  CheckArgCount(L, 2, 3);
  uint32_t i = UInt(L, 1);
  int32_t n = CheckIntArg(L, 2);
  // The width defaults to the 32-bit one.
  int64_t r = Rotate(i, n, GetOptionalIntArg(L, 3, ZV_WIDTH_LONG), Right);
  if (r < 0) return ZV_ERR_WRONG_USAGE;
  return PushNumber(L, double(r));
}

// i reinterpreted at the width, sign-extended or zero-extended.
static VmCommandResult Cast(VmThread* L) {
  CheckArgCount(L, 3, 3);
  uint32_t i = UInt(L, 1);
  bool isSigned = CheckIntArg(L, 2) != 0;
  switch (CheckIntArg(L, 3)) {
    // Example: Cast(0xFF, 1, byte width) gives -1 and Cast(0xFF, 0, byte width) gives 255.
    // Cast(-1, 0, long width) gives 4294967295.
    case ZV_WIDTH_LONG: return PushNumber(L, isSigned ? double(int32_t(i)) : double(i));
    case ZV_WIDTH_SHORT: return PushNumber(L, isSigned ? double(int16_t(i & 0xFFFF)) : double(i & 0xFFFF));
    case ZV_WIDTH_BYTE: return PushNumber(L, isSigned ? double(int8_t(i & 0xFF)) : double(i & 0xFF));
    default: return ZV_ERR_WRONG_USAGE;
  }
}

// ---- Registration -----------------------------------------------------------------

static const zvCommandEntry MathCommands[] = {
    {"Abs", OneNumber<AbsOf>},
    {"Sin", OneNumber<SinOf>},
    {"Cos", OneNumber<CosOf>},
    {"Tan", OneNumber<TanOf>},
    {"ASin", OneNumber<ASinOf>},
    {"ACos", OneNumber<ACosOf>},
    {"ATan", OneNumber<ATanOf>},
    {"ATan2", TwoNumbers<ATan2Of>},
    {"Ceil", OneNumber<CeilOf>},
    {"Floor", OneNumber<FloorOf>},
    {"Mod", Mod},
    {"FrExp", FrExp},
    {"LdExp", LdExp},
    {"Sqrt", OneNumber<SqrtOf>},
    {"Min", Extreme<true>},
    {"Max", Extreme<false>},
    {"Log", OneNumber<LogOf>},
    {"Ld", OneNumber<LdOf>},
    {"Ln", OneNumber<LnOf>},
    {"Exp", OneNumber<ExpOf>},
    {"Deg", OneNumber<DegOf>},
    {"Pow", TwoNumbers<PowOf>},
    {"Rad", OneNumber<RadOf>},
    {"Rnd", Rnd},
    {"RndF", RndF},
    {"Add", TwoNumbers<AddOf>},
    {"Sub", TwoNumbers<SubOf>},
    {"Mul", TwoNumbers<MulOf>},
    {"Div", Div},
    {"Round", OneNumber<RoundOf>},
    {"Int", OneNumber<IntOf>},
    {"Frac", OneNumber<FracOf>},
    {"Shr", Shr},
    {"Shl", Shl},
    {"Rt", Rt},
    {"Wrap", Wrap},
    {"Limit", Limit},
    {"BitSet", BitSet},
    {"BitClear", BitClear},
    {"BitTest", BitTest},
    {"BitXor", BitXor},
    {"BitComplement", BitComplement},
    {"Sgn", OneNumber<SgnOf>},
    {"Sar", Sar},
    {"Ror", RotateCommand<true>},
    {"Rol", RotateCommand<false>},
    {"Cast", Cast},
    {nullptr, nullptr},
};

// ZV_SEED when it holds a whole number, else the current time in seconds.
static uint32_t RandomSeed() {
  int64_t seed;
  // The whole int64 range is accepted, and only the low 32 bits of the setting or of the time
  // become the seed.
  if (ReadWholeSetting("ZV_SEED", INT64_MIN, INT64_MAX, &seed, "using the time as the seed"))
    return uint32_t(uint64_t(seed));
  return uint32_t(uint64_t(std::time(nullptr)));
}

int OpenMathLibrary(VmThread* L) {
  // StartMathLibrary runs last here, so opening and restarting the library seed the generators the
  // same way.
  RegisterLibrary(L, nullptr, MathCommands, 0);
  RegisterCommandTable(MathCommands, "math");
  RegisterConstants(L, MathConstants);
  return StartMathLibrary(L);
}

int StartMathLibrary(VmThread*) {
  // rand serves the random choices of other libraries; the 48-bit generator
  // serves Rnd and RndF.
  uint32_t seed = RandomSeed();
  // Both generators get the same seed value.
  std::srand(seed);
  SeedRandom48(seed);
  return 0;
}
