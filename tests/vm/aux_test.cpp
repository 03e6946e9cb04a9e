/*
 * Exercises the VM's auxiliary layer: argument readers, library and constant registration, labels,
 * registry entries by name, references and metatable fields. Reader tests go through ApiMachine's
 * Call, which takes a pusher that sets up the arguments and a body that runs as a command. Call
 * returns the status the body raised, or 0. The Arg helpers describe one argument, and AsSecond
 * places it at index 2 so the reported argument index can be checked. Registration, label,
 * registry and reference tests work directly on the fixture's thread L and often check that the
 * stack top is back where it started.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

#include "tests/vm/support/api_machine.h"
#include "vm/aux.h"

// Adds nothing of its own; the tests use the thread L, Call and StringAt inherited from
// ApiMachine.
class Aux : public ApiMachine {};

// One argument value for the reader tables; kAbsent pushes nothing.
struct Arg {
  // kind decides which single push PushArg makes; n is read only for kNumber and s only for
  // kString.
  enum Kind { kAbsent, kNil, kNumber, kString, kTable, kFunction, kTrue } kind;
  double n;
  std::string s;
};
// Nothing is pushed, so reading index 2 looks past the top of the stack instead of at a nil value,
// which is why Absent and Nil behave differently in the optional readers.
static Arg Absent() { return {Arg::kAbsent, 0, {}}; }
static Arg Nil() { return {Arg::kNil, 0, {}}; }
static Arg Num(double n) { return {Arg::kNumber, n, {}}; }
static Arg Str(std::string s) { return {Arg::kString, 0, std::move(s)}; }
static Arg Table() { return {Arg::kTable, 0, {}}; }
static Arg Function() { return {Arg::kFunction, 0, {}}; }
static Arg True() { return {Arg::kTrue, 0, {}}; }

// Body for the kFunction argument; the test only needs a function value to exist, so it returns no
// results.
static VmCommandResult Nothing(VmThread*) { return 0; }

// Pushes at most one value. The string is pushed with an explicit length so embedded NUL bytes, as
// in the "a\0b" case, reach the VM intact.
static void PushArg(VmThread* T, const Arg& a) {
  switch (a.kind) {
    case Arg::kAbsent: break;
    case Arg::kNil: VmPushNil(T); break;
    case Arg::kNumber: VmPushNumber(T, a.n); break;
    case Arg::kString: VmPushStringLen(T, a.s.data(), a.s.size()); break;
    case Arg::kTable: VmNewTable(T); break;
    case Arg::kFunction: VmPushNativeClosure(T, Nothing, 0); break;
    case Arg::kTrue: VmPushBoolean(T, 1); break;
  }
}

// The reader runs on argument 2 (argument 1 is a number), so the index in
// ErrorArgNumber is visibly the argument's own.
static ApiMachine::Pusher AsSecond(const Arg& a) {
  // Captures the Arg by value so the pusher stays usable after the caller's temporary is gone.
  return [a](VmThread* T) {
    // Filler at index 1; its value is never read.
    VmPushNumber(T, 0);
    PushArg(T, a);
  };
}

// ---- Number readers -------------------------------------------------------------

struct NumberCase {
  Arg arg;
  // A nonzero code is compared with Call's status, and value is then ignored.
  int32_t code;  // 0 or the raised code
  double value;
};

// Accepted inputs: a number, nil (reads as 0), and text with surrounding spaces or in the "$FF"
// and "0x10" forms (255 and 16). Empty text, trailing junk, other types and an absent argument all
// raise 1137. The -0.0 case passes because EXPECT_EQ treats -0.0 and 0 as equal.
TEST_F(Aux, CheckNumberArgAcceptsNumbersNilAndNumericText) {
  const NumberCase cases[] = {
      {Num(12.5), 0, 12.5},  {Nil(), 0, 0},         {Str("12"), 0, 12},     {Str(" 12 "), 0, 12},
      {Str("0"), 0, 0},      {Str("$FF"), 0, 255},  {Str("0x10"), 0, 16},   {Num(0), 0, 0},
      {Num(-0.0), 0, 0},     {Str(""), 1137, 0},    {Str("12abc"), 1137, 0}, {Table(), 1137, 0},
      {Function(), 1137, 0}, {True(), 1137, 0},     {Absent(), 1137, 0},
  };
  for (const NumberCase& c : cases) {
    double got = -1;
    // Reset before every case: the check at the else branch needs a fresh value, and a success
    // leaves the field untouched.
    vmEngine.ErrorArgNumber = 0;
    // When the reader raises, got keeps its -1 and only the status is checked.
    int32_t status = Call(AsSecond(c.arg), [&](VmThread* T) -> VmCommandResult {
      got = CheckNumberArg(T, 2);
      return 0;
    });
    // Streaming kind and s names the failing case in the message.
    EXPECT_EQ(status, c.code) << c.arg.kind << " " << c.arg.s;
    if (c.code == 0) {
      EXPECT_EQ(got, c.value) << c.arg.kind << " " << c.arg.s;
    } else {
      // Index 2 shows the reader reports the index it was asked for, not a fixed position.
      EXPECT_EQ(vmEngine.ErrorArgNumber, 2);
    }
  }
}

// NaN is a number, so the reader returns it instead of raising. std::isnan is needed because NaN
// compares unequal to itself.
TEST_F(Aux, CheckNumberArgPassesNaNThrough) {
  double got = 0;
  ASSERT_EQ(Call(AsSecond(Num(NAN)),
                 [&](VmThread* T) -> VmCommandResult {
                   got = CheckNumberArg(T, 2);
                   return 0;
                 }),
            0);
  EXPECT_TRUE(std::isnan(got));
}

struct IntCase {
  double in;
  int32_t out;
};

// Values in [-2^31, 2^31) truncate toward zero, e.g. -3.7 gives -3. Anything below that range, and
// NaN, saturates to INT32_MIN. [2^31, 2^32) keeps the unsigned 32-bit pattern, so 2147483648 gives
// INT32_MIN and 4294967295 gives -1. From 2^32 upward, including +infinity, the result is -1.
TEST_F(Aux, CheckIntArgKeepsTheBitPatternUpTo2To32) {
  const IntCase cases[] = {
      {0, 0},
      {-3.7, -3},
      {3.9, 3},
      {2147483647.0, 2147483647},
      {2147483647.9, 2147483647},
      {-2147483648.0, INT32_MIN},
      {-2147483649.0, INT32_MIN},  // saturates below
      {-1e300, INT32_MIN},
      {-INFINITY, INT32_MIN},
      {NAN, INT32_MIN},
      {2147483648.0, INT32_MIN},  // 0x80000000
      {4278255360.0, -16711936},  // 0xFF00FF00: a colour with alpha
      {4294967295.0, -1},
      {4294967295.9, -1},
      {4294967296.0, -1},  // above: -1
      {1e20, -1},
      {INFINITY, -1},
  };
  for (const IntCase& c : cases) {
    // The sentinel shows whether the body ever assigned got.
    int32_t got = 12345;
    ASSERT_EQ(Call(AsSecond(Num(c.in)),
                   [&](VmThread* T) -> VmCommandResult {
                     got = CheckIntArg(T, 2);
                     return 0;
                   }),
              0)
        << c.in;
    EXPECT_EQ(got, c.out) << c.in;
  }
  // Text goes through the number conversion first and then the same integer rule: "4294967295"
  // gives -1.
  int32_t fromText = 0;
  ASSERT_EQ(Call(AsSecond(Str("4294967295")),
                 [&](VmThread* T) -> VmCommandResult {
                   fromText = CheckIntArg(T, 2);
                   return 0;
                 }),
            0);
  EXPECT_EQ(fromText, -1);
  // A value that is neither number nor numeric text raises the same 1137 as CheckNumberArg.
  EXPECT_EQ(Call(AsSecond(Table()),
                 [](VmThread* T) -> VmCommandResult {
                   CheckIntArg(T, 2);
                   return 0;
                 }),
            1137);
}

// Only an absent argument takes the default 77; nil is present and reads as 0. Both readers run on
// the same argument in one body.
TEST_F(Aux, OptionalNumbersTakeTheDefaultOnlyWhenAbsent) {
  const NumberCase cases[] = {
      {Absent(), 0, 77}, {Nil(), 0, 0}, {Num(5.5), 0, 5.5}, {Str("3"), 0, 3}, {Table(), 1137, 0},
  };
  for (const NumberCase& c : cases) {
    double got = -1;
    int32_t gotInt = -1;
    // If the first reader raises, the second never runs, and the status alone is checked.
    int32_t status = Call(AsSecond(c.arg), [&](VmThread* T) -> VmCommandResult {
      got = GetOptionalNumberArg(T, 2, 77);
      gotInt = GetOptionalIntArg(T, 2, 77);
      return 0;
    });
    EXPECT_EQ(status, c.code) << c.arg.kind;
    if (c.code == 0) {
      EXPECT_EQ(got, c.value) << c.arg.kind;
      // The integer reader truncates toward zero, so 5.5 gives 5, matching int32_t(c.value).
      EXPECT_EQ(gotInt, int32_t(c.value)) << c.arg.kind;
    }
  }
}

// ---- String readers -------------------------------------------------------------

struct StringCase {
  Arg arg;
  int32_t code;
  std::string value;
};

// A number is turned into text in the stack slot itself: afterwards VmType at index 2 reports a
// string, and a second read returns the same pointer. Nil becomes "". Formatting examples: 12
// gives "12", 1.5 gives "1.5" and 1e20 gives "1e+20". Other types and absence raise 1138.
TEST_F(Aux, CheckStringArgConvertsNumbersAndNilInPlace) {
  const StringCase cases[] = {
      {Str("abc"), 0, "abc"},   {Str(std::string("a\0b", 3)), 0, std::string("a\0b", 3)},
      {Num(12), 0, "12"},       {Num(1.5), 0, "1.5"},
      {Num(1e20), 0, "1e+20"},  {Num(0.1), 0, "0.1"},
      {Nil(), 0, ""},           {Table(), 1138, ""},
      {Function(), 1138, ""},   {True(), 1138, ""},
      {Absent(), 1138, ""},
  };
  for (const StringCase& c : cases) {
    std::string got;
    int typeAfter = -2;
    vmEngine.ErrorArgNumber = 0;
    int32_t status = Call(AsSecond(c.arg), [&](VmThread* T) -> VmCommandResult {
      // 999 shows that the reader writes the length.
      size_t length = 999;
      const char* s = CheckStringArg(T, 2, &length);
      // Uses the returned length rather than strlen, so the embedded NUL in "a\0b" is kept.
      got.assign(s, length);
      typeAfter = VmType(T, 2);
      // The same pointer on a second read proves the converted string replaced the slot. A null
      // length pointer is accepted.
      EXPECT_EQ(CheckStringArg(T, 2, nullptr), s);  // read again: the same bytes
      return 0;
    });
    EXPECT_EQ(status, c.code) << c.arg.kind;
    if (c.code == 0) {
      EXPECT_EQ(got, c.value) << c.arg.kind;
      EXPECT_EQ(typeAfter, VM_TSTRING) << c.arg.kind;
    } else {
      EXPECT_EQ(vmEngine.ErrorArgNumber, 2);
    }
  }
}

// As with numbers, only absence takes the default "default"; nil gives "" and a number gives its
// text.
TEST_F(Aux, OptionalStringsTakeTheDefaultOnlyWhenAbsent) {
  const StringCase cases[] = {
      {Absent(), 0, "default"}, {Nil(), 0, ""}, {Num(7), 0, "7"}, {Str("x"), 0, "x"}, {Table(), 1138, ""},
  };
  for (const StringCase& c : cases) {
    std::string got;
    int32_t status = Call(AsSecond(c.arg), [&](VmThread* T) -> VmCommandResult {
      size_t length = 999;
      const char* s = GetOptionalStringArg(T, 2, "default", &length);
      got.assign(s, length);
      return 0;
    });
    EXPECT_EQ(status, c.code) << c.arg.kind;
    if (c.code == 0) {
      EXPECT_EQ(got, c.value) << c.arg.kind;
    }
  }
  // With a null default and no argument, the reader returns nullptr and sets the length to 0.
  ASSERT_EQ(Call(AsSecond(Absent()),
                 [](VmThread* T) -> VmCommandResult {
                   size_t length = 999;
                   EXPECT_EQ(GetOptionalStringArg(T, 2, nullptr, &length), nullptr);
                   EXPECT_EQ(length, 0u);
                   return 0;
                 }),
            0);
}

// ---- Tables, functions and fields ---------------------------------------------------

TEST_F(Aux, TableAndFunctionArguments) {
  // Status expected from CheckTableArg and from CheckFunctionArg for the same argument; each
  // raises its own code.
  struct Case {
    Arg arg;
    int32_t tableCode, functionCode;
  } cases[] = {
      {Table(), 0, 1184}, {Function(), 1139, 0}, {Nil(), 1139, 1184},
      {Num(1), 1139, 1184}, {Str("t"), 1139, 1184}, {Absent(), 1139, 1184},
  };
  for (const Case& c : cases) {
    // Pairs each checker with its expected code so one loop runs both on every case.
    const std::pair<void (*)(VmThread*, int), int32_t> checks[] = {{CheckTableArg, c.tableCode},
                                                                   {CheckFunctionArg, c.functionCode}};
    for (const auto& [check, code] : checks) {
      vmEngine.ErrorArgNumber = 0;
      EXPECT_EQ(Call(AsSecond(c.arg),
                     [check = check](VmThread* T) -> VmCommandResult {
                       check(T, 2);
                       return 0;
                     }),
                code)
          << c.arg.kind;
      // A success leaves ErrorArgNumber at the 0 it was reset to; a failure sets it to 2.
      EXPECT_EQ(vmEngine.ErrorArgNumber, code != 0 ? 2 : 0) << c.arg.kind;
    }
  }
}

// The field readers convert like the argument readers: "640" gives 640 and the number 3 gives "3".
// On failure they raise their own codes (1188 for a number, 1246 for a string) and store the given
// field name in ErrorArgText.
TEST_F(Aux, FieldReadersNameTheFieldInTheirErrors) {
  double width = 0;
  std::string title;
  ASSERT_EQ(Call(
                [](VmThread* T) {
                  VmPushString(T, "640");
                  VmPushNumber(T, 3);
                },
                [&](VmThread* T) -> VmCommandResult {
                  width = CheckNumberField(T, 1, "width");
                  size_t length = 0;
                  const char* s = CheckStringField(T, 2, &length, "title");
                  title.assign(s, length);
                  return 0;
                }),
            0);
  EXPECT_EQ(width, 640);
  EXPECT_EQ(title, "3");

  EXPECT_EQ(Call([](VmThread* T) { VmPushString(T, "wide"); },
                 [](VmThread* T) -> VmCommandResult {
                   CheckNumberField(T, 1, "width");
                   return 0;
                 }),
            1188);
  EXPECT_STREQ(vmEngine.ErrorArgText, "width");
  EXPECT_EQ(Call([](VmThread* T) { VmNewTable(T); },
                 [](VmThread* T) -> VmCommandResult {
                   CheckStringField(T, 1, nullptr, "title");
                   return 0;
                 }),
            1246);
  EXPECT_STREQ(vmEngine.ErrorArgText, "title");
}

// Failures come back through the out code instead of being raised, so Call returns 0 in every
// case. A failed number read returns 0 (1189). A failed string read returns nullptr with length 0
// (1258). Text "x" is a valid string but not a number, and nil reads as 0 and "".
TEST_F(Aux, TryReadersReturnTheirCodeInsteadOfRaising) {
  struct Case {
    Arg arg;
    int32_t numberCode;
    double number;
    int32_t stringCode;
    const char* text;
  } cases[] = {
      {Num(4), 0, 4, 0, "4"},          {Str("12"), 0, 12, 0, "12"}, {Nil(), 0, 0, 0, ""},
      {Str("x"), 1189, 0, 0, "x"},     {Table(), 1189, 0, 1258, nullptr},
      {Absent(), 1189, 0, 1258, nullptr},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Call(AsSecond(c.arg),
                   [&](VmThread* T) -> VmCommandResult {
                     // -1 shows the reader writes 0 on success.
                     int32_t code = -1;
                     EXPECT_EQ(TryGetNumber(T, 2, &code), c.number) << c.arg.kind;
                     EXPECT_EQ(code, c.numberCode) << c.arg.kind;
                     code = -1;
                     size_t length = 999;
                     const char* s = TryGetString(T, 2, &length, &code);
                     EXPECT_EQ(code, c.stringCode) << c.arg.kind;
                     if (c.text == nullptr) {
                       EXPECT_EQ(s, nullptr);
                       EXPECT_EQ(length, 0u);
                     } else {
                       EXPECT_EQ(std::string(s, length), c.text);
                     }
                     return 0;
                   }),
              0)
        << c.arg.kind;
  }
}

// With base 640, text ending in % is a percentage of 640 truncated: 50% gives 320, and 33% gives
// 211.2, then 211. Above 100% raises 1183 unless allowOver100 is set, and a negative percentage
// raises even then. Other text takes its leading number, so "12abc" gives 12 and "50 %" gives 50.
// Numbers truncate toward zero and nil reads as 0. Other types raise 1182.
TEST_F(Aux, NumberOrPercentArguments) {
  struct Case {
    Arg arg;
    int allowOver100;
    int32_t code;
    int32_t value;
  } cases[] = {
      {Str("50%"), 0, 0, 320},    {Str("100%"), 0, 0, 640},   {Str("150%"), 0, 1183, 0},
      {Str("150%"), 1, 0, 960},   {Str("-5%"), 1, 1183, 0},   {Str("abc"), 0, 1183, 0},
      {Str(""), 0, 1183, 0},      {Str("12"), 0, 0, 12},      {Str("12.9"), 0, 0, 12},
      {Str("12abc"), 0, 0, 12},   {Str("50 %"), 0, 0, 50},    {Str("33%"), 0, 0, 211},
      {Num(12.7), 0, 0, 12},      {Num(-12.7), 0, 0, -12},    {Nil(), 0, 0, 0},
      {Table(), 0, 1182, 0},      {Function(), 0, 1182, 0},   {Absent(), 0, 1182, 0},
  };
  for (const Case& c : cases) {
    int32_t got = -1;
    vmEngine.ErrorArgNumber = 0;
    int32_t status = Call(AsSecond(c.arg), [&](VmThread* T) -> VmCommandResult {
      got = CheckNumberOrPercentArg(T, 2, 640, c.allowOver100);
      return 0;
    });
    EXPECT_EQ(status, c.code) << c.arg.kind << " " << c.arg.s;
    if (c.code == 0) {
      EXPECT_EQ(got, c.value) << c.arg.s;
    } else {
      EXPECT_EQ(vmEngine.ErrorArgNumber, 2) << c.arg.s;
    }
  }
}

// ---- Registration -------------------------------------------------------------------

static VmCommandResult ReturnsSeven(VmThread* T) {
  VmPushNumber(T, 7);
  return 1;
}
// Returns both upvalues so the test can see what each registered closure was given.
static VmCommandResult ReturnsUpvalues(VmThread* T) {
  VmPushValue(T, VmUpvalueIndex(1));
  VmPushValue(T, VmUpvalueIndex(2));
  return 2;
}

// Reads one global and pops it, leaving the stack as it was.
static int GlobalType(VmThread* T, const char* name) {
  VmPushString(T, name);
  VmGetTable(T, VM_GLOBALSINDEX);
  int type = VmType(T, -1);
  VmPop(T, 1);
  return type;
}

// With no library name, RegisterLibrary stores each command in the table on top of the stack, here
// the globals, under its lower-cased name only. The table stays on the stack.
TEST_F(Aux, RegisteredCommandsBecomeLowerCaseGlobals) {
  const zvCommandEntry commands[] = {{"DisplayBrush", ReturnsSeven}, {"WAIT", ReturnsSeven}, {nullptr, nullptr}};
  // The target table for RegisterLibrary; it is still at index 1 afterwards.
  VmPushValue(L, VM_GLOBALSINDEX);
  RegisterLibrary(L, nullptr, commands, 0);
  EXPECT_EQ(VmGetTop(L), 1);
  EXPECT_EQ(GlobalType(L, "displaybrush"), VM_TFUNCTION);
  EXPECT_EQ(GlobalType(L, "wait"), VM_TFUNCTION);
  EXPECT_EQ(GlobalType(L, "DisplayBrush"), VM_TNIL);
  VmPushString(L, "displaybrush");
  VmGetTable(L, VM_GLOBALSINDEX);
  ASSERT_EQ(VmCall(L, 0, 1), 0u);
  EXPECT_EQ(VmToNumber(L, -1), 7);
}

TEST_F(Aux, RegisteredCommandsHoldCopiesOfTheUpvalues) {
  const zvCommandEntry commands[] = {{"One", ReturnsUpvalues}, {"Two", ReturnsUpvalues}, {nullptr, nullptr}};
  VmPushValue(L, VM_GLOBALSINDEX);
  // The two upvalues go above the target table, and the count 2 passed to RegisterLibrary names
  // them.
  VmPushNumber(L, 1);
  VmPushString(L, "second");
  RegisterLibrary(L, nullptr, commands, 2);
  EXPECT_EQ(VmGetTop(L), 1);  // the upvalues are popped
  for (const char* name : {"one", "two"}) {
    VmPushString(L, name);
    VmGetTable(L, VM_GLOBALSINDEX);
    // Both closures return 1 and "second", so each holds the same upvalue values.
    ASSERT_EQ(VmCall(L, 0, 2), 0u) << name;
    EXPECT_EQ(VmToNumber(L, -2), 1) << name;
    EXPECT_EQ(StringAt(L, -1), "second") << name;
    VmPop(L, 2);
  }
}

// With a name, RegisterLibrary makes a global table under the lower-cased name and leaves it on
// the stack. A second call with the name in another case finds that same table and adds to it, as
// the pointer comparisons show.
TEST_F(Aux, ALibraryNameMakesOrExtendsAGlobalTable) {
  const zvCommandEntry first[] = {{"Open", ReturnsSeven}, {nullptr, nullptr}};
  const zvCommandEntry second[] = {{"Close", ReturnsSeven}, {nullptr, nullptr}};
  RegisterLibrary(L, "MyLib", first, 0);
  ASSERT_EQ(VmGetTop(L), 1);  // the library table stays
  const void* lib = VmToPointer(L, 1);
  RegisterLibrary(L, "mylib", second, 0);
  // The second registration pushes the same table again, at index 2.
  EXPECT_EQ(VmToPointer(L, 2), lib);
  VmPushString(L, "mylib");
  VmGetTable(L, VM_GLOBALSINDEX);
  EXPECT_EQ(VmToPointer(L, -1), lib);
  for (const char* name : {"open", "close"}) {
    VmPushString(L, name);
    VmGetTable(L, -2);
    EXPECT_EQ(VmType(L, -1), VM_TFUNCTION) << name;
    VmPop(L, 1);
  }
}

// Counts hook calls: registering the one-name list below expects exactly one.
static int hostLowerCalls = 0;
static void HostLowerCase(char* text) {
  hostLowerCalls++;
  for (char* p = text; *p; p++) *p = char(std::tolower(static_cast<unsigned char>(*p)));
}

TEST_F(Aux, NamesAreLowerCasedByTheHostOrByTheLatin1Rule) {
  const zvCommandEntry commands[] = {{"\xC4rger\xD7X", ReturnsSeven}, {nullptr, nullptr}};
  VmPushValue(L, VM_GLOBALSINDEX);
  RegisterLibrary(L, nullptr, commands, 0);
  // Without a host conversion: A-Z and the accented capitals, not the sign.
  EXPECT_EQ(GlobalType(L, "\xE4rger\xD7x"), VM_TFUNCTION);
  hostLowerCalls = 0;
  // From here on, registration lower-cases names through the host hook instead of the built-in
  // rule.
  vmHostHooks.LowerCaseInPlace = HostLowerCase;
  const zvCommandEntry more[] = {{"HostMade", ReturnsSeven}, {nullptr, nullptr}};
  RegisterLibrary(L, nullptr, more, 0);
  EXPECT_EQ(hostLowerCalls, 1);
  EXPECT_EQ(GlobalType(L, "hostmade"), VM_TFUNCTION);
}

// Constants go into the registry's "constants" table under lower-cased names. An entry with null
// text stores its number; otherwise its text is stored. LookupConstant lower-cases the query,
// returns 1 or 0, accepts null out pointers and leaves the stack as it was.
TEST_F(Aux, ConstantsAreRegisteredAndLookedUpByLowerCaseName) {
  const zvConstantEntry constants[] = {
      {"CENTER", nullptr, -1}, {"MYTEXT", "Hello", 0}, {"ZERO", nullptr, 0}, {nullptr, nullptr, 0}};
  RegisterConstants(L, constants);
  EXPECT_EQ(VmGetTop(L), 0);

  // Reads the registry directly to confirm where the constant is stored and that its key is lower
  // case.
  VmPushString(L, "constants");
  VmGetTable(L, VM_REGISTRYINDEX);
  VmPushString(L, "center");
  VmRawGet(L, -2);
  EXPECT_EQ(VmToNumber(L, -1), -1);
  VmSetTop(L, 0);

  const char* text = "untouched";
  double number = 99;
  EXPECT_EQ(LookupConstant(L, "Center", &text, &number), 1);
  // A numeric constant overwrites text with nullptr.
  EXPECT_EQ(text, nullptr);
  EXPECT_EQ(number, -1);
  EXPECT_EQ(LookupConstant(L, "zero", &text, &number), 1);
  EXPECT_EQ(number, 0);
  EXPECT_EQ(LookupConstant(L, "MyText", &text, nullptr), 1);
  EXPECT_STREQ(text, "Hello");
  // An unknown name returns 0.
  EXPECT_EQ(LookupConstant(L, "nothing", &text, &number), 0);
  EXPECT_EQ(LookupConstant(L, "center", nullptr, nullptr), 1);
  EXPECT_EQ(VmGetTop(L), 0);

  // A later library may overwrite a name.
  const zvConstantEntry later[] = {{"Center", "middle", 0}, {nullptr, nullptr, 0}};
  RegisterConstants(L, later);
  EXPECT_EQ(LookupConstant(L, "CENTER", &text, &number), 1);
  EXPECT_STREQ(text, "middle");
}

// When no constants table exists yet, the lookup returns 0 and pushes nothing.
TEST_F(Aux, LookupConstantWithoutTheTable) {
  const char* text = nullptr;
  double number = 0;
  EXPECT_EQ(LookupConstant(L, "center", &text, &number), 0);
  EXPECT_EQ(VmGetTop(L), 0);
}

// ---- Labels ---------------------------------------------------------------------------

TEST_F(Aux, LabelsAreFoundWithoutRegardToCase) {
  // LookupLabel gives -1 for a missing label even before the "labels" registry table exists.
  // DefineLabel stores keys lower-cased, so lookups in any case match.
  EXPECT_EQ(LookupLabel(L, "mylabel"), -1);  // no table yet
  DefineLabel(L, "mylabel", 42);
  DefineLabel(L, "Other", 7);
  EXPECT_EQ(LookupLabel(L, "MYLABEL"), 42);
  EXPECT_EQ(LookupLabel(L, "MyLabel"), 42);
  EXPECT_EQ(LookupLabel(L, "other"), 7);
  EXPECT_EQ(LookupLabel(L, "undefined"), -1);
  EXPECT_EQ(VmGetTop(L), 0);

  // Entries that are not numbers are no labels; numbers are truncated.
  VmPushString(L, "labels");
  // Writes raw entries into the labels table: a string value is not a label, even "12", and a
  // number is truncated, so 12.9 gives 12.
  VmGetTable(L, VM_REGISTRYINDEX);
  VmPushString(L, "text");
  VmPushString(L, "12");
  VmSetTable(L, -3);
  VmPushString(L, "fraction");
  VmPushNumber(L, 12.9);
  VmSetTable(L, -3);
  VmPop(L, 1);
  EXPECT_EQ(LookupLabel(L, "text"), -1);
  EXPECT_EQ(LookupLabel(L, "fraction"), 12);
}

// Each AddLabelRef returns the next index from 0. It stores a table holding the lower-cased name
// and pc at that index of the registry's "labelrefs" table and keeps the count in "n".
TEST_F(Aux, LabelReferencesAreNumberedFromZero) {
  EXPECT_EQ(AddLabelRef(L, "Start", 10), 0);
  EXPECT_EQ(AddLabelRef(L, "LOOP", 20), 1);
  EXPECT_EQ(VmGetTop(L), 0);
  VmPushString(L, "labelrefs");
  VmGetTable(L, VM_REGISTRYINDEX);
  VmPushString(L, "n");
  // Index 1 is the labelrefs table fetched just above.
  VmRawGet(L, 1);
  EXPECT_EQ(VmToNumber(L, -1), 2);
  VmPop(L, 1);
  const char* names[] = {"start", "loop"};
  for (int i = 0; i < 2; i++) {
    VmRawGetInt(L, 1, i);
    ASSERT_EQ(VmType(L, -1), VM_TTABLE);
    VmPushString(L, "name");
    VmRawGet(L, -2);
    EXPECT_EQ(StringAt(L, -1), names[i]);
    VmPushString(L, "pc");
    VmRawGet(L, -3);
    EXPECT_EQ(VmToNumber(L, -1), 10 * (i + 1));
    // Pops the entry table, the name and the pc.
    VmPop(L, 3);
  }
}

// ---- Registry by name -----------------------------------------------------------------

TEST_F(Aux, RegistryEntriesByName) {
  int state = 0;
  // A missing entry reads as a null pointer; SetRegistryPointer then stores &state under the name.
  EXPECT_EQ(GetRegistryUserdata(L, "clargs"), nullptr);
  SetRegistryPointer(L, "clargs", &state);
  EXPECT_EQ(GetRegistryUserdata(L, "clargs"), &state);

  // A missing entry reads as "" rather than null. The same holds after removal.
  EXPECT_STREQ(GetRegistryString(L, "script"), "");
  SetRegistryString(L, "script", ":none:");
  EXPECT_STREQ(GetRegistryString(L, "script"), ":none:");
  SetRegistryString(L, "script", nullptr);  // removes it
  EXPECT_STREQ(GetRegistryString(L, "script"), "");
  EXPECT_EQ(GetRegistryUserdata(L, "script"), nullptr);

  EXPECT_EQ(GetRegistryNumber(L, "beginline"), 0);
  SetRegistryNumber(L, "beginline", 12);
  EXPECT_EQ(GetRegistryNumber(L, "beginline"), 12);
  // A stored number is also readable as its text, but not as a pointer.
  EXPECT_STREQ(GetRegistryString(L, "beginline"), "12");
  EXPECT_EQ(GetRegistryUserdata(L, "beginline"), nullptr);
  // A table is neither text nor number.
  VmPushString(L, "inclevels");
  // A table stored under a name reads as "" and 0 through the by-name getters.
  VmNewTable(L);
  VmSetTable(L, VM_REGISTRYINDEX);
  EXPECT_STREQ(GetRegistryString(L, "inclevels"), "");
  EXPECT_EQ(GetRegistryNumber(L, "inclevels"), 0);
  EXPECT_EQ(VmGetTop(L), 0);
}

// ---- References -----------------------------------------------------------------------

static VmCommandResult DescribesNothing(VmThread*) { return 0; }

// Runs scripts of steps against the registry to check how reference numbers are handed out and
// reused.
class References : public Aux {
 public:
  // One step of a script on the registry: make a reference to a number and
  // expect its number, release one, or expect the number a reference holds.
  struct Step {
    // arg is the value stored for kRef, or the reference number for kRelease and kHeld; want is
    // the expected reference or held value and is ignored for kRelease.
    enum Op { kRef, kRelease, kHeld } op;
    double arg;
    int32_t want;
  };

 protected:
  // After every step the stack must be empty again; i labels failures by step.
  void RunSteps(std::initializer_list<Step> steps) {
    int i = 0;
    for (const Step& s : steps) {
      switch (s.op) {
        case Step::kRef:
          VmPushNumber(L, s.arg);
          // CreateRef consumes the pushed value, as the top check below confirms.
          EXPECT_EQ(CreateRef(L, VM_REGISTRYINDEX), s.want) << "step " << i;
          break;
        case Step::kRelease: ReleaseRef(L, VM_REGISTRYINDEX, int32_t(s.arg)); break;
        case Step::kHeld:
          EXPECT_EQ(Held(int32_t(s.arg)), s.want) << "step " << i;
          break;
      }
      EXPECT_EQ(VmGetTop(L), 0) << "step " << i;
      i++;
    }
  }
  int32_t Ref(double value) {
    VmPushNumber(L, value);
    return CreateRef(L, VM_REGISTRYINDEX);
  }
  // Raw read of an integer slot of the registry, popped before returning.
  double Held(int32_t ref) {
    VmRawGetInt(L, VM_REGISTRYINDEX, ref);
    double v = VmToNumber(L, -1);
    VmPop(L, 1);
    return v;
  }
};

using S = References::Step;

// Numbers start at 3 because slots 0 to 2 are reserved. Freed numbers are reused last-freed-first:
// after releasing 3 and then 5, the next references get 5 and then 3, and only then a new 6.
TEST_F(References, StartAtThreeAndReuseTheLastFreedFirst) {
  RunSteps({{S::kRef, 30, 3}, {S::kRef, 40, 4}, {S::kRef, 50, 5}, {S::kHeld, 4, 40},
            {S::kRelease, 3, 0}, {S::kRef, 31, 3},
            {S::kRelease, 3, 0}, {S::kRelease, 5, 0}, {S::kRef, 51, 5}, {S::kRef, 32, 3}, {S::kRef, 60, 6},
            {S::kHeld, 3, 32}, {S::kHeld, 5, 51}});
}

// Nil gets VM_REF_NIL, is still popped, and uses up no number. Releasing VM_REF_NIL is ignored, so
// the first real reference is still 3.
TEST_F(References, NilHasNoReference) {
  VmPushNil(L);
  EXPECT_EQ(CreateRef(L, VM_REGISTRYINDEX), VM_REF_NIL);
  EXPECT_EQ(VmGetTop(L), 0);
  ReleaseRef(L, VM_REGISTRYINDEX, VM_REF_NIL);
  EXPECT_EQ(Ref(1), 3);
}

TEST_F(References, ReleasingTheReservedSlotsIsIgnored) {
  EXPECT_EQ(Ref(30), 3);
  // 0, 1 and 2 are the reserved slots and -5 is out of range; none of these releases changes
  // anything.
  for (int32_t bad : {0, 1, 2, -5}) ReleaseRef(L, VM_REGISTRYINDEX, bad);
  // The sizes table is still the weak-keyed table that is its own metatable.
  VmRawGetInt(L, VM_REGISTRYINDEX, VM_REF_SIZES);
  ASSERT_EQ(VmType(L, -1), VM_TTABLE);
  ASSERT_EQ(VmGetMetatable(L, -1), 1);
  EXPECT_EQ(VmRawEqual(L, -1, -2), 1);
  VmPushString(L, "__mode");
  VmRawGet(L, -2);
  EXPECT_EQ(StringAt(L, -1), "k");
  VmSetTop(L, 0);
  EXPECT_EQ(Ref(40), 4);
  EXPECT_EQ(Ref(50), 5);
  EXPECT_EQ(Held(3), 30);
}

// Releasing 3 twice puts it on the free list once, and 9 never enters it: after 3 comes back,
// numbering continues at 5, 6 and 7 with 4 still holding 40.
TEST_F(References, ReleasingTwiceOrANeverGivenReferenceIsIgnored) {
  RunSteps({{S::kRef, 30, 3}, {S::kRef, 40, 4},
            {S::kRelease, 3, 0}, {S::kRelease, 3, 0}, {S::kRelease, 9, 0},  // 9 was never given out
            {S::kRef, 31, 3}, {S::kRef, 50, 5}, {S::kRef, 60, 6}, {S::kRef, 70, 7},
            {S::kHeld, 3, 31}, {S::kHeld, 4, 40}});
}

TEST_F(References, ReleasingAHeldTableOrFunctionTwiceIsIgnoredToo) {
  // The first release leaves nil in the slot (the free list was empty), the
  // second the number of the slot freed before.
  VmNewTable(L);
  EXPECT_EQ(CreateRef(L, VM_REGISTRYINDEX), 3);
  VmPushNativeClosure(L, DescribesNothing, 0);
  EXPECT_EQ(CreateRef(L, VM_REGISTRYINDEX), 4);
  // Only the first release of each number counts, so the free list holds 4 and then 3. The
  // following references therefore get 4, then 3, then a new 5.
  for (int32_t ref : {3, 3, 4, 4, 3}) ReleaseRef(L, VM_REGISTRYINDEX, ref);
  EXPECT_EQ(Ref(40), 4);
  EXPECT_EQ(Ref(30), 3);
  EXPECT_EQ(Ref(50), 5);
  EXPECT_EQ(Held(3), 30);
  EXPECT_EQ(Held(4), 40);
  EXPECT_EQ(VmGetTop(L), 0);
}

// A table with a numeric "n" counts its references there: n = 5 gives reference 6 and n becomes 6.
// A table without one is counted in the sizes table from 3. A negative index (-2) names the same
// table as its absolute index 2.
TEST_F(References, AnyTableWithItsOwnCount) {
  // A table with a numeric "n" keeps its count there.
  VmNewTable(L);
  VmPushString(L, "n");
  VmPushNumber(L, 5);
  VmRawSet(L, 1);
  VmPushString(L, "value");
  EXPECT_EQ(CreateRef(L, 1), 6);
  VmPushString(L, "n");
  VmRawGet(L, 1);
  EXPECT_EQ(VmToNumber(L, -1), 6);
  VmPop(L, 1);
  // A table without one is counted in the sizes table, from 3.
  VmNewTable(L);
  VmPushString(L, "a");
  EXPECT_EQ(CreateRef(L, -2), 3);
  VmPushString(L, "b");
  EXPECT_EQ(CreateRef(L, 2), 4);
  VmRawGetInt(L, 2, 3);
  EXPECT_EQ(StringAt(L, -1), "a");
  // The two tables and the read "a" remain; each CreateRef popped its value.
  EXPECT_EQ(VmGetTop(L), 3);
}

// ---- Metatable fields -------------------------------------------------------------------

static VmCommandResult DescribesItsArgument(VmThread* T) {
  // Reports the type number of its first argument, which the metamethod test receives as the table
  // itself.
  VmPushFString(T, "type %d", VmType(T, 1));
  return 1;
}

// GetMetaField pushes the field and returns 1 only when the value has a metatable holding it;
// otherwise it returns 0 and pushes nothing. CallMetaField calls the field with the value as
// argument, leaves one result and returns 1, or returns 0 without pushing.
TEST_F(Aux, MetaFieldsOfAValuesOwnMetatable) {
  VmNewTable(L);
  EXPECT_EQ(GetMetaField(L, 1, "__describe"), 0);  // no metatable
  EXPECT_EQ(VmGetTop(L), 1);
  VmNewTable(L);
  VmPushString(L, "__describe");
  VmPushNativeClosure(L, DescribesItsArgument, 0);
  VmRawSet(L, -3);
  // Pops the new metatable and attaches it to the table at index 1.
  VmSetMetatable(L, 1);
  EXPECT_EQ(GetMetaField(L, 1, "__other"), 0);
  EXPECT_EQ(VmGetTop(L), 1);
  ASSERT_EQ(GetMetaField(L, 1, "__describe"), 1);
  EXPECT_EQ(VmType(L, -1), VM_TFUNCTION);
  VmPop(L, 1);
  // After the pop, -1 is the table at index 1 again.
  ASSERT_EQ(CallMetaField(L, -1, "__describe"), 1);
  EXPECT_EQ(VmGetTop(L), 2);
  EXPECT_EQ(StringAt(L, -1), "type 5");
  EXPECT_EQ(CallMetaField(L, 1, "__other"), 0);
  EXPECT_EQ(VmGetTop(L), 2);
  VmPushNumber(L, 1);
  // A number has no metatable here, so there is nothing to call and 0 is returned.
  EXPECT_EQ(CallMetaField(L, -1, "__describe"), 0);
}
