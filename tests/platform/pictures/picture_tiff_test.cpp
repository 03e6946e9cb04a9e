// TIFF pictures against ImageMagick and Pillow: colours stored with an
// associated alpha are divided by it, 32-bit float samples are scaled to
// 8 bits, in every layout libtiff reads them from.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "player/support/loaded_picture.h"
#include "player/support/netpbm.h"
#include "player/support/picture_references.h"
#include "player/support/temp_dir.h"

namespace {

std::string Sh(const TempDir& dir, const std::string& command) {
  return "cd " + dir.path() + " && (" + command + ") 2>/dev/null";
}

// c.ppm: 256 x 256, red x, green 7x, blue 255 - x; a.ppm: grey y, the
// alpha of row y. Every colour value meets every alpha.
void WriteColoursAndAlphas(const TempDir& dir) {
  ASSERT_TRUE(WritePpm(dir.File("c.ppm"), 256, 256, [](int32_t x, int32_t) {
    return (uint32_t)x << 16 | (uint32_t)(x * 7 & 255) << 8 | (uint32_t)(255 - x);
  }));
  ASSERT_TRUE(WritePpm(dir.File("a.ppm"), 256, 256, [](int32_t, int32_t y) { return (uint32_t)y * 0x010101u; }));
}

// 16-bit samples are divided before they become 8 bits: at alpha 1/255 the
// colours keep all their bits. As ImageMagick reads them at 8 bits (Pillow
// reads no 16-bit RGBA TIFF).
TEST(TiffPictures, AssociatedAlphaOf16BitSamples) {
  TempDir dir;
  WriteColoursAndAlphas(dir);
  ASSERT_TRUE(RunShell(Sh(dir, "convert c.ppm a.ppm -compose CopyOpacity -composite -depth 16 "
                               "-define tiff:alpha=associated tiff:pic && tiffinfo pic | grep -q assoc-alpha && "
                               "tiffinfo pic | grep -q 'Bits/Sample: 16' && convert pic -depth 8 pam:ref.pam")));
  PnmImage magick;
  ASSERT_TRUE(ReadPnm(dir.File("ref.pam"), &magick));
  PictureDifferences d = ComparePictures(LoadArgbPicture(dir.File("pic"), 1), magick, true);
  EXPECT_EQ(d.count, 0) << d.first;
}

// The colours ImageMagick's writer multiplied by the alpha come out as both
// references give them (which agree: the quotient's integer part), the
// alpha as stored. Pillow's RGBA is read as raw bytes.
TEST(TiffPictures, AssociatedAlphaIsDividedOut) {
  TempDir dir;
  WriteColoursAndAlphas(dir);
  ASSERT_TRUE(RunShell(Sh(dir, "convert c.ppm a.ppm -compose CopyOpacity -composite -define tiff:alpha=associated "
                               "-compress lzw tiff:pic && tiffinfo pic | grep -q assoc-alpha && "
                               "convert pic -depth 8 pam:ref.pam && /usr/bin/python3 -c \"from PIL import Image; "
                               "open('pil.rgba', 'wb').write(Image.open('pic').convert('RGBA').tobytes())\"")));
  PnmImage magick, pillow;
  ASSERT_TRUE(ReadPnm(dir.File("ref.pam"), &magick));
  std::vector<uint8_t> raw = ReadFileBytes(dir.File("pil.rgba"));
  ASSERT_EQ(raw.size(), 256u * 256u * 4u);
  pillow.width = pillow.height = 256;
  pillow.hasAlpha = true;
  for (size_t i = 0; i < raw.size(); i += 4)
    pillow.pixels.push_back((uint32_t)raw[i + 3] << 24 | (uint32_t)raw[i] << 16 | (uint32_t)raw[i + 1] << 8 | raw[i + 2]);
  LoadedArgbPicture got = LoadArgbPicture(dir.File("pic"), 1);
  PictureDifferences fromMagick = ComparePictures(got, magick, true), fromPillow = ComparePictures(got, pillow, true);
  EXPECT_EQ(fromMagick.count, 0) << fromMagick.first;
  EXPECT_EQ(fromPillow.count, 0) << fromPillow.first;
}

// Float samples as ImageMagick reads them at 8 bits: 16-bit steps, then the
// top 8 bits (of the transparency, for the alpha). Values outside 0..1 and
// NaN are clamped. (ImageMagick writes no uncompressed float TIFF without
// an error: these are Deflate.)
struct FloatCase {
  const char* name;
  const char* make;  // writes "pic" from tc.ppm (32 x 16 colours) and a.ppm
  bool alpha;
  const char* reference = "convert pic -depth 8 pam:ref.pam";
};

class FloatTiffs : public ::testing::TestWithParam<FloatCase> {};

TEST_P(FloatTiffs, ReadAsImageMagickScalesThem) {
  TempDir dir;
  const FloatCase& c = GetParam();
  ASSERT_TRUE(WritePpm(dir.File("tc.ppm"), 32, 16, [](int32_t x, int32_t y) {
    return (uint32_t)(x * 8) << 16 | (uint32_t)(y * 16 + x % 7) << 8 | (uint32_t)((x * y * 5) & 255);
  }));
  // Not grey: its intensity, the alpha, falls between the 8-bit steps.
  ASSERT_TRUE(WritePpm(dir.File("a.ppm"), 32, 16, [](int32_t x, int32_t y) {
    return (uint32_t)(x * 8) << 16 | (uint32_t)(y * 16) << 8 | (uint32_t)(x * y & 255);
  }));
  ASSERT_TRUE(RunShell(Sh(dir, std::string(c.make) + " && tiffinfo pic | grep -q 'IEEE floating point' && " +
                                   c.reference)));
  PnmImage expected;
  ASSERT_TRUE(ReadPnm(dir.File("ref.pam"), &expected));
  ASSERT_EQ(expected.hasAlpha, c.alpha);
  PictureDifferences d = ComparePictures(LoadArgbPicture(dir.File("pic"), c.alpha ? 1 : 0), expected, c.alpha);
  EXPECT_EQ(d.count, 0) << d.first;
}

#define FLOATS "convert tc.ppm -define quantum:format=floating-point -depth 32 -compress zip "
#define FLOATS_ALPHA \
  "convert tc.ppm a.ppm -compose CopyOpacity -composite -define quantum:format=floating-point -depth 32 -compress zip "

INSTANTIATE_TEST_SUITE_P(
    Layouts, FloatTiffs,
    ::testing::Values(
        FloatCase{"Rgb", FLOATS "tiff:pic", false},
        FloatCase{"RgbAlpha", FLOATS_ALPHA "tiff:pic", true},
        FloatCase{"AssociatedAlpha", FLOATS_ALPHA "-define tiff:alpha=associated tiff:pic", true},
        FloatCase{"SeparatePlanes", FLOATS_ALPHA "-interlace plane tiff:pic", true},
        // Deflate tiles with the floating-point predictor; an upside-down
        // orientation is turned as the 8-bit reader turns it.
        FloatCase{"PredictedTiles", FLOATS "tiff:f.tif && tiffcp -c zip:3 -t -w 16 -l 16 f.tif pic", false},
        FloatCase{"BottomUp", FLOATS "-orient bottom-right tiff:pic && tiffinfo pic | grep -q 'row 0 bottom, col 0 rhs'",
                  false, "convert pic -auto-orient -depth 8 pam:ref.pam"},
        // Pillow writes grey float pictures; its values go past 0..1 and
        // include a NaN.
        FloatCase{"PillowGrey",
                  "/usr/bin/python3 -c \"from PIL import Image; im = Image.new('F', (40, 3)); "
                  "im.putdata([i / 39.0 if i < 40 else [-0.5, 0.3, 1.7, float('nan'), 0.999, 0.0019607844][i % 6] "
                  "for i in range(120)]); im.save('pic', 'TIFF')\"",
                  false}),
    [](const ::testing::TestParamInfo<FloatCase>& info) { return std::string(info.param.name); });

// Tiled pictures in every tile size and layout, uncompressed or LZW, against
// ImageMagick and Pillow. (libtiff refuses an uncompressed tile whose raw
// buffer is not exactly a tile, and rounds its own buffers up to 1 KiB: a
// 32 x 48 tile of RGB, 4608 bytes, was refused where 64 x 64 loaded.) The
// picture, 100 x 70, ends in parts of tiles.
struct TileCase {
  const char* name;
  const char* make;  // writes "pic" from c.ppm, g.pgm, nt.tif (RGB strips) and gt.tif (grey strips)
};

class TiledTiffs : public ::testing::TestWithParam<TileCase> {};

TEST_P(TiledTiffs, ReadAsImageMagickAndPillowReadThem) {
  TempDir dir;
  ASSERT_TRUE(WritePpm(dir.File("c.ppm"), 100, 70, [](int32_t x, int32_t y) {
    return (uint32_t)(x * 3 & 255) << 16 | (uint32_t)(y * 5 & 255) << 8 | (uint32_t)(x * y & 255);
  }));
  ASSERT_TRUE(RunShell(Sh(dir, "ppmtopgm c.ppm > g.pgm && pnmtotiff c.ppm > nt.tif && pnmtotiff g.pgm > gt.tif && " +
                                   std::string(GetParam().make) + " && tiffinfo pic | grep -q 'Tile Width'")));
  PnmImage magick, pillow;
  ASSERT_TRUE(ImageMagickReads(dir.File("pic"), &magick));
  ASSERT_TRUE(PillowReads(dir.File("pic"), &pillow));
  LoadedArgbPicture got = LoadArgbPicture(dir.File("pic"), 0);
  ASSERT_EQ(got.rc, 0);
  PictureDifferences fromMagick = ComparePictures(got, magick, false), fromPillow = ComparePictures(got, pillow, false);
  EXPECT_EQ(fromMagick.count, 0) << fromMagick.first;
  EXPECT_EQ(fromPillow.count, 0) << fromPillow.first;
}

INSTANTIATE_TEST_SUITE_P(
    Tiles, TiledTiffs,
    ::testing::Values(TileCase{"Rgb32x48", "tiffcp -t -w 32 -l 48 nt.tif pic"},
                      TileCase{"Rgb16x16", "tiffcp -t -w 16 -l 16 nt.tif pic"},
                      TileCase{"Rgb64x64", "tiffcp -t -w 64 -l 64 nt.tif pic"},
                      TileCase{"RgbLzw32x48", "tiffcp -c lzw -t -w 32 -l 48 nt.tif pic"},
                      TileCase{"RgbSeparatePlanes32x48", "tiffcp -p separate -t -w 32 -l 48 nt.tif pic"},
                      TileCase{"Grey32x48", "tiffcp -t -w 32 -l 48 gt.tif pic"},
                      TileCase{"ImageMagickRgb32x48",
                               "convert c.ppm -compress none -define tiff:tile-geometry=32x48 tiff:pic"}),
    [](const ::testing::TestParamInfo<TileCase>& info) { return std::string(info.param.name); });

// Sets the byte count of a little-endian TIFF's first tile (the first value
// of its TileByteCounts, SHORT or LONG, in the entry or where it points).
bool SetFirstTileByteCount(std::vector<uint8_t>* b, uint32_t count) {
  auto u16 = [&](size_t at) { return (uint32_t)(*b)[at] | (uint32_t)(*b)[at + 1] << 8; };
  auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
  if (b->size() < 8 || (*b)[0] != 'I') return false;
  size_t ifd = u32(4);
  for (uint32_t i = 0, n = u16(ifd); i < n; i++) {
    size_t entry = ifd + 2 + 12 * i;
    if (u16(entry) != 325) continue;
    uint32_t type = u16(entry + 2), values = u32(entry + 4);
    size_t at = (type == 3 ? 2 * values : 4 * values) <= 4 ? entry + 8 : u32(entry + 8);
    for (int k = 0; k < (type == 3 ? 2 : 4); k++) (*b)[at + k] = (uint8_t)(count >> (8 * k));
    return true;
  }
  return false;
}

// The tile buffer holds one tile: an uncompressed tile stored with more bytes
// than a tile is still refused, one with fewer fails as it is decoded.
TEST(TiledTiffByteCounts, OtherThanATileAreRefused) {
  TempDir dir;
  ASSERT_TRUE(WritePpm(dir.File("c.ppm"), 64, 48, [](int32_t x, int32_t y) { return (uint32_t)(x * 4 + y) * 0x010203u; }));
  ASSERT_TRUE(RunShell(Sh(dir, "pnmtotiff c.ppm > nt.tif && tiffcp -t -w 32 -l 48 nt.tif pic")));
  std::vector<uint8_t> whole = ReadFileBytes(dir.File("pic"));
  for (uint32_t count : {4608u, 4609u, 4607u, 1u, 0xFFFFu}) {
    std::vector<uint8_t> bytes = whole;
    ASSERT_TRUE(SetFirstTileByteCount(&bytes, count));
    EXPECT_EQ(LoadArgbPicture(dir.Write("bad", bytes), 0).rc, count == 4608 ? 0 : 1044) << count;
  }
}

}  // namespace
