/*
 * Tests of the VM's C API, run through the ApiMachine fixture, whose main thread is `L`. Each case
 * works on `L` directly or passes a block to `Run`. `Run`'s result is checked against 0, or
 * against the nonzero status the block is expected to end with. `Call` pushes arguments with its
 * first block, then runs its second block as a command that sees those values as its arguments.
 * The cases go through the stack, pseudo-indices, conversions, pushing, tables and metatables,
 * calls and errors, the collector, and extra threads.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "tests/vm/support/api_machine.h"
#include "vm/api.h"
#include "vm/error.h"
#include "vm/table.h"

// An empty subclass, so that TEST_F gives each case ApiMachine's `L`, `Run`, `Call` and
// `StringAt`.
class Api : public ApiMachine {};

// ---- Stack --------------------------------------------------------------------

TEST_F(Api, SetTopPopsFillsAndEmpties) {
  // A negative SetTop counts from the top, as other indices do. With 4 values, -1 would keep all
  // four, so -2 keeps 3. A positive index above the top pads with nils, and a negative one past
  // the bottom empties the stack rather than failing.
  ASSERT_EQ(Run([](VmThread* T) {
              for (int i = 1; i <= 4; i++) VmPushNumber(T, i);
              VmSetTop(T, -2);  // pops one
              EXPECT_EQ(VmGetTop(T), 3);
              EXPECT_EQ(VmToNumber(T, -1), 3);
              VmSetTop(T, 6);  // two new nils
              EXPECT_EQ(VmGetTop(T), 6);
              EXPECT_EQ(VmType(T, 5), VM_TNIL);
              EXPECT_EQ(VmType(T, 6), VM_TNIL);
              VmSetTop(T, -100);  // more than there are: empties
              EXPECT_EQ(VmGetTop(T), 0);
              VmPushNumber(T, 1);
              VmSetTop(T, 0);
              EXPECT_EQ(VmGetTop(T), 0);
            }),
            0);
}

TEST_F(Api, PushValueRemoveInsertReplace) {
  ASSERT_EQ(Run([](VmThread* T) {
              for (int i = 1; i <= 4; i++) VmPushNumber(T, i);  // 1 2 3 4
              VmPushValue(T, 2);                                // 1 2 3 4 2
              VmRemove(T, 1);                                   // 2 3 4 2
              // Insert moves the top value (the copied 2) down to index 2 and shifts the 3 and the
              // 4 up by one.
              VmInsert(T, 2);                                   // 2 2 3 4
              VmPushNumber(T, 9);
              // Replace pops the 9 and writes it at -2, counted before that pop, which is where
              // the 4 was.
              VmReplace(T, -2);  // 2 2 3 9
              double want[] = {2, 2, 3, 9};
              ASSERT_EQ(VmGetTop(T), 4);
              for (int i = 0; i < 4; i++) EXPECT_EQ(VmToNumber(T, i + 1), want[i]) << i;
            }),
            0);
}

// Index 5 lies above the two arguments, and -3 lies below the bottom. Such indices are "no value":
// every reader gives 0, null or false without raising, and pushing one pushes nil.
TEST_F(Api, ArgumentsOfACommandAndIndicesWithoutValue) {
  int32_t status = Call(
      [](VmThread* T) {
        VmPushNumber(T, 7);
        VmPushString(T, "x");
      },
      [](VmThread* T) -> VmCommandResult {
        EXPECT_EQ(VmGetTop(T), 2);
        EXPECT_EQ(VmType(T, 1), VM_TNUMBER);
        EXPECT_EQ(VmType(T, -1), VM_TSTRING);
        EXPECT_EQ(VmType(T, 5), VM_TNONE);
        EXPECT_EQ(VmType(T, -3), VM_TNONE);
        EXPECT_EQ(VmToNumber(T, 5), 0);
        EXPECT_EQ(VmToString(T, 5), nullptr);
        EXPECT_EQ(VmStrLen(T, 5), 0u);
        EXPECT_EQ(VmToBoolean(T, 5), 0);
        EXPECT_EQ(VmIsNumber(T, 5), 0);
        EXPECT_EQ(VmToPointer(T, 5), nullptr);
        EXPECT_STREQ(VmTypeName(VmType(T, 5)), "no value");
        VmPushValue(T, 5);  // reads as nil
        EXPECT_EQ(VmType(T, -1), VM_TNIL);
        return 0;
      });
  EXPECT_EQ(status, 0);
}

TEST_F(Api, CheckStackRefusesFramesAbove2048Values) {
  ASSERT_EQ(Run([](VmThread* T) {
              VmPushNumber(T, 1);
              // With one value already in the frame, 2048 more would go past the 2048-value frame.
              // 2047 more fills it exactly, to top 2048, and after that even one more is refused.
              EXPECT_EQ(VmCheckStack(T, 2048), 0);
              ASSERT_EQ(VmCheckStack(T, 2047), 1);
              for (int i = 0; i < 2047; i++) VmPushNumber(T, i);
              EXPECT_EQ(VmGetTop(T), 2048);
              // The loop pushed 0 through 2046, so the top holds 2046.
              EXPECT_EQ(VmToNumber(T, -1), 2046);
              EXPECT_EQ(VmCheckStack(T, 1), 0);
            }),
            0);
}

// Plain pushes and SetTop are expected to go past the 2048 values that CheckStack allows, keeping
// the old values, while SetTop fills the new slots with nil.
TEST_F(Api, PushesBeyondTheGuaranteedRoomGrowTheStack) {
  ASSERT_EQ(Run([](VmThread* T) {
              for (int i = 0; i < 5000; i++) VmPushNumber(T, i);
              EXPECT_EQ(VmGetTop(T), 5000);
              EXPECT_EQ(VmToNumber(T, 1), 0);
              EXPECT_EQ(VmToNumber(T, 5000), 4999);
              VmSetTop(T, 9000);
              EXPECT_EQ(VmType(T, 9000), VM_TNIL);
            }),
            0);
}

// ---- Pseudo-indices ---------------------------------------------------------------

static VmCommandResult ReadUpvalues(VmThread* T) {
  // With two upvalues, index 3 reads as none, so its type code is returned as a number. The first
  // value pushed is a copy taken before the increment below. The caller therefore sees the count
  // as it was when the call began.
  VmPushValue(T, VmUpvalueIndex(1));
  VmPushValue(T, VmUpvalueIndex(2));
  VmPushNumber(T, VmType(T, VmUpvalueIndex(3)));
  // Count the calls in upvalue 1.
  VmPushNumber(T, VmToNumber(T, VmUpvalueIndex(1)) + 1);
  VmReplace(T, VmUpvalueIndex(1));
  // The three values pushed above are the results.
  return 3;
}

// The registry and the globals are two distinct tables, reached through pseudo-indices from
// outside any closure.
TEST_F(Api, RegistryGlobalsAndUpvaluesOfTheRunningNativeClosure) {
  EXPECT_EQ(VmType(L, VM_REGISTRYINDEX), VM_TTABLE);
  EXPECT_EQ(VmType(L, VM_GLOBALSINDEX), VM_TTABLE);
  EXPECT_NE(VmToPointer(L, VM_REGISTRYINDEX), VmToPointer(L, VM_GLOBALSINDEX));
  // Frame 0 runs no closure: no upvalues.
  EXPECT_EQ(VmType(L, VmUpvalueIndex(1)), VM_TNONE);

  VmPushNumber(L, 10);
  VmPushString(L, "up");
  VmPushNativeClosure(L, ReadUpvalues, 2);
  ASSERT_EQ(VmGetTop(L), 1);
  // Each call returns upvalue 1 before its increment: 10 on the first call and 11 on the second.
  // After both calls, upvalue 1 holds 12.
  for (int call = 0; call < 2; call++) {
    VmPushValue(L, 1);
    ASSERT_EQ(VmCall(L, 0, 3), 0u);
    EXPECT_EQ(VmToNumber(L, -3), 10 + call);
    EXPECT_EQ(StringAt(L, -2), "up");
    EXPECT_EQ(VmToNumber(L, -1), VM_TNONE);
    VmPop(L, 3);
  }
  // GetUpvalue pushes the upvalue and returns its name, which is empty for a native closure's
  // upvalues.
  const char* name = VmGetUpvalue(L, 1, 1);
  ASSERT_NE(name, nullptr);
  EXPECT_STREQ(name, "");
  EXPECT_EQ(VmToNumber(L, -1), 12);
  VmPop(L, 1);
  // Out of range, this returns null and pushes nothing. The top of 1 checked after SetUpvalue
  // shows both that and that SetUpvalue popped the 5.
  EXPECT_EQ(VmGetUpvalue(L, 1, 3), nullptr);
  VmPushNumber(L, 5);
  EXPECT_STREQ(VmSetUpvalue(L, 1, 1), "");
  EXPECT_EQ(VmGetTop(L), 1);
  VmGetUpvalue(L, 1, 1);
  EXPECT_EQ(VmToNumber(L, -1), 5);
}

// Replacing the globals with a non-table leaves them as they were but still pops the value.
// Replacing them with a table puts that table in their place.
TEST_F(Api, ReplaceKeepsTheRegistryAndGlobalsTables) {
  const void* globals = VmToPointer(L, VM_GLOBALSINDEX);
  VmPushNumber(L, 1);
  VmReplace(L, VM_GLOBALSINDEX);
  EXPECT_EQ(VmToPointer(L, VM_GLOBALSINDEX), globals);
  EXPECT_EQ(VmGetTop(L), 0);
  VmNewTable(L);
  const void* fresh = VmToPointer(L, -1);
  VmReplace(L, VM_GLOBALSINDEX);
  EXPECT_EQ(VmToPointer(L, VM_GLOBALSINDEX), fresh);
}

// ---- Conversions --------------------------------------------------------------

TEST_F(Api, ToStringConvertsNumbersAndNilInPlace) {
  // ToString converts numbers and nil in the slot itself, so the slot's type becomes string, and
  // nil becomes the empty string. A table yields null and length 0 and keeps its type.
  int32_t status = Call(
      [](VmThread* T) {
        VmPushNumber(T, 3);
        VmPushNil(T);
        VmPushNumber(T, 1e20);
        VmNewTable(T);
      },
      [](VmThread* T) -> VmCommandResult {
        EXPECT_STREQ(VmToString(T, 1), "3");
        EXPECT_EQ(VmType(T, 1), VM_TSTRING);
        EXPECT_STREQ(VmToString(T, 2), "");
        EXPECT_EQ(VmType(T, 2), VM_TSTRING);
        EXPECT_EQ(VmStrLen(T, 3), 5u);  // "1e+20"
        EXPECT_EQ(VmType(T, 3), VM_TSTRING);
        EXPECT_EQ(VmToString(T, 4), nullptr);
        EXPECT_EQ(VmType(T, 4), VM_TTABLE);
        EXPECT_EQ(VmStrLen(T, 4), 0u);
        return 0;
      });
  EXPECT_EQ(status, 0);
}

// The answers IsNumber, ToNumber, ToBoolean and IsString should give for the one value that `push`
// leaves on the stack.
struct ConversionCase {
  const char* what;
  std::function<void(VmThread*)> push;
  int isNumber;
  double number;
  int boolean;
  int isString;
};

TEST_F(Api, NumberAndBooleanConversions) {
  // Nil counts as the number 0 and as false. Numbers also count as strings. Numeric text with
  // surrounding spaces or a `$` hex prefix converts, but empty text and trailing junk do not. Only
  // nil and false are false, so 0, "" and the other values are true. A boolean pushed as 7 reads
  // back as true (1).
  const ConversionCase cases[] = {
      {"nil", [](VmThread* T) { VmPushNil(T); }, 1, 0, 0, 0},
      {"zero", [](VmThread* T) { VmPushNumber(T, 0); }, 1, 0, 1, 1},
      {"number", [](VmThread* T) { VmPushNumber(T, -2.5); }, 1, -2.5, 1, 1},
      {"numeric text", [](VmThread* T) { VmPushString(T, " 12 "); }, 1, 12, 1, 1},
      {"hex text", [](VmThread* T) { VmPushString(T, "$FF"); }, 1, 255, 1, 1},
      {"empty text", [](VmThread* T) { VmPushString(T, ""); }, 0, 0, 1, 1},
      {"other text", [](VmThread* T) { VmPushString(T, "12abc"); }, 0, 0, 1, 1},
      {"false", [](VmThread* T) { VmPushBoolean(T, 0); }, 0, 0, 0, 0},
      {"true", [](VmThread* T) { VmPushBoolean(T, 7); }, 0, 0, 1, 0},
      {"table", [](VmThread* T) { VmNewTable(T); }, 0, 0, 1, 0},
      {"light userdata", [](VmThread* T) { VmPushLightUserdata(T, nullptr); }, 0, 0, 1, 0},
  };
  for (const ConversionCase& c : cases) {
    c.push(L);
    EXPECT_EQ(VmIsNumber(L, -1), c.isNumber) << c.what;
    EXPECT_EQ(VmToNumber(L, -1), c.number) << c.what;
    EXPECT_EQ(VmToBoolean(L, -1), c.boolean) << c.what;
    EXPECT_EQ(VmIsString(L, -1), c.isString) << c.what;
    VmPop(L, 1);
  }
}

TEST_F(Api, EqualityAndOrderOnIndices) {
  VmPushNil(L);
  VmPushNumber(L, 0);
  VmPushString(L, "");
  VmPushNumber(L, 5);
  EXPECT_EQ(VmEqual(L, 1, 2), 1);  // nil equals 0
  EXPECT_EQ(VmEqual(L, 1, 3), 1);  // and ""
  // Raw equality applies no conversion, so nil and 0 differ, while 5 and index -1, which is the
  // same slot, are equal.
  EXPECT_EQ(VmRawEqual(L, 1, 2), 0);
  EXPECT_EQ(VmRawEqual(L, 4, -1), 1);
  EXPECT_EQ(VmLessThanAt(L, 1, 4), 1);  // nil < 5
  EXPECT_EQ(VmLessThanAt(L, 4, 1), 0);
  EXPECT_EQ(VmEqual(L, 1, 9), 0);
  // Index 9 lies above the top. Comparisons involving it give 0 instead of raising.
  EXPECT_EQ(VmRawEqual(L, 9, 9), 0);
  EXPECT_EQ(VmLessThanAt(L, 9, 1), 0);
  // 0 against "" compares a number with a string.
  EXPECT_EQ(Run([](VmThread* T) {
              VmPushNumber(T, 0);
              VmPushString(T, "");
              VmEqual(T, 1, 2);
            }),
            1129);
}

// A table's pointer is the same from both copies. Light userdata gives back the address it was
// pushed with. A full userdata gives its block's address from both ToUserdata and ToPointer, and
// both kinds count as userdata. A table gives null for ToUserdata and ToThread.
TEST_F(Api, PointersAndUserdata) {
  VmNewTable(L);
  VmPushValue(L, 1);
  EXPECT_NE(VmToPointer(L, 1), nullptr);
  EXPECT_EQ(VmToPointer(L, 1), VmToPointer(L, 2));
  int cell = 0;
  VmPushLightUserdata(L, &cell);
  EXPECT_EQ(VmToUserdata(L, -1), &cell);
  EXPECT_EQ(VmToPointer(L, -1), &cell);
  EXPECT_EQ(VmType(L, -1), VM_TLIGHTUSERDATA);
  // A new 24-byte userdata block, left on top of the stack.
  void* data = VmNewUserdata(L, 24);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(VmType(L, -1), VM_TUSERDATA);
  EXPECT_EQ(VmToUserdata(L, -1), data);
  EXPECT_EQ(VmToPointer(L, -1), data);
  EXPECT_EQ(VmIsUserdata(L, -1), 1);
  EXPECT_EQ(VmIsUserdata(L, -2), 1);
  EXPECT_EQ(VmIsUserdata(L, 1), 0);
  EXPECT_EQ(VmGetMetatable(L, -1), 0);  // only the default metatable
  EXPECT_EQ(VmToUserdata(L, 1), nullptr);
  EXPECT_EQ(VmToThread(L, 1), nullptr);
}

// ---- Pushing ------------------------------------------------------------------

TEST_F(Api, PushedStringsKeepTheirBytes) {
  // The length form keeps the embedded zero byte, so all 3 bytes come back.
  VmPushStringLen(L, "a\0b", 3);
  EXPECT_EQ(StringAt(L, -1), std::string("a\0b", 3));
  // A null string pushes nil.
  VmPushString(L, nullptr);
  EXPECT_EQ(VmType(L, -1), VM_TNIL);
  VmPushStringNoCollect(L, "key");
  EXPECT_EQ(StringAt(L, -1), "key");
  // Interned: the same bytes are the same string.
  VmPushString(L, "key");
  EXPECT_EQ(VmRawEqual(L, -1, -2), 1);
}

TEST_F(Api, FormattedStrings) {
  // %s, %d, %f, %% and %c are expanded, with 1.5 printed as "1.5". The unknown %q is copied as it
  // stands. Each result stays pushed as a new value, so the top is 1.
  const char* s = VmPushFString(L, "%s=%d %f%% [%c] %q", "x", -5, 1.5, 'z');
  EXPECT_STREQ(s, "x=-5 1.5% [z] %q");
  EXPECT_EQ(VmGetTop(L), 1);
  EXPECT_STREQ(VmPushFString(L, "plain"), "plain");
  EXPECT_STREQ(VmPushFString(L, "end%"), "end%");
  EXPECT_STREQ(VmPushFString(L, "%s", static_cast<const char*>(nullptr)), "(null)");
  EXPECT_STREQ(VmPushFString(L, "%f", 1e20), "1e+20");
}

// Concat of 0 values pushes "", and of 1 value leaves that value as it is. Over several values,
// nil adds nothing and numbers are turned into text, so 1, nil, "a", 0.1 gives "1a0.1". A table in
// the run ends the block with status 1130.
TEST_F(Api, ConcatOfNoneOneAndMany) {
  VmConcat(L, 0);
  EXPECT_EQ(VmGetTop(L), 1);
  EXPECT_EQ(StringAt(L, -1), "");
  VmPushNumber(L, 4);
  VmConcat(L, 1);  // leaves the value as it is
  EXPECT_EQ(VmType(L, -1), VM_TNUMBER);
  VmSetTop(L, 0);
  VmPushNumber(L, 1);
  VmPushNil(L);
  VmPushString(L, "a");
  VmPushNumber(L, 0.1);
  VmConcat(L, 4);
  EXPECT_EQ(VmGetTop(L), 1);
  EXPECT_EQ(StringAt(L, 1), "1a0.1");
  EXPECT_EQ(Run([](VmThread* T) {
              VmPushString(T, "a");
              VmNewTable(T);
              VmConcat(T, 2);
            }),
            1130);
}

// Of the three numbers, the top two become upvalues 1 and 2, so upvalue 2 is the 3. The 1 below
// them stays on the stack, and the closure takes their place at index 2.
TEST_F(Api, NativeClosureTakesTheTopValuesAsUpvalues) {
  VmPushNumber(L, 1);
  VmPushNumber(L, 2);
  VmPushNumber(L, 3);
  VmPushNativeClosure(L, ReadUpvalues, 2);
  EXPECT_EQ(VmGetTop(L), 2);
  EXPECT_EQ(VmToNumber(L, 1), 1);
  EXPECT_EQ(VmIsNativeFunction(L, 2), 1);
  EXPECT_EQ(VmToNativeFunction(L, 2), &ReadUpvalues);
  EXPECT_EQ(VmToNativeFunction(L, 1), nullptr);
  VmGetUpvalue(L, 2, 2);
  EXPECT_EQ(VmToNumber(L, -1), 3);
}

// 255 upvalues are accepted and 256 end the block with status 1066. Upvalue 255 holds the last
// value pushed, 254, since the loop pushed 0 through 254.
TEST_F(Api, AClosureHoldsAt255Upvalues) {
  EXPECT_EQ(Run([](VmThread* T) {
              for (int i = 0; i < 256; i++) VmPushNumber(T, i);
              VmPushNativeClosure(T, ReadUpvalues, 256);
            }),
            1066);
  EXPECT_EQ(Run([](VmThread* T) {
              for (int i = 0; i < 255; i++) VmPushNumber(T, i);
              VmPushNativeClosure(T, ReadUpvalues, 255);
              EXPECT_EQ(VmGetTop(T), 1);
              EXPECT_STREQ(VmGetUpvalue(T, 1, 255), "");
              EXPECT_EQ(VmToNumber(T, -1), 254);
            }),
            0);
}

// ---- Tables ---------------------------------------------------------------------

static VmCommandResult IndexReturnsKeyTwice(VmThread* T) {
  // The __index handler gets the table and the key, and its one result is the key joined to
  // itself, so "ab" becomes "abab".
  VmPushValue(T, 2);
  VmPushValue(T, 2);
  VmConcat(T, 2);
  return 1;
}

static VmCommandResult NewIndexStoresDoubled(VmThread* T) {
  // The __newindex handler gets the table, the key and the value. It stores the value doubled (4
  // becomes 8) with a raw set, so that storing does not call the handler again.
  VmPushValue(T, 2);
  VmPushNumber(T, VmToNumber(T, 3) * 2);
  VmRawSet(T, 1);
  return 0;
}

// Gets and sets go through the metatable's handlers, while raw gets and sets bypass them.
TEST_F(Api, GetAndSetFollowMetamethodsRawOnesDoNot) {
  VmNewTable(L);  // 1: t
  VmNewTable(L);  // 2: its metatable
  VmPushString(L, "__index");
  VmPushNativeClosure(L, IndexReturnsKeyTwice, 0);
  VmRawSet(L, 2);
  VmPushString(L, "__newindex");
  VmPushNativeClosure(L, NewIndexStoresDoubled, 0);
  VmRawSet(L, 2);
  VmPushValue(L, 2);
  // SetMetatable pops the copy of the metatable. The top of 2 checked later shows that only `t`
  // and its metatable remain.
  ASSERT_EQ(VmSetMetatable(L, 1), 1);

  VmPushString(L, "ab");
  VmGetTable(L, 1);
  EXPECT_EQ(StringAt(L, -1), "abab");
  VmPushString(L, "ab");
  // The handler's result was never stored, so the raw read finds nil.
  VmRawGet(L, 1);
  EXPECT_EQ(VmType(L, -1), VM_TNIL);
  VmPop(L, 2);

  VmPushString(L, "n");
  VmPushNumber(L, 4);
  VmSetTable(L, 1);
  VmPushString(L, "m");
  VmPushNumber(L, 4);
  VmRawSet(L, 1);
  // SetTable and RawSet each popped their key and value.
  EXPECT_EQ(VmGetTop(L), 2);
  VmPushString(L, "n");
  VmRawGet(L, 1);
  EXPECT_EQ(VmToNumber(L, -1), 8);
  VmPushString(L, "m");
  VmRawGet(L, 1);
  EXPECT_EQ(VmToNumber(L, -1), 4);
}

TEST_F(Api, RawAccessByIntegerAndTheNilAndNaNKeys) {
  VmNewTable(L);
  VmPushString(L, "five");
  // RawSetInt pops the value on top and stores it under integer key 5 of the table at index 1.
  VmRawSetInt(L, 1, 5);
  VmRawGetInt(L, 1, 5);
  EXPECT_EQ(StringAt(L, -1), "five");
  VmPop(L, 1);
  VmPushNil(L);
  VmPushNumber(L, 7);
  VmRawSet(L, 1);  // t[nil] is t[0]
  VmRawGetInt(L, 1, 0);
  EXPECT_EQ(VmToNumber(L, -1), 7);
  VmPop(L, 1);
  // A NaN key ends the block with status 1207.
  EXPECT_EQ(Run([](VmThread* T) {
              VmNewTable(T);
              VmPushNumber(T, NAN);
              VmPushNumber(T, 1);
              VmRawSet(T, 1);
            }),
            1207);
  // RawGet and GetTable on a number, not a table, both end the block with status 1131.
  EXPECT_EQ(Run([](VmThread* T) {
              VmPushNumber(T, 1);
              VmPushNumber(T, 2);
              VmRawGet(T, 1);  // not a table
            }),
            1131);
  EXPECT_EQ(Run([](VmThread* T) {
              VmPushNumber(T, 1);
              VmPushString(T, "k");
              VmGetTable(T, 1);
            }),
            1131);
}

TEST_F(Api, EndlessIndexChainsStopAfter100Steps) {
  // t's metatable sends every missing field back to t itself.
  auto loop = [](VmThread* T) {
    VmNewTable(T);
    VmNewTable(T);
    VmPushString(T, "__index");
    VmPushValue(T, 1);
    VmRawSet(T, 2);
    VmPushString(T, "__newindex");
    VmPushValue(T, 1);
    VmRawSet(T, 2);
    VmSetMetatable(T, 1);
  };
  // The read and the write end with the same status, but ErrorArgText tells them apart: "#1" for
  // the read and "#2" for the write.
  EXPECT_EQ(Run([&](VmThread* T) {
              loop(T);
              VmPushString(T, "missing");
              VmGetTable(T, 1);
            }),
            1133);
  EXPECT_STREQ(vmEngine.ErrorArgText, "#1");
  EXPECT_EQ(Run([&](VmThread* T) {
              loop(T);
              VmPushString(T, "missing");
              VmPushNumber(T, 1);
              VmSetTable(T, 1);
            }),
            1133);
  EXPECT_STREQ(vmEngine.ErrorArgText, "#2");
}

TEST_F(Api, MetatablesOfTablesAndOtherValues) {
  VmNewTable(L);
  EXPECT_EQ(VmGetMetatable(L, 1), 0);
  VmNewTable(L);
  const void* mt = VmToPointer(L, -1);
  EXPECT_EQ(VmSetMetatable(L, 1), 1);
  ASSERT_EQ(VmGetMetatable(L, 1), 1);
  EXPECT_EQ(VmToPointer(L, -1), mt);
  VmPop(L, 1);
  VmPushNil(L);
  // A nil metatable puts the table back to the default, so GetMetatable reports 0 again.
  EXPECT_EQ(VmSetMetatable(L, 1), 1);  // back to the default
  EXPECT_EQ(VmGetMetatable(L, 1), 0);
  VmPushNumber(L, 3);
  VmNewTable(L);
  // A number takes no metatable: the call returns 0 yet still pops the table. GetMetatable on the
  // number pushes nothing, so the top stays at 2.
  EXPECT_EQ(VmSetMetatable(L, 2), 0);
  EXPECT_EQ(VmGetTop(L), 2);
  EXPECT_EQ(VmGetMetatable(L, 2), 0);
  EXPECT_EQ(VmGetTop(L), 2);
}

TEST_F(Api, NextVisitsEveryKeyOnce) {
  VmNewTable(L);
  for (int i = 0; i < 10; i++) {
    VmPushNumber(L, i * 10);
    VmRawSetInt(L, 1, i);
  }
  VmPushString(L, "name");
  VmPushString(L, "value");
  VmRawSet(L, 1);
  int count = 0;
  double sum = 0;
  VmPushNil(L);
  // Each step replaces the key with the next key and pushes its value. The loop pops only the
  // value, keeping the key for the next step. At the end, Next pops the last key, leaving just the
  // table at top 1.
  while (VmNext(L, 1)) {
    count++;
    if (VmType(L, -1) == VM_TNUMBER) sum += VmToNumber(L, -1);
    VmPop(L, 1);
  }
  // 10 integer keys plus "name" gives 11 keys. The numbers sum to 0+10+…+90 = 450, and "value" is
  // skipped as text.
  EXPECT_EQ(count, 11);
  EXPECT_EQ(sum, 450);
  EXPECT_EQ(VmGetTop(L), 1);
  // Resuming from a key the table does not hold ends the block with status 1205.
  EXPECT_EQ(Run([](VmThread* T) {
              VmNewTable(T);
              VmPushString(T, "absent");
              VmNext(T, 1);
            }),
            1205);
}

// A native closure reports the thread's globals. Setting its globals is refused, and the table is
// left on the stack.
TEST_F(Api, GlobalsOfClosures) {
  VmPushNativeClosure(L, ReadUpvalues, 0);
  VmGetGlobalsOf(L, 1);  // a native closure: the thread's globals
  EXPECT_EQ(VmToPointer(L, -1), VmToPointer(L, VM_GLOBALSINDEX));
  VmNewTable(L);
  EXPECT_EQ(VmSetGlobalsOf(L, 1), 0);  // only script closures have their own
  EXPECT_EQ(VmGetTop(L), 2);
}

// ---- Calls ------------------------------------------------------------------------

static VmCommandResult FailsWith1173(VmThread*) { return 1173; }
// The GetTable on a number raises, so the command stops there. Its callers see status 1131 instead
// of the 0 returned below.
static VmCommandResult RaisesFromInside(VmThread* T) {
  VmPushNumber(T, 1);
  VmPushNumber(T, 2);
  VmPushString(T, "k");
  VmGetTable(T, 1);  // 1131
  return 0;
}

// A command that returns a nonzero code gives that code as VmCall's result without raising it. The
// two wanted results are filled in as nil.
TEST_F(Api, CallReturnsACommandsCodeWithoutRaisingIt) {
  VmPushNativeClosure(L, FailsWith1173, 0);
  EXPECT_EQ(VmCall(L, 0, 2), 1173u);
  EXPECT_EQ(VmGetTop(L), 2);  // the wanted results, as nil
  EXPECT_EQ(VmType(L, 1), VM_TNIL);
}

// Stores the argument count times 100 plus the type of argument 1 into the int that argument
// points to. It runs under VmCPCall, whose pointer arrives as a light userdata.
static VmCommandResult StoresItsArgument(VmThread* T) {
  *static_cast<int*>(VmToUserdata(T, 1)) = VmGetTop(T) * 100 + VmType(T, 1);
  return 0;
}

// The number pushed beforehand is not among the command's arguments: inside, the top is 1. After
// success, a raised error and a returned code alike, the caller's stack is back at its one value.
TEST_F(Api, ProtectedCallOfABareNativeFunction) {
  int seen = 0;
  VmPushNumber(L, 1);
  EXPECT_EQ(VmCPCall(L, StoresItsArgument, &seen), 0);
  EXPECT_EQ(seen, 100 + VM_TLIGHTUSERDATA);
  EXPECT_EQ(VmGetTop(L), 1);
  EXPECT_EQ(VmCPCall(L, RaisesFromInside, nullptr), 1131);
  EXPECT_EQ(VmGetTop(L), 1);
  EXPECT_EQ(VmCPCall(L, FailsWith1173, nullptr), 1173);
  EXPECT_EQ(VmGetTop(L), 1);
}

// Only installed and compared in these tests; it is never actually called.
static int panicCalls = 0;
static int CountPanic(VmThread*) { return ++panicCalls; }

TEST_F(Api, AtPanicReplacesTheHook) {
  // AtPanic returns the hook it replaces. Putting the old hook back returns CountPanic, which
  // leaves the fixture's hook as it was.
  VmPanicHook old = VmAtPanic(L, CountPanic);
  EXPECT_NE(old, nullptr);
  EXPECT_EQ(VmAtPanic(L, old), &CountPanic);
}

static int SayPanic(VmThread*) {
  std::fputs("panic\n", stderr);
  return 0;
}

// An error raised outside every protected call runs the panic hook and
// ends the program with status 20.
TEST_F(Api, AnErrorOutsideEveryProtectedCallEndsTheProgramWith20) {
  // EXPECT_EXIT runs the raise in a child process. Its stderr must be exactly the hook's
  // "panic\n".
  VmAtPanic(L, SayPanic);
  EXPECT_EXIT(VmRaiseError(L, 1000), ::testing::ExitedWithCode(20), "^panic\n$");
}

// Moving from a thread to itself leaves the value where it was.
TEST_F(Api, XMoveWithinOneThreadChangesNothing) {
  VmPushNumber(L, 1);
  VmXMove(L, L, 1);
  EXPECT_EQ(VmGetTop(L), 1);
}

// ---- Collector --------------------------------------------------------------------

static int finalized = 0;
// Used as a __gc handler: counts how many times a finalizer has run.
static VmCommandResult CountFinalizer(VmThread*) {
  finalized++;
  return 0;
}

// With the threshold at the no-limit value, nothing is collected. The unreachable userdata keeps
// its finalizer unrun while about 8 MB of strings pile up.
TEST_F(Api, ThresholdOfNoLimitDisablesCollectionUntilLowered) {
  finalized = 0;
  VmSetGCThreshold(L, VM_GC_NO_LIMIT_KB);
  EXPECT_GE(VmGetGCThreshold(L), uint32_t(VM_GC_NO_LIMIT_KB));
  VmNewUserdata(L, 16);
  VmNewTable(L);
  VmPushString(L, "__gc");
  VmPushNativeClosure(L, CountFinalizer, 0);
  VmRawSet(L, -3);
  VmSetMetatable(L, -2);
  VmPop(L, 1);  // unreachable now
  uint32_t before = VmGetGCCount(L);
  std::string big(4096, 'x');
  // The first three bytes vary with i (i%26, i/26%26, i/676), giving a different string for each i
  // below 2000, so no string reuses an earlier one.
  for (int i = 0; i < 2000; i++) {
    big[0] = char('a' + i % 26);
    big[1] = char('a' + i / 26 % 26);
    big[2] = char('a' + i / 676);
    VmPushString(L, big.c_str());
    VmPop(L, 1);
  }
  // The count must rise by more than 4000 while nothing is collected. The drop back to within 100
  // of `before` after the threshold is lowered shows the strings were freed.
  EXPECT_GT(VmGetGCCount(L), before + 4000);
  EXPECT_EQ(finalized, 0);
  VmSetGCThreshold(L, 0);  // collects at once
  EXPECT_EQ(finalized, 1);
  EXPECT_LT(VmGetGCCount(L), before + 100);
}

TEST_F(Api, SizedTablesHaveRoomForTheirFieldsAndItems) {
  // `nodes` is the expected hash node count for `fields` fields. It is at least 1 and rounds up to
  // a power of two: 3 gives 4, 5 gives 8 and 9 gives 16. A negative item count gives an array part
  // of 0.
  struct Case {
    int items, fields, nodes;
  } cases[] = {{0, 0, 1}, {0, 1, 1}, {0, 3, 4}, {0, 4, 4}, {0, 5, 8}, {3, 9, 16}, {-2, 2, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.items << " items, " << c.fields << " fields");
    VmNewTableSized(L, c.items, c.fields);
    // L->top - 1 is the slot holding the table just pushed.
    const VmTable* t = VmValueTable(L->top - 1);
    EXPECT_EQ(t->arraySize, c.items < 0 ? 0 : c.items);
    EXPECT_EQ(VmTableNodeCount(t), c.nodes);
    // It is an ordinary table: fields and items come back.
    VmPushString(L, "key");
    VmPushNumber(L, 7);
    VmRawSet(L, -3);
    VmPushNumber(L, 8);
    VmRawSetInt(L, -2, 1);
    VmPushString(L, "key");
    VmRawGet(L, -2);
    EXPECT_EQ(VmToNumber(L, -1), 7);
    VmRawGetInt(L, -2, 1);
    EXPECT_EQ(VmToNumber(L, -1), 8);
    VmSetTop(L, 0);
  }
}

// ---- Threads ----------------------------------------------------------------------

static VmCommandResult AddsItsArguments(VmThread* T) {
  VmPushNumber(T, VmToNumber(T, 1) + VmToNumber(T, 2));
  return 1;
}

// VmNewThread also pushes the new thread onto L, above the 7, giving top 2. The new thread starts
// with an empty stack, but shares L's globals and registry.
TEST_F(Api, NewThreadSharesGlobalsAndRegistryAndRunsCallsOnItsOwnStack) {
  VmPushNumber(L, 7);  // stays below the new thread on the main stack
  VmThread* th = VmNewThread(L);
  ASSERT_NE(th, nullptr);
  ASSERT_NE(th, L);
  EXPECT_EQ(VmGetTop(L), 2);
  EXPECT_EQ(VmType(L, -1), VM_TTHREAD);
  EXPECT_EQ(VmToThread(L, -1), th);
  EXPECT_EQ(VmToPointer(L, -1), static_cast<const void*>(th));
  EXPECT_STREQ(VmTypeName(VmType(L, -1)), "thread");
  EXPECT_EQ(VmGetTop(th), 0);
  EXPECT_EQ(VmToPointer(th, VM_GLOBALSINDEX), VmToPointer(L, VM_GLOBALSINDEX));
  EXPECT_EQ(VmToPointer(th, VM_REGISTRYINDEX), VmToPointer(L, VM_REGISTRYINDEX));

  // A global set through the new thread is the main thread's global.
  VmPushString(th, "shared");
  VmPushNumber(th, 42);
  VmSetTable(th, VM_GLOBALSINDEX);
  VmPushString(L, "shared");
  VmGetTable(L, VM_GLOBALSINDEX);
  EXPECT_EQ(VmToNumber(L, -1), 42);
  VmPop(L, 1);

  // A call on the new thread leaves its result there; XMove hands it over.
  VmPushNativeClosure(th, AddsItsArguments, 0);
  VmPushNumber(th, 3);
  VmPushNumber(th, 4);
  ASSERT_EQ(VmCall(th, 2, 1), 0u);
  ASSERT_EQ(VmGetTop(th), 1);
  // XMove pops the sum from th and pushes it onto L. L then holds 7, the thread, and the result 7,
  // since 3 + 4 also equals 7.
  VmXMove(th, L, 1);
  EXPECT_EQ(VmGetTop(th), 0);
  ASSERT_EQ(VmGetTop(L), 3);
  EXPECT_EQ(VmToNumber(L, -1), 7);
  EXPECT_EQ(VmToNumber(L, 1), 7);

  // An error raised on the new thread unwinds only its own protected call.
  VmPushNativeClosure(th, RaisesFromInside, 0);
  // The raise inside the command is caught by th's own protected call with status 1131. L's three
  // values are untouched.
  EXPECT_EQ(VmProtectedCall(th, 0, 0, 0), 1131);
  EXPECT_EQ(VmGetTop(L), 3);
  EXPECT_EQ(VmToThread(L, 2), th);
}

// While L's stack holds the thread, whatever the thread's stack holds survives a full collection.
// Once the thread is popped, the next collection frees it and runs the userdata's finalizer
// exactly once.
TEST_F(Api, ANewThreadAndWhatItsStackHoldsLiveWhileItIsReachable) {
  finalized = 0;
  VmThread* th = VmNewThread(L);
  // A userdata with a __gc finalizer, which shows when the thread's stack stops keeping it alive.
  VmNewUserdata(th, 16);
  VmNewTable(th);
  VmPushString(th, "__gc");
  VmPushNativeClosure(th, CountFinalizer, 0);
  VmRawSet(th, -3);
  VmSetMetatable(th, -2);
  VmPushString(th, "kept on the thread's stack");
  VmSetGCThreshold(L, 0);  // collects at once
  EXPECT_EQ(finalized, 0);
  EXPECT_EQ(StringAt(th, 2), "kept on the thread's stack");
  EXPECT_EQ(VmType(th, 1), VM_TUSERDATA);
  // The count while the thread is still reachable. After the thread is freed, the count must not
  // be higher.
  uint32_t reachable = VmGetGCCount(L);
  VmPop(L, 1);  // the thread was its only anchor
  VmSetGCThreshold(L, 0);
  EXPECT_EQ(finalized, 1);
  EXPECT_LE(VmGetGCCount(L), reachable);
}
