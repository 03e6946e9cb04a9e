// PCX pictures through our reader, against netpbm, Pillow and ImageMagick
// reading the same files: made by ffmpeg, Pillow, netpbm and ImageMagick in
// every layout the reader takes. (Pillow reads no PCX of packed 2- or 4-bit
// pixels.) (ImageMagick 6.9 shows 1-bit pictures in
// inverse, against the palette they carry: not compared there.)
#include <gtest/gtest.h>

#include <string>

#include "player/support/picture_references.h"
#include "player/support/temp_dir.h"

namespace {

struct PcxCase {
  const char* name;
  const char* make;  // writes a.pcx in the scratch directory
  bool pillow;       // Pillow reads the layout
  bool magick;       // ImageMagick reads it right
};

// A dithered ramp: black and white pixels in every column, so that columns
// read from a line's padding bits show.
#define RAMP "pgmramp -lr 140 30 | pamditherbw -threshold | pamtopnm > ramp.pbm && pnmtopng ramp.pbm > ramp.png && "

class PcxPictures : public ::testing::TestWithParam<PcxCase> {};

TEST_P(PcxPictures, ReadAsNetpbmPillowAndImageMagickReadThem) {
  TempDir dir;
  const PcxCase& c = GetParam();
  ASSERT_TRUE(RunShell("cd " + dir.path() + " && " + c.make + " 2>/dev/null && pcxtoppm a.pcx > netpbm.ppm 2>/dev/null"));
  std::string file = dir.File("a.pcx");
  LoadedPicture got = LoadPictureFile(file);
  ASSERT_EQ(got.rc, 0);
  PnmImage netpbm, pillow, magick;
  ASSERT_TRUE(ReadPnm(dir.File("netpbm.ppm"), &netpbm));
  ASSERT_TRUE(!c.pillow || PillowReads(file, &pillow));
  ASSERT_TRUE(!c.magick || ImageMagickReads(file, &magick));
  ASSERT_EQ(got.width, netpbm.width);
  ASSERT_EQ(got.height, netpbm.height);
  for (size_t i = 0; i < got.pixels.size(); i++) {
    ASSERT_EQ(got.pixels[i], netpbm.pixels[i] & 0xFFFFFF) << "pixel " << i;
    if (c.pillow) { ASSERT_EQ(got.pixels[i], pillow.pixels[i] & 0xFFFFFF) << "pixel " << i; }
    if (c.magick) { ASSERT_EQ(got.pixels[i], magick.pixels[i] & 0xFFFFFF) << "pixel " << i; }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, PcxPictures,
    ::testing::Values(
        // One bit a pixel, 140 wide: each line has 4 bits of padding.
        PcxCase{"FfmpegMonob", RAMP "ffmpeg -v error -i ramp.png -pix_fmt monob a.pcx", true, false},
        // Pillow writes 1-bit pictures with a version-2 header.
        PcxCase{"PillowVersion2", RAMP "/usr/bin/python3 -c \"from PIL import Image; "
                                  "Image.open('ramp.png').convert('1').save('a.pcx')\"", true, false},
        PcxCase{"NetpbmBitmap", RAMP "ppmtopcx ramp.pbm > a.pcx", true, false},
        PcxCase{"FourPlanes", "ppmpat -gingham3 37 11 | ppmtopcx -planes 4 > a.pcx", true, true},
        PcxCase{"ThreePlanes", "ppmpat -gingham3 37 11 | ppmtopcx -planes 3 > a.pcx", false, true},
        PcxCase{"EightBit", "ppmpat -gingham3 37 11 | ppmtopcx -8bit > a.pcx", true, true},
        PcxCase{"ImageMagickEightBit", "convert rose: -colors 16 -type palette pcx:a.pcx", true, true},
        PcxCase{"TwentyFourBit", "ppmpat -camo 37 11 | ppmtopcx -24bit > a.pcx", true, true},
        // One plane of packed pixels, 2 or 4 bits each, from the header's
        // palette; 37 wide, so each line ends in padding bits.
        PcxCase{"PackedTwoBits",
                "ppmpat -gingham3 37 11 | pnmquant 4 2>/dev/null | ppmtopcx -packed > a.pcx 2>/dev/null && "
                "head -c 4 a.pcx | od -An -tu1 | grep -q ' 1 *2$'",
                false, true},
        PcxCase{"PackedFourBits",
                "ppmpat -gingham3 37 11 | ppmtopcx -packed > a.pcx 2>/dev/null && "
                "head -c 4 a.pcx | od -An -tu1 | grep -q ' 1 *4$'",
                false, true}),
    [](const ::testing::TestParamInfo<PcxCase>& info) { return std::string(info.param.name); });

// Damage: a header of a layout not read, a line too short for the width,
// rows cut short. Each is refused as no picture we can load.
TEST(PcxPictures, DamageIsRefused) {
  TempDir dir;
  ASSERT_TRUE(RunShell("cd " + dir.path() + " && ppmpat -gingham3 30 20 | ppmtopcx -8bit > a.pcx 2>/dev/null"));
  std::vector<uint8_t> whole = dir.Read("a.pcx");
  ASSERT_EQ(LoadPictureFile(dir.File("a.pcx")).rc, 0);
  struct {
    const char* name;
    size_t at;
    uint8_t value;
    size_t keep;
  } cases[] = {{"three bits a pixel", 3, 3, 0},     {"five planes", 65, 5, 0},
               {"a line of 8 bytes", 66, 8, 0},     {"version 1", 1, 1, 0},
               {"rows cut short", 0, 10, 128 + 10}, {"header only", 0, 10, 100}};
  for (const auto& c : cases) {
    std::vector<uint8_t> bytes = whole;
    bytes[c.at] = c.value;
    if (c.keep != 0) bytes.resize(c.keep);
    EXPECT_EQ(LoadPictureFile(dir.Write("bad.pcx", bytes)).rc, 1044) << c.name;
  }
}

}  // namespace
