// The error-location rule: the file and line that an error report names,
// through the applet's line ranges and the registry keys "script" and
// "beginline".
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "player/broker.h"
#include "player/line_range.h"
#include "platform/locale/messages.h"
#include "vm/aux.h"

namespace {

// Each test starts from zeroed host hooks, a reset broker and a fresh machine, and TearDown undoes
// them, so no range list, registry entry or engine global carries over to the next test.
class ErrorLocation : public ::testing::Test {
 protected:
  void SetUp() override {
    vmHostHooks = VmHostHooks{};
    ResetBroker();
    L = VmOpen();
    ASSERT_NE(L, nullptr);
    tail = nullptr;
  }
  void TearDown() override {
    // This runs even when the test has already freed the list, which
    // FreeingTheListClearsTheAttribute shows to be harmless.
    FreeLineRangeList();
    if (L != nullptr) VmClose(L);
    ResetBroker();
    VmResetEngineGlobals();
  }

  // Appends a range as the applet reader does: zero-filled, the first one
  // made the head through attribute 19.
  void AddRange(int32_t first, int32_t last, int32_t base, const char* name) {
    // calloc leaves next null and the whole name zeroed.
    zvLineRange* r = static_cast<zvLineRange*>(std::calloc(1, sizeof(zvLineRange)));
    ASSERT_NE(r, nullptr);
    r->first = first;
    r->last = last;
    r->base = base;
    // Copying at most size-1 bytes keeps the zeroed last byte, so the name ends inside its field
    // unless a test overwrites it.
    std::strncpy(r->name, name, sizeof r->name - 1);
    if (tail == nullptr)
      SetAttribute(nullptr, ZVA_LINE_RANGES, r);
    else
      tail->next = r;
    tail = r;
  }

  // The tests treat the value ":none:" as the state after the applet is read: locations then come
  // from the ranges alone.
  void AppletRead() { SetRegistryString(L, "script", ":none:"); }

  zvErrorLocation Locate(int32_t currentLine, VmThread* thread) {
    vmEngine.CurrentLine = currentLine;
    zvErrorLocation where;
    // Filling with 'Z' exposes any byte that FindErrorLocation fails to write; the check after the
    // call requires a terminator inside file.
    std::memset(&where, 'Z', sizeof where);
    FindErrorLocation(thread, &where);
    EXPECT_NE(std::memchr(where.file, '\0', sizeof where.file), nullptr);
    return where;
  }
  zvErrorLocation Locate(int32_t currentLine) { return Locate(currentLine, L); }

