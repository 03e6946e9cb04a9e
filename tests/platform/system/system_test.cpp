// Platform start and end, the private T: directory, memory, semaphores,
// time values and the clock seam.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/audio/sound_events.h"
#include "platform/files/temporary_dir.h"
#include "platform/system/clock.h"
#include "platform/system/memory.h"
#include "platform/system/semaphore.h"
#include "platform/system/system_time.h"
#include "player/system_open.h"
#include "tests/player/support/environment_setting.h"
#include "tests/player/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// TMPDIR points at a fresh base that holds a file and a directory of its own, so the test can
// check that CloseSystem removes the private directory with all it holds, including links, while
// leaving the link targets in the base alone.
TEST(System, TheTemporaryDirectoryIsPrivateAndGoesWithAllItHolds) {
  TempDir base;
  EnvironmentSetting tmp("TMPDIR", base.path().c_str());
  std::string outside = base.File("outside.txt");
  std::ofstream(outside) << "keep";
  fs::create_directory(base.File("outside-dir"));
  std::ofstream(base.File("outside-dir/file")) << "keep";

  ASSERT_EQ(OpenSystem(), 0);
  ASSERT_NE(TemporaryDirectory(), nullptr);
  std::string t = TemporaryDirectory();
  // The private directory is made directly inside TMPDIR, not deeper.
  EXPECT_EQ(fs::path(t).parent_path(), fs::path(base.path()));
  struct stat st {};
  ASSERT_EQ(lstat(t.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  // 0700 gives read, write and search to the owner and nothing to group or others.
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // Nested directories and files check that removal reaches every depth, not just the top level.
  fs::create_directories(t + "/a/b/c");
  std::ofstream(t + "/a/b/c/deep") << "x";
  std::ofstream(t + "/top") << "x";
  fs::create_symlink(outside, t + "/link-to-file");
  fs::create_directory_symlink(base.File("outside-dir"), t + "/a/link-to-dir");
  CloseSystem();

  EXPECT_EQ(TemporaryDirectory(), nullptr);
  // symlink_status does not follow a link, so this holds only if nothing, not even a dangling
  // entry, remains at t.
  EXPECT_FALSE(fs::exists(fs::symlink_status(t)));
  // The targets of both links survive, so removal deleted the links themselves and did not descend
  // through them.
  EXPECT_TRUE(fs::exists(outside));
  EXPECT_TRUE(fs::exists(base.File("outside-dir/file")));
}

TEST(System, WithoutAUsableTmpdirTheDirectoryGoesToTmp) {
  EnvironmentSetting tmp("TMPDIR", "relative/dir");
  ASSERT_EQ(OpenSystem(), 0);
  ASSERT_NE(TemporaryDirectory(), nullptr);
  // rfind with position 0 is a prefix test: a relative TMPDIR is passed over in favour of /tmp.
  EXPECT_EQ(std::string(TemporaryDirectory()).rfind("/tmp/zorvane-", 0), 0u);
  CloseSystem();
}

// CloseSystem is called before any OpenSystem, then twice after one, and each call must return
// without harm.
TEST(System, CloseIsSafeTwiceAndWithoutOpen) {
  CloseSystem();
  ASSERT_EQ(OpenSystem(), 0);
  CloseSystem();
  CloseSystem();
  EXPECT_EQ(TemporaryDirectory(), nullptr);
}

// "1" starts the process on the virtual clock at ZV_VIRTUAL_CLOCK_START_US; "0" leaves the real
// clock selected.
TEST(System, TheVirtualClockComesFromTheEnvironment) {
  {
    EnvironmentSetting clock("ZV_VIRTUAL_CLOCK", "1");
    ASSERT_EQ(OpenSystem(), 0);
    EXPECT_TRUE(ClockIsVirtual());
    EXPECT_EQ(ClockNowUs(), ZV_VIRTUAL_CLOCK_START_US);
    CloseSystem();
  }
  {
    EnvironmentSetting clock("ZV_VIRTUAL_CLOCK", "0");
    ASSERT_EQ(OpenSystem(), 0);
    EXPECT_FALSE(ClockIsVirtual());
    CloseSystem();
  }
}

// 1500 µs forward moves the clock; AdvanceVirtualClockTo an earlier time and a negative step both
// leave it at start + 1500, and GetSystemTime reads this same clock.
TEST(Clock, TheVirtualClockMovesOnlyForward) {
  SelectClock(ZV_CLOCK_VIRTUAL);
  int64_t start = ClockNowUs();
  AdvanceVirtualClock(1500);
  EXPECT_EQ(ClockNowUs(), start + 1500);
  AdvanceVirtualClockTo(start);
  AdvanceVirtualClock(-10);
  EXPECT_EQ(ClockNowUs(), start + 1500);
  zvTimeVal tv;
  GetSystemTime(&tv);
  EXPECT_EQ(TimeValToUs(&tv), start + 1500);
  // Restores the real clock so that later tests in the process do not inherit the virtual one.
  SelectClock(ZV_CLOCK_MONOTONIC);
}

TEST(Clock, TheMonotonicClockNeverGoesBack) {
  SelectClock(ZV_CLOCK_MONOTONIC);
  int64_t a = ClockNowUs();
  // With the real clock selected, a virtual step of 1000 s must not show up, so b - a stays well
  // below it.
  AdvanceVirtualClock(1000000000);  // no effect on the real clock
  int64_t b = ClockNowUs();
  EXPECT_LE(a, b);
  EXPECT_LT(b - a, int64_t(1000000000));
}

// Two operands with the expected a + b and a - b.
struct TimeCase {
  zvTimeVal a, b;
  zvTimeVal sum, difference;
};

TEST(TimeValues, AddAndSubtractCarryTheMicroseconds) {
  // {1, 999999} + {0, 1} reaches 1000000 µs and carries to {2, 0}; {2, 100000} - {1, 900000}
  // borrows a second to give {0, 200000}; {0, 0} - {0, 1} wraps the unsigned seconds to
  // 0xFFFFFFFF.
  const TimeCase cases[] = {
      {{1, 0}, {0, 0}, {1, 0}, {1, 0}},
      {{1, 999999}, {0, 1}, {2, 0}, {1, 999998}},
      {{5, 200000}, {2, 700000}, {7, 900000}, {2, 500000}},
      {{2, 100000}, {1, 900000}, {4, 0}, {0, 200000}},
      {{0, 0}, {0, 1}, {0, 1}, {0xFFFFFFFFu, 999999}},  // below zero wraps like the field
      {{0xFFFFFFFFu, 999999}, {0, 1}, {0, 0}, {0xFFFFFFFFu, 999998}},
  };
  for (const TimeCase& c : cases) {
    zvTimeVal sum = c.a;
    AddTimeVal(&sum, &c.b);
    EXPECT_EQ(sum.seconds, c.sum.seconds);
    EXPECT_EQ(sum.microseconds, c.sum.microseconds);
    zvTimeVal difference = c.a;
    SubtractTimeVal(&difference, &c.b);
    EXPECT_EQ(difference.seconds, c.difference.seconds);
    EXPECT_EQ(difference.microseconds, c.difference.microseconds);
  }
}

TEST(TimeValues, MillisecondsAndDifferences) {
  // 12345 ms splits into 12 s and 345000 µs; -1 ms becomes zero, and INT32_MAX ms comes back
  // exactly in µs.
  zvTimeVal tv = TimeValFromMs(12345);
  EXPECT_EQ(tv.seconds, 12u);
  EXPECT_EQ(tv.microseconds, 345000u);
  tv = TimeValFromMs(-1);
  EXPECT_EQ(tv.seconds, 0u);
  EXPECT_EQ(tv.microseconds, 0u);
  tv = TimeValFromMs(2147483647);
  EXPECT_EQ(TimeValToUs(&tv), int64_t(2147483647) * 1000);
  zvTimeVal a{10, 500000}, b{8, 999000};
  // 10.500000 s - 8.999000 s = 1.501 s, so 1501 ms, and -1501 with the operands swapped.
  EXPECT_EQ(TimeValDiffMs(&a, &b), 1501);
  EXPECT_EQ(TimeValDiffMs(&b, &a), -1501);
}

TEST(Memory, EveryRequestGivesItsOwnPointerAndZeroedMeansZeroed) {
  // Zero-byte requests still return distinct non-null pointers, and FreeMemory accepts null.
  void* a = AllocateMemory(0);
  void* b = AllocateZeroedMemory(0);
  EXPECT_NE(a, nullptr);
  EXPECT_NE(b, nullptr);
  EXPECT_NE(a, b);
  unsigned char* z = static_cast<unsigned char*>(AllocateZeroedMemory(4096));
  ASSERT_NE(z, nullptr);
  for (int i = 0; i < 4096; i++) ASSERT_EQ(z[i], 0) << i;
  FreeMemory(z);
  FreeMemory(a);
  FreeMemory(b);
  FreeMemory(nullptr);
}

// The semaphore can be locked again by the thread that holds it, while another thread blocks until
// every lock is released.
TEST(Semaphores, TheHolderMayLockAgainAndOthersWait) {
  zvSemaphore* s = CreateSemaphore();
  ASSERT_NE(s, nullptr);
  LockSemaphore(s);
  LockSemaphore(s);
  int shared = 0;
  std::thread other([&] {
    LockSemaphore(s);
    shared = 2;
    UnlockSemaphore(s);
  });
  shared = 1;
  UnlockSemaphore(s);
  // One of the two locks is still held, so the other thread cannot yet have written 2.
  EXPECT_EQ(shared, 1);  // still held once: the other thread has not run its part
  UnlockSemaphore(s);
  other.join();
  EXPECT_EQ(shared, 2);
  DeleteSemaphore(s);
  DeleteSemaphore(nullptr);
}

// With no sound event pending, the fetch returns 0 and leaves all four outputs unwritten.
TEST(SoundEvents, NoneWaitsAndTheOutputsStayAlone) {
  int32_t type = -1, a = -2, b = -3, c = -4;
  EXPECT_EQ(FetchSoundEvent(&type, &a, &b, &c), 0);
  EXPECT_EQ(type, -1);
  EXPECT_EQ(a, -2);
  EXPECT_EQ(b, -3);
  EXPECT_EQ(c, -4);
}

}  // namespace
