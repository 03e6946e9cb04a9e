// The image writer: BMP files read back by netpbm's bmptopnm, PNG files by
// libpng; sizes, padding, masks and alpha; failed writes leave no file.
#include <png.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gfx/argb.h"
#include "gfx/plane.h"
#include "gfx/raster.h"
#include "libs/shared/image_writer.h"
#include "player/support/netpbm.h"
#include "player/support/temp_dir.h"
#include "vm/state.h"

namespace {

// A screen bitmap with a distinct colour per pixel.
zvBitmap* Picture(int32_t width, int32_t height) {
  // The colour is x * 0x0B0301 + y * 0x011D07 kept to 24 bits, so pixel (1, 0) is 0x0B0301 and (0,
  // 1) is 0x011D07; neighbouring pixels always differ, and a swapped row or column shows up in the
  // comparison.
  zvBitmap* bm = AllocScreenBitmap(width, height);
  for (int32_t y = 0; y < height; y++)
    for (int32_t x = 0; x < width; x++) PlotPixel(bm, x, y, (uint32_t)(x * 0x0B0301 + y * 0x011D07) & 0xFFFFFF, 0);
  return bm;
}

// Assembles a little-endian 32-bit word from four bytes at offset at; the top byte is widened to
// uint32_t before the 24-bit shift so it cannot reach the sign bit of an int.
uint32_t LE32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | (uint32_t)b[at + 3] << 24;
}

// Reads a PNG through libpng's simplified interface as 0xAARRGGBB words.
bool ReadPngWithLibpng(const std::string& path, int32_t* width, int32_t* height, std::vector<uint32_t>* pixels) {
  // libpng's simplified API needs a zeroed png_image with its version set before begin_read. The
  // format is chosen after begin_read and before PNG_IMAGE_SIZE, because the buffer size depends
  // on the format; a row stride of 0 means tightly packed rows.
  png_image image = {};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_ARGB;
  std::vector<uint8_t> buffer(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, buffer.data(), 0, nullptr)) return false;
  *width = (int32_t)image.width;
  *height = (int32_t)image.height;
  pixels->clear();
  // Each four bytes arrive as A, R, G, B and are packed high to low into one 0xAARRGGBB word, the
  // same layout the test builds its expected values in.
  for (size_t i = 0; i + 3 < buffer.size(); i += 4)
    pixels->push_back((uint32_t)buffer[i] << 24 | buffer[i + 1] << 16 | buffer[i + 2] << 8 | buffer[i + 3]);
  return true;
}

struct BmpCase {
  int32_t width, height;
  size_t fileSize;
};

TEST(ImageWriter, BmpHeaderRowsAndPaddingReadBackByNetpbm) {
  TempDir dir;
  // 1 x 1: one row of 3 bytes padded to 4; 4 wide: no padding; 5 wide: 16.
  const BmpCase cases[] = {{1, 1, 58}, {4, 2, 54 + 2 * 12}, {5, 3, 54 + 3 * 16}, {7, 4, 54 + 4 * 24}, {33, 9, 54 + 9 * 100}};
  for (const BmpCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    zvBitmap* bm = Picture(c.width, c.height);
    std::string file = dir.File("out.bmp");
    // Format 0 writes a BMP; no mask, no transparent colour and no alpha plane are passed.
    ASSERT_EQ(SaveImageFile(0, bm, c.width, c.height, file.c_str(), nullptr, 0, nullptr), 0);
    std::vector<uint8_t> bytes = dir.Read("out.bmp");
    ASSERT_EQ(bytes.size(), c.fileSize);
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[1], 'M');
    // These are BMP header fields: the file size at offset 2, the pixel data offset of 54 at 10,
    // the 40-byte info header size at 14, then width, height, one plane and 24 bits per pixel.
    EXPECT_EQ(LE32(bytes, 2), c.fileSize);
    EXPECT_EQ(LE32(bytes, 10), 54u);
    EXPECT_EQ(LE32(bytes, 14), 40u);
    EXPECT_EQ(LE32(bytes, 18), (uint32_t)c.width);
    EXPECT_EQ(LE32(bytes, 22), (uint32_t)c.height);
    EXPECT_EQ(bytes[26] | bytes[27] << 8, 1);
    EXPECT_EQ(bytes[28] | bytes[29] << 8, 24);
    // netpbm reads the file independently of the writer, so a header or padding mistake surfaces
    // as a wrong size or wrong pixels; its stderr is discarded.
    ASSERT_TRUE(RunShell("bmptopnm " + file + " > " + dir.File("back.ppm") + " 2>/dev/null"));
    PnmImage back;
    ASSERT_TRUE(ReadPnm(dir.File("back.ppm"), &back));
    ASSERT_EQ(back.width, c.width);
    ASSERT_EQ(back.height, c.height);
    for (int32_t y = 0; y < c.height; y++)
      for (int32_t x = 0; x < c.width; x++)
        ASSERT_EQ(back.pixels[(size_t)y * c.width + x] & 0xFFFFFF, ReadPixelColor(bm, x, y, 0)) << x << "," << y;
    DisposeBitmap(bm);
  }
  // Every case writes to the same out.bmp name; only the two expected names remain, so no
  // temporary file is left next to the target.
  EXPECT_EQ(DirectoryEntries(dir.path()), (std::vector<std::string>{"back.ppm", "out.bmp"}));
}

