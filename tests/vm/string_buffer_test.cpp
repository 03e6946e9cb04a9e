/*
 * Checks the string buffer, which gathers bytes in a fixed area and leaves full pieces on the
 * machine's stack until PushBufferResult replaces them with one string. Each test starts with
 * InitBuffer, appends through the AddBuffer calls or through PrepareBuffer with AddBufferSize, and
 * ends with PushBufferResult, while the owner's own stack values stay below the pieces.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "tests/vm/support/api_machine.h"
#include "vm/string_buffer.h"
#include "zv_flavour.h"

class StringBuffer : public ApiMachine {
 protected:
  // A text whose every position is recognisable, with NULs in it.
  static std::string Pattern(size_t n) {
    std::string s(n, '\0');
    // Bytes repeat with period 251, which divides neither area size, so a piece that lands at a
    // wrong offset shows, and every 251st byte is a NUL.
    for (size_t i = 0; i < n; i++) s[i] = char(i % 251);
    return s;
  }
};

TEST_F(StringBuffer, AreaSizeOfTheFlavour) {
#if defined(ZV_FLAVOUR_MORPHOS)
  EXPECT_EQ(VM_STRING_BUFFER_SIZE, 1024);
#else
  EXPECT_EQ(VM_STRING_BUFFER_SIZE, 8192);
#endif
  EXPECT_EQ(sizeof(VmStringBuffer{}.buffer), size_t(VM_STRING_BUFFER_SIZE));
}

TEST_F(StringBuffer, AnEmptyBufferGivesTheEmptyString) {
  VmStringBuffer b;
  InitBuffer(L, &b);
  PushBufferResult(&b);
  EXPECT_EQ(VmGetTop(L), 1);
  EXPECT_EQ(StringAt(L, -1), "");
}

TEST_F(StringBuffer, TwentyThousandBytesArriveWhole) {
  const std::string text = Pattern(20000);
  for (size_t piece : {size_t(1), size_t(7), size_t(1000), size_t(20000)}) {
    VmSetTop(L, 0);
    VmStringBuffer b;
    InitBuffer(L, &b);
    for (size_t at = 0; at < text.size(); at += piece)
      AddBufferBytes(&b, text.data() + at, std::min(piece, text.size() - at));
    PushBufferResult(&b);
    ASSERT_EQ(VmGetTop(L), 1) << piece;
    // Comparing as a bool keeps a failure from printing both 20000-byte strings.
    EXPECT_EQ(StringAt(L, 1) == text, true) << piece;
  }
}

TEST_F(StringBuffer, NeverMoreThanNinePiecesOnTheStack) {
  VmPushNumber(L, 1);  // the owner's own value stays below the pieces
  VmStringBuffer b;
  InitBuffer(L, &b);
  std::string expected;
  int highest = 0;
  for (int i = 0; i < 4000; i++) {
    // Pieces of growing and shrinking sizes, some longer than the area.
    std::string s(size_t((i * 37) % 700 + (i % 97 == 0 ? 3 * VM_STRING_BUFFER_SIZE : 0)), char('a' + i % 26));
    if (i % 3 == 0) {
      AddBufferString(&b, s.c_str());
    } else {
      VmPushStringLen(L, s.data(), s.size());
      AddBufferValue(&b);
    }
    expected += s;
    // The owner's number sits at index 1, so the top minus one is the count of pieces.
    highest = std::max(highest, VmGetTop(L) - 1);
  }
  EXPECT_LE(highest, 9);
  EXPECT_GE(highest, 2);  // pieces did pile up
  PushBufferResult(&b);
  ASSERT_EQ(VmGetTop(L), 2);
  EXPECT_EQ(VmToNumber(L, 1), 1);
  EXPECT_EQ(StringAt(L, 2) == expected, true);
}

TEST_F(StringBuffer, DirectWritesCharactersAndValues) {
  VmStringBuffer b;
  InitBuffer(L, &b);
  AddBufferChar(&b, 'A');
  char* area = PrepareBuffer(&b);
  std::memcpy(area, "bcd", 3);
  AddBufferSize(&b, 3);
  VmPushNumber(L, 12);
  AddBufferValue(&b);  // numbers take their text
  VmNewTable(L);
  AddBufferValue(&b);  // other values add nothing
  AddBufferString(&b, nullptr);
  AddBufferString(&b, "-end");
  PushBufferResult(&b);
  EXPECT_EQ(VmGetTop(L), 1);
  EXPECT_EQ(StringAt(L, 1), "Abcd12-end");
}

TEST_F(StringBuffer, AddBufferSizeCannotRunPastTheArea) {
  VmStringBuffer b;
  InitBuffer(L, &b);
  AddBufferString(&b, "xy");
  char* area = PrepareBuffer(&b);
  std::memset(area, 'z', VM_STRING_BUFFER_SIZE);
  // The result is the two bytes plus exactly one area, so the 100 bytes asked for beyond the area
  // are not added.
  AddBufferSize(&b, size_t(VM_STRING_BUFFER_SIZE) + 100);
  PushBufferResult(&b);
  EXPECT_EQ(VmStrLen(L, -1), size_t(VM_STRING_BUFFER_SIZE) + 2);
}
