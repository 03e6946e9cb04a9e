// SavePNGAlpha: pictures read back with netpbm's pngtopam; the target is
// replaced only when the new file is whole.
#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gfx/argb.h"
#include "platform/pictures/png_save.h"
#include "player/support/netpbm.h"
#include "player/support/temp_dir.h"
#include "vm/state.h"

namespace {

// Pixel i gets i * 0x0A070503 + 0x01020304, wrapping at 32 bits, so neighbouring pixels differ in
// every byte, alpha included: pixel 0 is 0x01020304 and pixel 1 is 0x0B090807.
std::vector<uint8_t> Picture(int32_t width, int32_t height) {
  std::vector<uint8_t> argb((size_t)width * height * 4);
  for (int32_t i = 0; i < width * height; i++)
    SetARGBWord(argb.data(), (size_t)i, (uint32_t)(i * 0x0A070503u + 0x01020304u));
  return argb;
}

TEST(SavePNGAlpha, ReadsBackWithAndWithoutAlpha) {
  TempDir dir;
  struct {
    int32_t width, height, alpha;
  } cases[] = {{1, 1, 0}, {37, 5, 0}, {37, 5, 1}, {300, 2, 1}};
  for (const auto& c : cases) {
    std::vector<uint8_t> argb = Picture(c.width, c.height);
    std::string png = dir.File("out.png");
    ASSERT_EQ(SavePNGAlpha(png.c_str(), argb.data(), c.width, c.height, c.alpha), 0);
    ASSERT_TRUE(RunShell("pngtopam -alphapam " + png + " > " + dir.File("back.pam") + " 2>/dev/null"));
    PnmImage back;
    ASSERT_TRUE(ReadPnm(dir.File("back.pam"), &back));
    ASSERT_EQ(back.width, c.width);
    ASSERT_EQ(back.height, c.height);
    std::vector<uint8_t> bytes = dir.Read("out.png");
    ASSERT_GT(bytes.size(), 26u);
    // The colour type sits at offset 25: 8 signature bytes, then the IHDR's length and type (8),
    // width and height (8), and bit depth (1).
    EXPECT_EQ(bytes[25], c.alpha ? 6 : 2) << "the IHDR's colour type: RGBA or RGB";
    for (size_t i = 0; i < back.pixels.size(); i++) {
      uint32_t want = ARGBWord(argb.data(), i);
      // A file saved as RGB reads back opaque, so only the colour bytes are compared.
      if (!c.alpha) want = want | 0xFF000000u;
      ASSERT_EQ(back.pixels[i], want) << c.width << "x" << c.height << " pixel " << i;
    }
  }
  // The two entries are out.png and back.pam.
  EXPECT_EQ(DirectoryEntries(dir.path()).size(), 2u) << "no replacement file is left behind";
}

TEST(SavePNGAlpha, ReplacesAnExistingFileWhole) {
  TempDir dir;
  std::string png = dir.Write("old.png", {'o', 'l', 'd'});
  std::vector<uint8_t> argb = Picture(4, 4);
  ASSERT_EQ(SavePNGAlpha(png.c_str(), argb.data(), 4, 4, 1), 0);
  std::vector<uint8_t> bytes = dir.Read("old.png");
  ASSERT_GT(bytes.size(), 8u);
  // Bytes 1 to 3 of the PNG signature are the letters PNG, so the old three-byte content is gone.
  EXPECT_EQ(std::string(bytes.begin() + 1, bytes.begin() + 4), "PNG");
  EXPECT_EQ(DirectoryEntries(dir.path()).size(), 1u);
}

// A write that fails leaves no file: neither the target nor a half-written
// replacement beside it.
TEST(SavePNGAlpha, FailedWritesLeaveNoFile) {
  TempDir dir;
  std::vector<uint8_t> argb = Picture(8, 8);
  ASSERT_EQ(mkdir(dir.File("a-directory").c_str(), 0700), 0);
  struct {
    std::string target;
    const uint8_t* pixels;
    int32_t width;
  } cases[] = {{dir.File("a-directory"), argb.data(), 8},
               {dir.File("missing/dir/x.png"), argb.data(), 8},
               {dir.File("no-pixels.png"), nullptr, 8},
               {dir.File("zero-width.png"), argb.data(), 0}};
  for (const auto& c : cases) {
    // The four cases are a target that is a directory, a missing parent, null pixels and zero
    // width. Each returns 1052 and leaves the target path in ErrorArgText.
    EXPECT_EQ(SavePNGAlpha(c.target.c_str(), c.pixels, c.width, 8, 1), 1052) << c.target;
    EXPECT_EQ(std::string(vmEngine.ErrorArgText), c.target);
    EXPECT_EQ(DirectoryEntries(dir.path()), std::vector<std::string>{"a-directory"}) << c.target;
  }
  EXPECT_TRUE(DirectoryEntries(dir.File("a-directory")).empty());
}

// An ordinary user (nobody, when the tests run as root) saving into a
// directory it may not write to: 1052, and nothing appears there.
TEST(SavePNGAlpha, UnwritableDirectoryForAnOrdinaryUser) {
  TempDir dir;
  // With 0755 the child can still reach the locked directory after dropping its identity.
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  std::string locked = dir.File("locked");
  ASSERT_EQ(mkdir(locked.c_str(), 0755), 0);
  // Root ignores permission bits, so as root the directory stays 0755 and owned by root, which the
  // child made nobody may not write to.
  if (geteuid() != 0) {
    ASSERT_EQ(chmod(locked.c_str(), 0555), 0);
  }
  std::string target = locked + "/x.png";
  // The child drops its identity in a separate process, so this test process keeps its own.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // Exit code 2 means the identity could not be dropped, 1 means a result other than 1052.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
    std::vector<uint8_t> argb = Picture(4, 4);
    _exit(SavePNGAlpha(target.c_str(), argb.data(), 4, 4, 0) == 1052 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  EXPECT_TRUE(DirectoryEntries(locked).empty());
}

}  // namespace