TEST(ImageWriter, MaskedPixelsTakeTheTransparentColour) {
  TempDir dir;
  zvBitmap* bm = Picture(6, 3);
  // The mask hides columns where x % 3 == 0 (columns 0 and 3), and those pixels must come back as
  // the transparent colour 0xFF00FF passed to the writer.
  zvPlane* mask = AllocMaskPlane(bm, 6, 3, 1);
  for (int32_t y = 0; y < 3; y++)
    for (int32_t x = 0; x < 6; x++) SetMaskBit(mask->Planes[0] + y * mask->BytesPerRow, x, x % 3 != 0);
  std::string file = dir.File("masked.bmp");
  ASSERT_EQ(SaveImageFile(0, bm, 6, 3, file.c_str(), mask, 0xFF00FF, nullptr), 0);
  ASSERT_TRUE(RunShell("bmptopnm " + file + " > " + dir.File("back.ppm") + " 2>/dev/null"));
  PnmImage back;
  ASSERT_TRUE(ReadPnm(dir.File("back.ppm"), &back));
  for (int32_t y = 0; y < 3; y++)
    for (int32_t x = 0; x < 6; x++)
      EXPECT_EQ(back.pixels[y * 6 + x] & 0xFFFFFF, x % 3 == 0 ? 0xFF00FFu : ReadPixelColor(bm, x, y, 0));
  FreeMaskPlane(mask);
  DisposeBitmap(bm);
}

TEST(ImageWriter, PngWithAndWithoutAlphaReadBackByLibpng) {
  TempDir dir;
  zvBitmap* bm = Picture(9, 4);
  zvPlane* alpha = AllocChunkyPlane(9, 4, 1);
  // The alpha value i * 7 runs from 0 to 245 for the 36 pixels and fits a byte; only pixel 0 has
  // alpha 0, which covers the transparent-colour branch below.
  for (int32_t i = 0; i < 36; i++) alpha->Planes[0][i] = (uint8_t)(i * 7);
  for (int withAlpha = 0; withAlpha < 2; withAlpha++) {
    std::string file = dir.File("out.png");
    // Format 1 writes a PNG. Without an alpha plane every pixel must read back opaque; with one, a
    // zero-alpha pixel is expected to carry the transparent colour 0x123456 instead of its own
    // colour.
    ASSERT_EQ(SaveImageFile(1, bm, 9, 4, file.c_str(), nullptr, 0x123456, withAlpha ? alpha : nullptr), 0);
    int32_t w = 0, h = 0;
    std::vector<uint32_t> px;
    ASSERT_TRUE(ReadPngWithLibpng(file, &w, &h, &px));
    ASSERT_EQ(w, 9);
    ASSERT_EQ(h, 4);
    for (int32_t y = 0; y < 4; y++)
      for (int32_t x = 0; x < 9; x++) {
        uint8_t a = alpha->Planes[0][y * 9 + x];
        uint32_t want = withAlpha ? (a == 0 ? 0x123456u : ReadPixelColor(bm, x, y, 0)) | (uint32_t)a << 24
                                  : ReadPixelColor(bm, x, y, 0) | 0xFF000000u;
        ASSERT_EQ(px[(size_t)y * 9 + x], want) << x << "," << y << " alpha " << withAlpha;
      }
  }
  FreePlane(alpha);
  DisposeBitmap(bm);
}

