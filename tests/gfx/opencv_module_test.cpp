// The drawing module is loaded by the first shape drawn, not before: a run
// that draws no shape never maps OpenCV. A load that fails (descriptors or
// file size short) is reported by the shape and tried again at the next
// one; without memfd_create or /proc the module comes through a temporary
// file that is gone once it is mapped.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <signal.h>
#include <stddef.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "base/error_codes.h"
#include "gfx/coverage_mask.h"
#include "gfx/opencv_module.h"

namespace {

bool Mapped(const char* name) {
  std::ifstream maps("/proc/self/maps");
  std::stringstream text;
  text << maps.rdbuf();
  return text.str().find(name) != std::string::npos;
}

TEST(OpenCVModule, TheFirstShapeLoadsItAndItDraws) {
  ASSERT_FALSE(OpenCVLoaded());
  EXPECT_FALSE(Mapped("libopencv_core"));
  EXPECT_FALSE(Mapped("libopencv_imgproc"));

  zvCoverageMask* mask = CreateCoverageMask(16, 8);
  ASSERT_NE(mask, nullptr);
  EXPECT_FALSE(OpenCVLoaded()) << "making a mask draws nothing";
  const zvPoint box[4] = {{2, 1}, {9, 1}, {9, 5}, {2, 5}};
  RasterizePolygonMask(mask, box, 4, 0, 0);
  EXPECT_TRUE(OpenCVLoaded());
  EXPECT_TRUE(Mapped("libopencv_imgproc"));
  for (int32_t y = 0; y < 8; y++)
    for (int32_t x = 0; x < 16; x++) {
      bool inside = x >= 2 && x <= 9 && y >= 1 && y <= 5;
      EXPECT_EQ(mask->data[y * mask->rowStep + x], inside ? COVERAGE_VALUE : 0) << x << "," << y;
    }
  // A line and a far contour (clipped before the module sees it) draw too.
  RasterizeLineMask(mask, 0, 7, 15, 7, 0, 1);
  EXPECT_EQ(mask->data[7 * mask->rowStep + 12], COVERAGE_VALUE);
  const zvPoint far[3] = {{-2000000000, -2000000000}, {2000000000, -2000000000}, {0, 2000000000}};
  ReleaseCoverageMask(mask);
  mask = CreateCoverageMask(16, 8);
  RasterizePolygonMask(mask, far, 3, 0, 0);
  EXPECT_EQ(mask->data[4 * mask->rowStep + 8], COVERAGE_VALUE);
  ReleaseCoverageMask(mask);
}

// Draws a filled box into a fresh mask: the rasteriser's result, and in
// *drawn whether the box's middle was covered.
int32_t DrawBox(bool* drawn) {
  zvCoverageMask* mask = CreateCoverageMask(16, 8);
  if (mask == nullptr) return -1;
  const zvPoint box[4] = {{2, 1}, {9, 1}, {9, 5}, {2, 5}};
  int32_t result = RasterizePolygonMask(mask, box, 4, 0, 0);
  *drawn = mask->data[3 * mask->rowStep + 5] == COVERAGE_VALUE;
  ReleaseCoverageMask(mask);
  return result;
}

// Child exit codes of the cases: 0 as expected, else the step that was not.
enum { kFailedWhileShort = 1, kDrewWhileShort, kFailedAfterwards, kNotDrawnAfterwards, kCannotSetUp, kFileLeft };

// With the limit lowered the shape fails and draws nothing; with it raised
// again the next shape loads the module and draws.
int ShortThenRecovered(int resource, rlim_t shortValue) {
  signal(SIGXFSZ, SIG_IGN);  // a write past the size limit fails instead
  rlimit old;
  if (getrlimit(resource, &old) != 0) return kCannotSetUp;
  rlimit lowered = old;
  lowered.rlim_cur = shortValue;
  if (setrlimit(resource, &lowered) != 0) return kCannotSetUp;
  bool drawn = false;
  if (DrawBox(&drawn) != ZV_ERR_CANNOT_OPEN) return kFailedWhileShort;
  if (drawn) return kDrewWhileShort;
  if (OpenCVLoaded()) return kFailedWhileShort;
  if (setrlimit(resource, &old) != 0) return kCannotSetUp;
  if (DrawBox(&drawn) != 0) return kFailedAfterwards;
  return drawn ? 0 : kNotDrawnAfterwards;
}

// The lowest descriptor number not in use: a limit of it leaves none.
rlim_t FreeDescriptor() {
  int fd = dup(0);
  if (fd < 0) return 3;
  close(fd);
  return rlim_t(fd);
}

TEST(OpenCVModule, AModuleThatCannotLoadFailsTheShapeAndLoadsAtTheNextOne) {
  struct Case {
    const char* what;
    int resource;
    rlim_t shortValue;
  } cases[] = {
    {"no descriptors", RLIMIT_NOFILE, FreeDescriptor()},
    {"files of at most 1 KiB", RLIMIT_FSIZE, 1024},
  };
  // Each in a fresh process, whose module was never loaded.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const Case& c : cases)
    EXPECT_EXIT(_exit(ShortThenRecovered(c.resource, c.shortValue)), testing::ExitedWithCode(0), "") << c.what;
}

// memfd_create refused (as a seccomp filter does) or /proc hidden (as in a
// container without it): the module comes through a temporary file in
// TMPDIR, which is gone from there once the module is mapped.
int LoadsThroughATemporaryFile(const std::function<bool()>& takeAway, const std::string& folder) {
  setenv("TMPDIR", folder.c_str(), 1);
  if (!takeAway()) return kCannotSetUp;
  bool drawn = false;
  if (DrawBox(&drawn) != 0) return kFailedAfterwards;
  if (!drawn) return kNotDrawnAfterwards;
  if (!std::filesystem::is_empty(folder)) return kFileLeft;
  return 0;
}

bool RefuseMemfdCreate() {
  sock_filter filter[] = {
    BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
    BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_memfd_create, 0, 1),
    BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
    BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog program = {static_cast<unsigned short>(std::size(filter)), filter};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

bool HideProc() {
  return unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         mount("none", "/proc", "tmpfs", 0, nullptr) == 0;
}

TEST(OpenCVModule, WithoutMemoryFilesOrProcTheModuleComesThroughATemporaryFile) {
  char folder[] = "/tmp/zv-module-test-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(_exit(LoadsThroughATemporaryFile(RefuseMemfdCreate, folder)), testing::ExitedWithCode(0), "")
      << "memfd_create refused";
  // Hiding /proc needs a mount namespace of its own (root).
  if (geteuid() == 0) {
    EXPECT_EXIT(_exit(LoadsThroughATemporaryFile(HideProc, folder)), testing::ExitedWithCode(0), "") << "/proc hidden";
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