  VmThread* L = nullptr;
  zvLineRange* tail = nullptr;
};

TEST_F(ErrorLocation, RangeHoldingTheLineNamesFileAndLine) {
  AddRange(1, 100, 1, "main");
  AddRange(101, 150, 1, "inc");
  AppletRead();
  // The located line is currentLine - first + base + 1: 120 - 101 + 1 + 1 = 21 in inc, 100 - 1 + 1
  // + 1 = 101 in main, and 101 falls on inc's first line, giving 2.
  zvErrorLocation w = Locate(120);
  EXPECT_STREQ(w.file, "inc");
  EXPECT_EQ(w.line, 21);
  w = Locate(100);
  EXPECT_STREQ(w.file, "main");
  EXPECT_EQ(w.line, 101);
  w = Locate(101);
  EXPECT_STREQ(w.file, "inc");
  EXPECT_EQ(w.line, 2);
}

TEST_F(ErrorLocation, FirstRangeInListOrderWins) {
  AddRange(10, 50, 7, "Second.zvs");
  AddRange(1, 100, 1, "first.zvs");
  AppletRead();
  zvErrorLocation w = Locate(20);
  EXPECT_STREQ(w.file, "Second.zvs");  // as stored in the range
  EXPECT_EQ(w.line, 20 - 10 + 7 + 1);
}

TEST_F(ErrorLocation, LineOutsideEveryRangeIsUnknown) {
  AddRange(1, 100, 1, "main");
  AppletRead();
  for (int32_t line : {0, -1, 101, INT32_MAX}) {
    zvErrorLocation w = Locate(line);
    EXPECT_STREQ(w.file, "---") << line;
    EXPECT_EQ(w.line, -1) << line;
  }
}

TEST_F(ErrorLocation, AppletWithoutRangesGivesUnknownLocation) {
  AppletRead();
  zvErrorLocation w = Locate(5);
  EXPECT_STREQ(w.file, "---");
  EXPECT_EQ(w.line, -1);
}

TEST_F(ErrorLocation, BeforeTheAppletIsReadFileIsEmptyAndLineCurrentLinePlusOne) {
  // Without a "script" entry the file is empty and the line is currentLine + 1, so -1 gives 0.
  zvErrorLocation w = Locate(-1);
  EXPECT_STREQ(w.file, "");
  EXPECT_EQ(w.line, 0);
  w = Locate(41);
  EXPECT_STREQ(w.file, "");
  EXPECT_EQ(w.line, 42);
  // Without a machine the registry reads as empty too.
  w = Locate(9, nullptr);
  EXPECT_STREQ(w.file, "");
  EXPECT_EQ(w.line, 10);
}

TEST_F(ErrorLocation, NamedScriptCountsTheLinesOfItsRanges) {
  SetRegistryString(L, "script", "Main.zvs");
  SetRegistryNumber(L, "beginline", 10);
  AddRange(1, 5, 1, "main.ZVS");    // 4
  AddRange(6, 9, 1, "other.zvs");   // not counted
  AddRange(20, 30, 1, "MAIN.zvs");  // 10
  // A named script sums last - first over the ranges whose names match it regardless of case, here
  // 4 + 10 = 14, and gives currentLine - beginline + that sum + 1 = 55.
  zvErrorLocation w = Locate(50);
  EXPECT_STREQ(w.file, "Main.zvs");
  EXPECT_EQ(w.line, 50 - 10 + 14 + 1);
}

TEST_F(ErrorLocation, LinesSaturateInsteadOfWrapping) {
  // currentLine - first + base + 1 goes far past INT32_MAX and is clamped; the two named cases
  // push currentLine - beginline past each end, and "other" matches no range, so its sum is 0.
  AddRange(INT32_MIN, INT32_MAX, INT32_MAX, "huge");
  AppletRead();
  EXPECT_EQ(Locate(INT32_MAX).line, INT32_MAX);
  SetRegistryString(L, "script", "huge");
  SetRegistryNumber(L, "beginline", -1e300);
  EXPECT_EQ(Locate(INT32_MAX).line, INT32_MAX);
  SetRegistryString(L, "script", "other");
  SetRegistryNumber(L, "beginline", 1e300);
  EXPECT_EQ(Locate(INT32_MIN).line, INT32_MIN);
}

TEST_F(ErrorLocation, LongNamesAreCut) {
  std::string longName(5000, 'n');
  SetRegistryString(L, "script", longName.c_str());
  zvErrorLocation w = Locate(0);
  // The 5000-byte name is cut so that it fills the field together with its terminator.
  EXPECT_EQ(std::strlen(w.file), sizeof w.file - 1);
  // A range name that fills its whole field without a terminator.
  AddRange(1, 10, 1, "");
  // The last byte is overwritten too, so the copy into file has to stop at file's own size.
  std::memset(tail->name, 'r', sizeof tail->name);
  AppletRead();
  w = Locate(3);
  EXPECT_EQ(std::string(w.file), std::string(sizeof w.file - 1, 'r'));
  EXPECT_EQ(w.line, 3 - 1 + 1 + 1);
}

TEST_F(ErrorLocation, ReadingTheRegistryLeavesTheReportedErrorAlone) {
  AppletRead();
  std::strcpy(vmEngine.CurrentCommandName, "DisplayBrush");
  // Locate sets CurrentLine to 77 itself; the command name and the stack top must come through
  // unchanged.
  int top = VmGetTop(L);
  Locate(77);
  EXPECT_EQ(vmEngine.CurrentLine, 77);
  EXPECT_STREQ(vmEngine.CurrentCommandName, "DisplayBrush");
  EXPECT_EQ(VmGetTop(L), top);
}

TEST_F(ErrorLocation, FormatErrorMessageFillsMessageFileAndLine) {
  AddRange(1, 100, 1, "main");
  AddRange(101, 150, 1, "inc");
  AppletRead();
  vmEngine.CurrentLine = 120;
  vmEngine.ErrorArgNumber = 1;
  char message[ZV_ERROR_MESSAGE_SIZE];
  const char* file = nullptr;
  int32_t line = 0;
  FormatErrorMessage(L, 1173, message, &file, &line);
  EXPECT_STREQ(message, "Could not find brush 1!");
  ASSERT_NE(file, nullptr);
  EXPECT_STREQ(file, "inc");
  EXPECT_EQ(line, 21);
  // Either output may be left out.
  vmEngine.CurrentLine = 10;
  FormatErrorMessage(L, 1000, message, nullptr, &line);
  EXPECT_STREQ(message, "Out of memory!");
  EXPECT_EQ(line, 10 - 1 + 1 + 1);
  FormatErrorMessage(L, 1000, message, &file, nullptr);
  EXPECT_STREQ(file, "main");
}

TEST_F(ErrorLocation, FreeingTheListClearsTheAttribute) {
  AddRange(1, 2, 1, "a");
  AddRange(3, 4, 1, "b");
  FreeLineRangeList();
  // head starts out pointing at a dummy, so the check proves that GetAttribute wrote null into it
  // rather than leaving it alone.
  zvLineRange ignored{};
  zvLineRange* head = &ignored;
  EXPECT_EQ(GetAttribute(nullptr, ZVA_LINE_RANGES, &head), 1);
  EXPECT_EQ(head, nullptr);
  EXPECT_EQ(LineRangeListHead(), nullptr);
  FreeLineRangeList();  // twice is harmless
}

}  // namespace
