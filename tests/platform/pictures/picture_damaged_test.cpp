// Pictures whose data cannot be decoded are refused with 1044, whatever
// decoder reads them, and no decoder prints anything; what a decoder only
// warns about still loads, silently too.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "player/support/loaded_picture.h"
#include "player/support/netpbm.h"
#include "player/support/temp_dir.h"

namespace {

std::string Sh(const TempDir& dir, const std::string& command) {
  return "cd " + dir.path() + " && (" + command + ") >/dev/null 2>&1";
}

// The same bytes every run, none of them a decoder's good data.
std::vector<uint8_t> NoiseBytes(size_t count, uint32_t seed) {
  std::vector<uint8_t> bytes(count);
  for (uint8_t& b : bytes) {
    seed = seed * 1103515245u + 12345u;
    b = (uint8_t)(seed >> 16);
  }
  return bytes;
}

// The first strip of a TIFF of one strip: where it starts and how long it is.
bool FirstStrip(const std::string& path, uint64_t* offset, uint64_t* size) {
  TIFF* tiff = TIFFOpen(path.c_str(), "r");
  if (tiff == nullptr) return false;
  *offset = TIFFGetStrileOffset(tiff, 0);
  *size = TIFFGetStrileByteCount(tiff, 0);
  bool one = TIFFNumberOfStrips(tiff) == 1;
  TIFFClose(tiff);
  return one && *size > 16;
}

// The strip's bytes replaced by noise (its length kept).
bool ScrambleStrip(const TempDir& dir, const std::string& name) {
  uint64_t offset, size;
  if (!FirstStrip(dir.File(name), &offset, &size)) return false;
  std::vector<uint8_t> bytes = dir.Read(name), noise = NoiseBytes((size_t)size, 7);
  if (offset + size > bytes.size()) return false;
  std::copy(noise.begin(), noise.end(), bytes.begin() + (long)offset);
  dir.Write(name, bytes);
  return true;
}

// The entry of a tag in the first directory of a TIFF; 0 when there is none.
size_t FindTiffEntry(const std::vector<uint8_t>& b, uint32_t tag) {
  auto u16 = [&](size_t at) { return at + 2 <= b.size() ? (uint32_t)b[at] | (uint32_t)b[at + 1] << 8 : 0u; };
  if (b.size() < 8 || b[0] != 'I') return 0;
  size_t ifd = u16(4) | (size_t)u16(6) << 16;
  for (uint32_t i = 0, n = u16(ifd); i < n; i++) {
    size_t entry = ifd + 2 + 12 * (size_t)i;
    if (entry + 12 <= b.size() && u16(entry) == tag) return entry;
  }
  return 0;
}

bool RenameTiffTag(std::vector<uint8_t>* b, uint32_t tag, uint32_t renamed) {
  size_t entry = FindTiffEntry(*b, tag);
  if (entry == 0) return false;
  (*b)[entry] = (uint8_t)renamed;
  (*b)[entry + 1] = (uint8_t)(renamed >> 8);
  return true;
}

// The strip's byte count (one LONG) cut to 40 %.
bool CutStrip(const TempDir& dir, const std::string& name) {
  uint64_t offset, size;
  if (!FirstStrip(dir.File(name), &offset, &size)) return false;
  std::vector<uint8_t> b = dir.Read(name);
  size_t entry = FindTiffEntry(b, 279);
  if (entry == 0 || b[entry + 2] != 4 || b[entry + 4] != 1) return false;
  uint32_t cut = (uint32_t)(size * 2 / 5);
  for (int k = 0; k < 4; k++) b[entry + 8 + k] = (uint8_t)(cut >> (8 * k));
  dir.Write(name, b);
  return true;
}

// A file's first half.
bool Halve(const TempDir& dir, const std::string& name) {
  std::vector<uint8_t> bytes = dir.Read(name);
  if (bytes.size() < 64) return false;
  bytes.resize(bytes.size() / 2);
  dir.Write(name, bytes);
  return true;
}

// One byte of the first IDAT chunk's data flipped: its CRC no longer holds.
bool BreakPngChunk(const TempDir& dir, const std::string& name, const char* type) {
  std::vector<uint8_t> bytes = dir.Read(name);
  std::string text(bytes.begin(), bytes.end());
  size_t at = text.find(type);
  if (at == std::string::npos || at + 8 >= bytes.size()) return false;
  bytes[at + 6] ^= 0x55;
  dir.Write(name, bytes);
  return true;
}

// Some bytes of a JPEG's entropy-coded data (after its start of scan)
// replaced by noise, the end of the file kept.
bool ScrambleJpegScan(const TempDir& dir, const std::string& name) {
  std::vector<uint8_t> bytes = dir.Read(name);
  for (size_t i = 2; i + 1 < bytes.size(); i++) {
    if (bytes[i] != 0xFF || bytes[i + 1] != 0xDA) continue;
    size_t start = i + 2 + ((size_t)bytes[i + 2] << 8 | bytes[i + 3]) + 40;
    if (start + 300 >= bytes.size()) return false;
    std::vector<uint8_t> noise = NoiseBytes(300, 11);
    std::copy(noise.begin(), noise.end(), bytes.begin() + (long)start);
    dir.Write(name, bytes);
    return true;
  }
  return false;
}

struct DamagedCase {
  const char* name;
  const char* make;  // writes "pic" from p.ppm
  bool (*damage)(const TempDir&, const std::string&);
};

// p.ppm: 64 x 48 pixels of many colours, so that every strip is long.
void WriteColours(const TempDir& dir) {
  ASSERT_TRUE(WritePpm(dir.File("p.ppm"), 64, 48, [](int32_t x, int32_t y) {
    return (uint32_t)(x * 37 ^ y * 91) << 16 | (uint32_t)(x * y * 7 & 255) << 8 | (uint32_t)((x + y) * 5 & 255);
  }));
}

class DamagedPictures : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(DamagedPictures, AreRefusedWithoutAWord) {
  TempDir dir;
  const DamagedCase& c = GetParam();
  WriteColours(dir);
  ASSERT_TRUE(RunShell(Sh(dir, c.make)));
  // Whole, the picture loads.
  ASSERT_EQ(LoadArgbPicture(dir.File("pic"), 0).rc, 0);
  ASSERT_TRUE(c.damage(dir, "pic"));
  testing::internal::CaptureStderr();
  LoadedArgbPicture got = LoadArgbPicture(dir.File("pic"), 0);
  std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_EQ(got.rc, 1044);
  EXPECT_EQ(printed, "");
}

#define TIFF_FROM(codec) "pnmtotiff -truecolor p.ppm > base.tif && tiffcp -c " codec " -r 1000 base.tif pic"

INSTANTIATE_TEST_SUITE_P(
    Files, DamagedPictures,
    ::testing::Values(
        DamagedCase{"TiffUnknownCompression", TIFF_FROM("zip"),
                    [](const TempDir& d, const std::string& n) { return RunShell("tiffset -s 259 12345 " + d.File(n)); }},
        DamagedCase{"TiffDeflateNoise", TIFF_FROM("zip"), ScrambleStrip},
        DamagedCase{"TiffLzwNoise", TIFF_FROM("lzw"), ScrambleStrip},
        DamagedCase{"TiffZstdNoise", TIFF_FROM("zstd"), ScrambleStrip},
        DamagedCase{"TiffWebpNoise", TIFF_FROM("webp"), ScrambleStrip},
        DamagedCase{"TiffDeflateCut", TIFF_FROM("zip"), CutStrip},
        DamagedCase{"JpegHalf", "cjpeg -quality 90 p.ppm > pic", Halve},
        DamagedCase{"ProgressiveJpegHalf", "cjpeg -progressive p.ppm > pic", Halve},
        DamagedCase{"JpegNoise", "cjpeg -quality 90 p.ppm > pic", ScrambleJpegScan},
        DamagedCase{"PngHalf", "pnmtopng p.ppm > pic", Halve},
        // Through SDL2_image: its WebP and BMP readers refuse short data.
        DamagedCase{"WebpHalf", "convert p.ppm -quality 80 webp:pic", Halve},
        DamagedCase{"WebpLosslessHalf", "convert p.ppm -define webp:lossless=true webp:pic", Halve},
        DamagedCase{"BmpHalf", "ppmtobmp p.ppm > pic", Halve},
        DamagedCase{"PngDataCrc", "pnmtopng p.ppm > pic",
                    [](const TempDir& d, const std::string& n) { return BreakPngChunk(d, n, "IDAT"); }}),
    [](const ::testing::TestParamInfo<DamagedCase>& info) { return std::string(info.param.name); });

// What the decoders only warn about: a TIFF tag libtiff does not know, a
// JPEG with stray bytes before a marker, a PNG whose text chunk fails its
// CRC; and what comes after the last row, never read: a PNG that ends after
// its image data, without its end chunk. Each loads as the file without
// it, and nothing is printed.
TEST(DamagedPictures, WarningsLeaveThePictureAndSayNothing) {
  TempDir dir;
  WriteColours(dir);
  dir.Write("t.txt", {'T', 'i', 't', 'l', 'e', ' ', 'h', 'i', '\n'});
  ASSERT_TRUE(RunShell(Sh(dir, "pnmtotiff -truecolor p.ppm > a.tif && cjpeg p.ppm > a.jpg && pnmtopng p.ppm > a.png && "
                               "pnmtopng -text t.txt p.ppm > warn.png")));
  // The TIFF's resolution unit under a tag number nobody defined.
  std::vector<uint8_t> tiff = dir.Read("a.tif");
  ASSERT_TRUE(RenameTiffTag(&tiff, 296, 65000));
  dir.Write("warn.tif", tiff);
  // Stray bytes just before the JPEG's end marker.
  std::vector<uint8_t> jpeg = dir.Read("a.jpg");
  ASSERT_GT(jpeg.size(), 2u);
  jpeg.insert(jpeg.end() - 2, {0x12, 0x34, 0x56});
  dir.Write("warn.jpg", jpeg);
  ASSERT_TRUE(BreakPngChunk(dir, "warn.png", "tEXt"));
  std::vector<uint8_t> png = dir.Read("a.png");
  const uint8_t iend[] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
  ASSERT_GT(png.size(), sizeof iend);
  ASSERT_TRUE(std::equal(iend, iend + sizeof iend, png.end() - sizeof iend));
  png.resize(png.size() - sizeof iend);
  dir.Write("noend.png", png);
  const struct {
    const char* good;
    const char* warned;
  } cases[] = {{"a.tif", "warn.tif"}, {"a.jpg", "warn.jpg"}, {"a.png", "warn.png"}, {"a.png", "noend.png"}};
  for (const auto& c : cases) {
    LoadedArgbPicture good = LoadArgbPicture(dir.File(c.good), 0);
    ASSERT_EQ(good.rc, 0) << c.good;
    testing::internal::CaptureStderr();
    LoadedArgbPicture warned = LoadArgbPicture(dir.File(c.warned), 0);
    std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(warned.rc, 0) << c.warned;
    EXPECT_EQ(warned.pixels, good.pixels) << c.warned;
    EXPECT_EQ(printed, "") << c.warned;
  }
}

}  // namespace
