// PNM pictures through our reader: every kind (P1..P7) at samples of other
// largest values than 255, up to 16 bits, scaled to 8 bits as netpbm scales
// (rounded: (v x 255 + maxval / 2) / maxval), against netpbm's pamdepth and
// Pillow reading the same files.
#include <gtest/gtest.h>

#include <string>

#include "platform/pictures/picture_load.h"
#include "player/support/loaded_picture.h"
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
    if (c.pillow) { ASSERT_EQ(got.pixels[i], pillow.pixels[i] & 0xFFFFFF) << "pixel " << i; }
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

// PAM (P7) pictures of every tuple type we read, written by netpbm and
// ImageMagick at 8 and 16 bits and other largest samples, against netpbm's
// pamdepth and ImageMagick reading the same files. Alpha types give an alpha
// channel; the others load opaque.
struct PamCase {
  const char* name;
  const char* make;  // writes a.pam in the scratch directory
  bool alpha;        // its tuple type has an alpha
  bool magick;       // ImageMagick scales its samples to 8 bits as netpbm does
};

// tc.ppm and al.pgm: 32 x 16 colours and alphas; ramp.pgm and ral.pgm: 256 x 3
// greys and alphas.
#define PAM_SOURCES COLOURS GREYS "pgmramp -lr 32 16 > al.pgm && pgmramp -tb 256 3 > ral.pgm && "

class PamPictures : public ::testing::TestWithParam<PamCase> {};

TEST_P(PamPictures, ReadAsNetpbmAndImageMagickReadThem) {
  TempDir dir;
  const PamCase& c = GetParam();
  ASSERT_TRUE(RunShell("cd " + dir.path() + " && (" PAM_SOURCES + c.make +
                       ") 2>/dev/null && head -c 3 a.pam | grep -q P7 && pamdepth 255 a.pam > ref.pam 2>/dev/null"));
  PnmImage netpbm, magick;
  ASSERT_TRUE(ReadPnm(dir.File("ref.pam"), &netpbm));
  ASSERT_EQ(netpbm.hasAlpha, c.alpha);
  ASSERT_TRUE(!c.magick || ImageMagickReads(dir.File("a.pam"), &magick));
  LoadedArgbPicture got = LoadArgbPicture(dir.File("a.pam"), c.alpha ? 1 : 0);
  ASSERT_EQ(got.rc, 0);
  PictureDifferences d = ComparePictures(got, netpbm, c.alpha);
  EXPECT_EQ(d.count, 0) << d.first;
  if (c.magick) {
    d = ComparePictures(got, magick, c.alpha);
    EXPECT_EQ(d.count, 0) << d.first;
  }
  zvPictureInfo info;
  ASSERT_EQ(QueryPictureInfo(dir.File("a.pam").c_str(), &info), 0);
  EXPECT_EQ(info.hasAlpha, c.alpha ? 1 : 0);
  EXPECT_EQ(info.width, netpbm.width);
  EXPECT_EQ(info.height, netpbm.height);
}

#define IM_RGBA "convert tc.ppm al.pgm -compose CopyOpacity -composite "
#define IM_GREY_ALPHA "convert ramp.pgm ral.pgm -compose CopyOpacity -composite "

INSTANTIATE_TEST_SUITE_P(
    TupleTypes, PamPictures,
    ::testing::Values(
        PamCase{"NetpbmRgb", "pamtopam < tc.ppm > a.pam", false, true},
        PamCase{"NetpbmRgb16Bit", "pamdepth 65535 tc.ppm | pamtopam > a.pam", false, true},
        PamCase{"NetpbmRgb1000", "pamdepth 1000 tc.ppm | pamtopam > a.pam", false, false},
        PamCase{"NetpbmRgbAlpha", "pamstack -tupletype=RGB_ALPHA tc.ppm al.pgm > a.pam", true, true},
        PamCase{"NetpbmRgbAlpha16Bit", "pamstack -tupletype=RGB_ALPHA tc.ppm al.pgm | pamdepth 65535 > a.pam", true, true},
        PamCase{"NetpbmRgbAlpha7", "pamstack -tupletype=RGB_ALPHA tc.ppm al.pgm | pamdepth 7 > a.pam", true, false},
        PamCase{"NetpbmGrey", "pamtopam < ramp.pgm > a.pam", false, true},
        PamCase{"NetpbmGrey16Bit", "pamdepth 65535 ramp.pgm | pamtopam > a.pam", false, true},
        PamCase{"NetpbmGreyAlpha", "pamstack -tupletype=GRAYSCALE_ALPHA ramp.pgm ral.pgm > a.pam", true, true},
        PamCase{"NetpbmGreyAlpha4095",
                "pamstack -tupletype=GRAYSCALE_ALPHA ramp.pgm ral.pgm | pamdepth 4095 > a.pam", true, false},
        PamCase{"NetpbmBlackAndWhite", "pbmmake -g 21 6 | pamtopam > a.pam", false, true},
        PamCase{"ImageMagickRgb", "convert tc.ppm pam:a.pam", false, true},
        PamCase{"ImageMagickRgbAlpha", IM_RGBA "pam:a.pam", true, true},
        PamCase{"ImageMagickRgbAlpha16Bit", IM_RGBA "-depth 16 pam:a.pam", true, true},
        PamCase{"ImageMagickGrey", "convert ramp.pgm pam:a.pam", false, true},
        PamCase{"ImageMagickGreyAlpha", IM_GREY_ALPHA "pam:a.pam", true, true},
        // Comments and blank lines among the header's lines (ImageMagick
        // reads no PAM with a comment).
        PamCase{"Comments",
                "pamstack -tupletype=RGB_ALPHA tc.ppm al.pgm > x.pam && "
                "(head -c 3 x.pam; printf '# a comment\\n\\n# another one\\n'; tail -c +4 x.pam) > a.pam",
                true, false}),
    [](const ::testing::TestParamInfo<PamCase>& info) { return std::string(info.param.name); });

// Grey maps, and grey PAMs, keep their pens: a grey ramp of 256 entries, the
// depth that of the greys in use. Without an alpha they have no alpha
// channel to load.
TEST(PnmPictures, GreyMapsArePens) {
  TempDir dir;
  ASSERT_TRUE(RunShell("cd " + dir.path() + " && pgmramp -lr 4 1 | pamdepth 65535 > a.pgm && pamtopam < a.pgm > a.pam"));
  for (const char* name : {"a.pgm", "a.pam"}) {
    LoadedPicture got = LoadPictureFile(dir.File(name));
    ASSERT_EQ(got.rc, 0) << name;
    ASSERT_TRUE(got.hasPalette) << name;
    for (uint32_t i = 0; i < 256; i++) EXPECT_EQ(got.palette[i], i * 0x010101u) << name;
    EXPECT_EQ(got.pixels, (std::vector<uint32_t>{0x000000, 0x555555, 0xAAAAAA, 0xFFFFFF})) << name;
    EXPECT_EQ(LoadPictureFile(dir.File(name), -1, 0, nullptr, 1).rc, 1169) << name;
  }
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
    if (c.rc == 0 && got.rc == 0) { EXPECT_EQ(got.pixels[0], c.first) << c.name; }
  }
}

}  // namespace
