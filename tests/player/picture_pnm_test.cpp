// PNM pictures through our reader: every kind (P1..P6) at samples of other
// largest values than 255, up to 16 bits, scaled to 8 bits as netpbm scales
// (rounded: (v x 255 + maxval / 2) / maxval), against netpbm's pamdepth and
// Pillow reading the same files.
#include <gtest/gtest.h>

#include <string>

#include "player/support/picture_references.h"
#include "player/support/temp_dir.h"

namespace {

struct PnmCase {
  const char* name;
  const char* make;  // writes a.pnm in the scratch directory
  bool pillow;       // Pillow scales the file to 8 bits too
};

// 32 x 16 pixels of 512 colours; a grey ramp of every value.
#define COLOURS "pamseq 3 7 | pamtopnm -assume | pamdepth 255 > seq.ppm && " \
                "(printf 'P6\\n32 16\\n255\\n'; tail -c 1536 seq.ppm) > tc.ppm && "
#define GREYS "pgmramp -lr 256 3 > ramp.pgm && "

class PnmPictures : public ::testing::TestWithParam<PnmCase> {};

TEST_P(PnmPictures, ScaledAsNetpbmScales) {
  TempDir dir;
  const PnmCase& c = GetParam();
  ASSERT_TRUE(RunShell("cd " + dir.path() + " && " + c.make + " 2>/dev/null && pamdepth 255 a.pnm > ref.pnm"));
  PnmImage expected, pillow;
  ASSERT_TRUE(ReadPnm(dir.File("ref.pnm"), &expected));
  ASSERT_TRUE(!c.pillow || PillowReads(dir.File("a.pnm"), &pillow));
  LoadedPicture got = LoadPictureFile(dir.File("a.pnm"));
  ASSERT_EQ(got.rc, 0);
  ASSERT_EQ(got.width, expected.width);
  ASSERT_EQ(got.height, expected.height);
  for (size_t i = 0; i < got.pixels.size(); i++) {
    ASSERT_EQ(got.pixels[i], expected.pixels[i] & 0xFFFFFF) << "pixel " << i;
    if (c.pillow) ASSERT_EQ(got.pixels[i], pillow.pixels[i] & 0xFFFFFF) << "pixel " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, PnmPictures,
    ::testing::Values(
        PnmCase{"Ppm16Bit", COLOURS "pamdepth 65535 tc.ppm > a.pnm", true},
        PnmCase{"Ppm16BitImageMagick", COLOURS "convert tc.ppm -depth 16 ppm:a.pnm", true},
        PnmCase{"Pgm16Bit", GREYS "pamdepth 65535 ramp.pgm > a.pnm", false},
        PnmCase{"Pgm16BitImageMagick", GREYS "convert ramp.pgm -depth 16 pgm:a.pnm", false},
        PnmCase{"PlainPpm16Bit", COLOURS "pamdepth 65535 tc.ppm | pamtopnm -plain > a.pnm", true},
        PnmCase{"PlainPgm16Bit", GREYS "pamdepth 65535 ramp.pgm | pamtopnm -plain > a.pnm", false},
        PnmCase{"Ppm1000", COLOURS "pamdepth 1000 tc.ppm > a.pnm", false},
        PnmCase{"Pgm4095", GREYS "pamdepth 4095 ramp.pgm > a.pnm", false},
        // Below 255 the samples are scaled up, rounded.
        PnmCase{"PlainPgm100", GREYS "pamdepth 100 ramp.pgm | pamtopnm -plain > a.pnm", false},
        PnmCase{"Ppm7", COLOURS "pamdepth 7 tc.ppm > a.pnm", true},
        PnmCase{"Ppm255", COLOURS "cp tc.ppm a.pnm", true},
        PnmCase{"Pbm", "pbmmake -g 21 6 > a.pnm", true},
        PnmCase{"PlainPbm", "pbmmake -g 21 6 | pamtopnm -plain > a.pnm", true}),
    [](const ::testing::TestParamInfo<PnmCase>& info) { return std::string(info.param.name); });

// Grey maps keep their pens: a grey ramp of 256 entries, the depth that of
// the greys in use.
TEST(PnmPictures, GreyMapsArePens) {
  TempDir dir;
  ASSERT_TRUE(RunShell("cd " + dir.path() + " && pgmramp -lr 4 1 | pamdepth 65535 > a.pgm"));
  LoadedPicture got = LoadPictureFile(dir.File("a.pgm"));
  ASSERT_EQ(got.rc, 0);
  ASSERT_TRUE(got.hasPalette);
  for (uint32_t i = 0; i < 256; i++) EXPECT_EQ(got.palette[i], i * 0x010101u);
  EXPECT_EQ(got.pixels, (std::vector<uint32_t>{0x000000, 0x555555, 0xAAAAAA, 0xFFFFFF}));
}

// Damage and largest samples out of range are refused; samples past the
// largest are taken as the largest.
TEST(PnmPictures, HeadersAndSamples) {
  TempDir dir;
  struct {
    const char* name;
    std::string text;
    int32_t rc;
    uint32_t first;
  } cases[] = {{"maxval 0", "P5 1 1 0\n\1", 1044, 0},
               {"maxval 65536", "P5 1 1 65536\n\1\1", 1044, 0},
               {"no space after maxval", "P5 1 1 255x\1", 1044, 0},
               {"rows cut short", "P6 2 1 65535\n\1\2\3\4\5\6\7", 1044, 0},
               {"plain sample past maxval", "P2 1 1 100\n200\n", 0, 0xFFFFFF},
               {"plain word not a number", "P3 1 1 255\n1 2 x\n", 1044, 0},
               {"binary sample past maxval", std::string("P6 1 1 300\n\x01\x2D\0\0\0\0", 17), 0, 0xFF0000},
               {"comment in the raster", "P2 2 1 255\n# a comment\n10 # and one more\n20\n", 0, 0x0A0A0A}};
  for (const auto& c : cases) {
    LoadedPicture got = LoadPictureFile(dir.Write("a.pnm", std::vector<uint8_t>(c.text.begin(), c.text.end())));
    EXPECT_EQ(got.rc, c.rc) << c.name;
    if (c.rc == 0 && got.rc == 0) EXPECT_EQ(got.pixels[0], c.first) << c.name;
  }
}

}  // namespace
