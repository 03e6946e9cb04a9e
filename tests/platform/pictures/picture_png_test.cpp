// PNG pictures of RGB samples with a transparent colour (tRNS): that
// colour's pixels become transparent, as ImageMagick and Pillow read them,
// and the picture has an alpha channel. 16-bit samples are compared with
// the colour at all 16 bits (as ImageMagick does; Pillow makes no 16-bit
// colour transparent), so a pixel that differs only in its low bytes stays
// opaque.
#include <gtest/gtest.h>

#include <string>

#include "platform/pictures/picture_load.h"
#include "player/support/loaded_picture.h"
#include "player/support/picture_references.h"
#include "player/support/temp_dir.h"

namespace {

struct TransparentRgbCase {
  const char* name;
  const char* make;  // writes "pic" in the scratch directory
  bool pillow;       // Pillow makes the colour transparent too
  int32_t transparent;  // how many pixels the colour covers
};

// t8.ppm: 40 x 20 pixels of more colours than a palette holds (so that
// pnmtopng writes RGB), every fifth one 0x123456. t16.ppm: the same at 16
// bits, the colour 0x1212/0x3434/0x5656 at every fifth pixel and beside it
// 0x1213/0x3434/0x5656, which is the same colour in its top bytes; every
// other sample is a multiple of 257, which both references scale to 8 bits
// alike.
const char* kPictures =
    "/usr/bin/python3 -c \"import struct\n"
    "def put(name, maxval, pixel):\n"
    "  out = bytearray(b'P6\\\\n40 20\\\\n%d\\\\n' % maxval)\n"
    "  for y in range(20):\n"
    "    for x in range(40): out += pixel(x, y)\n"
    "  open(name, 'wb').write(out)\n"
    "def p8(x, y): return bytes((0x12, 0x34, 0x56) if x % 5 == 0 else (x * 6 % 256, y * 12, (x * y + 1) % 256))\n"
    "def p16(x, y):\n"
    "  c = (0x1212, 0x3434, 0x5656) if x % 5 == 0 else (0x1213, 0x3434, 0x5656) if x % 5 == 1 else "
    "(x * 6 * 257, y * 12 * 257, (x * y + 1) % 256 * 257)\n"
    "  return struct.pack('>HHH', *c)\n"
    "put('t8.ppm', 255, p8)\n"
    "put('t16.ppm', 65535, p16)\" && ";

class TransparentRgbPng : public ::testing::TestWithParam<TransparentRgbCase> {};

TEST_P(TransparentRgbPng, TheColourIsTransparentAsTheReferencesReadIt) {
  TempDir dir;
  const TransparentRgbCase& c = GetParam();
  // The picture is of RGB samples (colour type 2) with a tRNS chunk.
  ASSERT_TRUE(RunShell("cd " + dir.path() + " && " + kPictures + c.make + " 2>/dev/null && "
                       "od -An -tu1 -j25 -N1 pic | grep -q '^ *2$' && grep -q tRNS pic"));
  std::string pic = dir.File("pic");
  PnmImage magick, pillow;
  ASSERT_TRUE(ImageMagickReads(pic, &magick));
  ASSERT_TRUE(!c.pillow || PillowReads(pic, &pillow));
  LoadedArgbPicture got = LoadArgbPicture(pic, 1);
  ASSERT_EQ(got.rc, 0);
  int32_t transparent = 0;
  for (uint8_t a : got.alpha) transparent += a == 0 ? 1 : a == 255 ? 0 : 1000;
  EXPECT_EQ(transparent, c.transparent);
  PictureDifferences fromMagick = ComparePictures(got, magick, true);
  EXPECT_EQ(fromMagick.count, 0) << fromMagick.first;
  if (c.pillow) {
    PictureDifferences fromPillow = ComparePictures(got, pillow, true);
    EXPECT_EQ(fromPillow.count, 0) << fromPillow.first;
  }
  zvPictureInfo info;
  ASSERT_EQ(QueryPictureInfo(pic.c_str(), &info), 0);
  EXPECT_EQ(info.depth, 32);
  EXPECT_EQ(info.hasAlpha, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Writers, TransparentRgbPng,
    ::testing::Values(
        TransparentRgbCase{"Netpbm", "pnmtopng -transparent=rgb:12/34/56 t8.ppm > pic", true, 160},
        TransparentRgbCase{"Pillow",
                           "/usr/bin/python3 -c \"from PIL import Image; "
                           "Image.open('t8.ppm').save('pic', 'PNG', transparency=(0x12, 0x34, 0x56))\"",
                           true, 160},
        TransparentRgbCase{"NetpbmInterlaced", "pnmtopng -interlace -transparent=rgb:12/34/56 t8.ppm > pic", true, 160},
        TransparentRgbCase{"Netpbm16Bit", "pnmtopng -transparent=rgb:1212/3434/5656 t16.ppm > pic", false, 160}),
    [](const ::testing::TestParamInfo<TransparentRgbCase>& info) { return std::string(info.param.name); });

// Without loadalpha the picture loads with its colours as the file stores
// them, the transparent colour's pixels included.
TEST(TransparentRgbPng, WithoutAlphaTheColoursAreKept) {
  TempDir dir;
  ASSERT_TRUE(RunShell("cd " + dir.path() + " && " + kPictures +
                       "pnmtopng -transparent=rgb:12/34/56 t8.ppm > pic && pnmtopng t8.ppm > opaque 2>/dev/null"));
  LoadedArgbPicture got = LoadArgbPicture(dir.File("pic"), 0), opaque = LoadArgbPicture(dir.File("opaque"), 0);
  ASSERT_EQ(got.rc, 0);
  ASSERT_EQ(opaque.rc, 0);
  ASSERT_EQ(got.pixels.size(), opaque.pixels.size());
  for (size_t i = 0; i < got.pixels.size(); i++) {
    ASSERT_EQ(got.pixels[i] & 0xFFFFFF, opaque.pixels[i]) << "pixel " << i;
    ASSERT_EQ(got.pixels[i] >> 24, i % 5 == 0 ? 0u : 255u) << "pixel " << i;
  }
}

}  // namespace