TEST(ImageWriter, WrongFormatIs1055) {
  TempDir dir;
  zvBitmap* bm = Picture(2, 2);
  // Formats 2 and -1 are both rejected with 1055 before any file is created, as the empty
  // directory check below confirms.
  EXPECT_EQ(SaveImageFile(2, bm, 2, 2, dir.File("x").c_str(), nullptr, 0, nullptr), 1055);
  EXPECT_EQ(SaveImageFile(-1, bm, 2, 2, dir.File("x").c_str(), nullptr, 0, nullptr), 1055);
  EXPECT_TRUE(DirectoryEntries(dir.path()).empty());
  DisposeBitmap(bm);
}

TEST(ImageWriter, UnwritableTargetsFailWithTheirName) {
  TempDir dir;
  zvBitmap* bm = Picture(3, 3);
  ASSERT_EQ(mkdir(dir.File("a-directory").c_str(), 0700), 0);
  // A path that is a directory and a path inside a directory that does not exist both fail with
  // 1052, and the error argument text names the exact target.
  for (const std::string& target : {dir.File("a-directory"), dir.File("missing/x.bmp")}) {
    EXPECT_EQ(SaveImageFile(0, bm, 3, 3, target.c_str(), nullptr, 0, nullptr), 1052) << target;
    EXPECT_EQ(std::string(vmEngine.ErrorArgText), target);
  }
  EXPECT_EQ(DirectoryEntries(dir.path()), std::vector<std::string>{"a-directory"});
  EXPECT_TRUE(DirectoryEntries(dir.File("a-directory")).empty());
  DisposeBitmap(bm);
}

// A write that runs out of room part-way (a file-size limit standing in for
// a full disk) fails with 1052, keeps the old file and leaves no partial one.
TEST(ImageWriter, AWriteThatFailsPartWayKeepsTheOldFile) {
  TempDir dir;
  std::string target = dir.Write("keep.bmp", {'o', 'l', 'd'});
  // The child process takes the file-size limit and the ignored signal, so neither affects the
  // test runner.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // With SIGXFSZ ignored, a write past the limit returns an error instead of killing the
    // process, so SaveImageFile gets to report the failure.
    signal(SIGXFSZ, SIG_IGN);
    // The 200-byte limit is far below the 40 x 40 BMP size of 54 + 40 * 120 = 4854 bytes, so the
    // write fails part-way through the pixel rows.
    rlimit limit = {200, 200};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(2);
    zvBitmap* bm = Picture(40, 40);
    int32_t code = SaveImageFile(0, bm, 40, 40, target.c_str(), nullptr, 0, nullptr);
    // _exit skips the test framework's exit handlers in the child. Exit status 0 means the result
    // was 1052, 1 means another result, and 2 means the limit could not be set.
    _exit(code == 1052 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  EXPECT_EQ(DirectoryEntries(dir.path()), std::vector<std::string>{"keep.bmp"});
  EXPECT_EQ(dir.Read("keep.bmp"), (std::vector<uint8_t>{'o', 'l', 'd'}));
}

// An ordinary user (nobody, when the tests run as root) in a directory it
// may not write to.
TEST(ImageWriter, UnwritableDirectoryForAnOrdinaryUser) {
  TempDir dir;
  // 0755 lets the user the child switches to traverse the temporary directory; the 0555
  // subdirectory can be entered but not written to.
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  std::string locked = dir.File("locked");
  ASSERT_EQ(mkdir(locked.c_str(), 0555), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The identity is only changed when running as root, and the group is set before the user
    // because after setuid the process can no longer change its group; a failed switch exits with
    // 2.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
    zvBitmap* bm = Picture(4, 4);
    _exit(SaveImageFile(0, bm, 4, 4, (locked + "/x.bmp").c_str(), nullptr, 0, nullptr) == 1052 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  // The failed save must leave nothing behind in the locked directory.
  EXPECT_TRUE(DirectoryEntries(locked).empty());
}

}  // namespace
