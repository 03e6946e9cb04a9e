// Our ILBM/PBM decoder against netpbm's ilbmtoppm, on pictures made by
// netpbm's generators and ppmtoilbm, or by our own writer for the kinds
// ppmtoilbm does not write (EHB, PBM, 32 planes, no-op run bytes).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "gfx/argb.h"
#include "gfx/plane.h"
#include "pictures/ilbm.h"
#include "platform/pictures/picture_load.h"
#include "player/support/ilbm_writer.h"
#include "player/support/netpbm.h"
#include "player/support/temp_dir.h"

namespace {

// The fields start as a failed load would leave them: rc -1, no size and no pixels. rc, width,
// height and key are filled in only by Load's call.
struct Loaded {
  int32_t rc = -1, width = 0, height = 0, key = -1;
  std::vector<uint32_t> pixels;
};

// Loads the file through LoadPictureDT and copies its width × height ARGB words into a vector, so
// the caller owns nothing. Colour defaults to -1, makeKey to 0, and there is no palette override.
Loaded Load(const std::string& path, int32_t colour = -1, int32_t makeKey = 0,
            const uint32_t* paletteOverride = nullptr) {
  Loaded l;
  uint8_t* pixels = nullptr;
  l.rc = LoadPictureDT(path.c_str(), paletteOverride, colour, makeKey, 0, &pixels, nullptr, nullptr,
                       &l.key, &l.width, &l.height);
  if (l.rc == 0) {
    // The width is cast to size_t before the multiply, so the pixel count is not computed in
    // int32_t.
    for (size_t i = 0; i < (size_t)l.width * l.height; i++) l.pixels.push_back(ARGBWord(pixels, i));
    FreeARGB(pixels);
  }
  return l;
}

// Our pixels' colours equal ilbmtoppm's for the same file, pixel by pixel.
// HAM6 pictures are compared in the four bits per channel they hold: where
// ilbmtoppm keeps the low nibble of the previous pixel, we show a HAM6
// colour as the hardware does, every nibble repeated (0x5 -> 0x55).
void ExpectSameAsIlbmtoppm(const TempDir& dir, const std::string& ilbm, bool ham6 = false) {
  std::string ref = dir.File("ref.ppm");
  // ilbmtoppm's errors are discarded; a failing command fails the test through RunShell's result.
  ASSERT_TRUE(RunShell("ilbmtoppm " + ilbm + " > " + ref + " 2>/dev/null"));
  PnmImage expected;
  ASSERT_TRUE(ReadPnm(ref, &expected));
  Loaded got = Load(ilbm);
  ASSERT_EQ(got.rc, 0);
  ASSERT_EQ(got.width, expected.width);
  ASSERT_EQ(got.height, expected.height);
  // The width and height were asserted equal just above, so got.pixels and expected.pixels index
  // the same pixel in the same row-major order.
  for (size_t i = 0; i < got.pixels.size(); i++) {
    // For HAM6 only the high nibble of each channel is compared. For example, our 0x55 and
    // ilbmtoppm's 0x5A both become 0x50.
    uint32_t keep = ham6 ? 0xF0F0F0 : 0xFFFFFF;
    ASSERT_EQ(got.pixels[i] & keep, expected.pixels[i] & keep)
        << "pixel " << i % got.width << "," << i / got.width;
    if (ham6) {
      // Each channel's low nibble must repeat its high one. For 0x556677, the shifted and masked
      // value is 0x050607, which equals 0x556677 & 0x0F0F0F.
      ASSERT_EQ(got.pixels[i] >> 4 & 0x0F0F0F, got.pixels[i] & 0x0F0F0F);
    }
    // The top byte of every decoded pixel must be zero.
    ASSERT_EQ(got.pixels[i] >> 24, 0u);
  }
}

// The generator writes a PPM that ppmtoilbm converts with options. ham6 switches
// ExpectSameAsIlbmtoppm to the nibble comparison.
struct NetpbmCase {
  const char* name;
  const char* generator;
  const char* options;  // ppmtoilbm's
  bool ham6 = false;
};

class IlbmAgainstNetpbm : public ::testing::TestWithParam<NetpbmCase> {};

TEST_P(IlbmAgainstNetpbm, DecodesTheSamePixels) {
  TempDir dir;
  const NetpbmCase& c = GetParam();
  std::string ilbm = dir.File("a.ilbm");
  // The two commands are joined by &&, so ppmtoilbm runs only if the generator succeeded.
  ASSERT_TRUE(RunShell(std::string(c.generator) + " > " + dir.File("a.ppm") + " 2>/dev/null && ppmtoilbm " +
                       c.options + " " + dir.File("a.ppm") + " > " + ilbm + " 2>/dev/null"));
  ExpectSameAsIlbmtoppm(dir, ilbm, c.ham6);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, IlbmAgainstNetpbm,
    ::testing::Values(
        NetpbmCase{"TwoPlanesPacked", "ppmpat -gingham3 37 5", ""},
        NetpbmCase{"Stored", "ppmpat -gingham3 37 5", "-nocompress"},
        NetpbmCase{"OneColour", "ppmmake rgb:12/34/56 17 3", ""},
        NetpbmCase{"EightPlanes", "pgmramp -lr 200 3", "-maxplanes 8"},
        NetpbmCase{"Deep24", "ppmpat -camo 41 9", "-24"},
        NetpbmCase{"Deep24Stored", "ppmpat -camo 41 9", "-24 -nocompress"},
        NetpbmCase{"Ham6", "ppmpat -camo 41 9", "-ham6", true},
        NetpbmCase{"Ham8", "ppmpat -camo 41 9", "-ham8"},
        NetpbmCase{"MaskPlane", "ppmpat -gingham2 23 4", "-mmethod maskplane"},
        NetpbmCase{"TransparentColour", "ppmpat -gingham2 23 4", "-mmethod transparentcolor"}),
    [](const ::testing::TestParamInfo<NetpbmCase>& info) { return std::string(info.param.name); });

// Pens 0..n-1 in a repeating, row-shifted order.
std::vector<uint32_t> PenPattern(int32_t width, int32_t height, int32_t pens) {
  std::vector<uint32_t> v;
  for (int32_t y = 0; y < height; y++)
    for (int32_t x = 0; x < width; x++) v.push_back((uint32_t)((x * 7 + y * 3 + x / 5) % pens));
  return v;
}

std::vector<uint32_t> Palette(int32_t n) {
  std::vector<uint32_t> p;
  // Each entry is i × 0x0B1D27 + 0x102030, kept to 24 bits. For example, i = 1 gives 0x1B3D57.
  for (int32_t i = 0; i < n; i++) p.push_back((uint32_t)(i * 0x0B1D27 + 0x102030) & 0xFFFFFF);
  return p;
}

struct WrittenCase {
  const char* name;
  IlbmSpec spec;
};

// The palette has colours entries, and the pixels use pens distinct values. The EHB case asks for
// 64 pens against 32 entries, so pens 32..63 have no palette entry of their own.
IlbmSpec Spec(int32_t width, int32_t height, int32_t planes, int32_t colours, int32_t pens) {
  IlbmSpec s;
  s.width = width;
  s.height = height;
  s.planes = planes;
  s.palette = Palette(colours);
  s.pixels = PenPattern(width, height, pens);
  return s;
}

std::vector<WrittenCase> WrittenCases() {
  std::vector<WrittenCase> cases;
  IlbmSpec ehb = Spec(29, 5, 6, 32, 64);
  ehb.camg = ZV_CAMG_EHB;
  cases.push_back({"ExtraHalfbrite", ehb});
  IlbmSpec pbm = Spec(14, 4, 8, 256, 256);
  pbm.pbm = true;
  cases.push_back({"ChunkyPbm", pbm});
  IlbmSpec noop = Spec(40, 3, 3, 8, 8);
  noop.noOpBytes = true;
  cases.push_back({"NoOpRunBytes", noop});
  IlbmSpec one = Spec(70, 3, 1, 2, 2);
  cases.push_back({"OnePlaneWide", one});
  IlbmSpec deepMasked;
  deepMasked.width = 21;
  deepMasked.height = 3;
  deepMasked.planes = 24;
  deepMasked.masking = 1;
  // There are 63 = 21 × 3 pixels, with every third pixel (i % 3 == 0) given a mask bit of 0.
  // Values run up to 62 × 0x040812 = 0xF9F45C, within 24 bits.
  for (int32_t i = 0; i < 63; i++) {
    deepMasked.pixels.push_back((uint32_t)i * 0x040812u);
    deepMasked.mask.push_back((uint8_t)(i % 3 != 0));
  }
  cases.push_back({"Deep24WithMaskPlane", deepMasked});
  // At 16 pixels wide, each plane row is exactly one 16-bit word, and the rows are stored
  // uncompressed.
  IlbmSpec five = Spec(16, 2, 5, 32, 32);
  five.compression = 0;
  cases.push_back({"FivePlanesExactWords", five});
  return cases;
}

class IlbmWrittenAgainstNetpbm : public ::testing::TestWithParam<WrittenCase> {};

TEST_P(IlbmWrittenAgainstNetpbm, DecodesTheSamePixels) {
  TempDir dir;
  std::string ilbm = dir.Write("w.ilbm", WriteIlbm(GetParam().spec));
  ExpectSameAsIlbmtoppm(dir, ilbm);
}

INSTANTIATE_TEST_SUITE_P(Kinds, IlbmWrittenAgainstNetpbm, ::testing::ValuesIn(WrittenCases()),
                         [](const ::testing::TestParamInfo<WrittenCase>& info) {
                           return std::string(info.param.name);
                         });

// Deep pictures from our writer: 24 planes as ilbmtoppm reads them (which
// proves the writer's plane order), and 32 planes (which ilbmtoppm does not
// read) with the same colour planes and the alpha planes in the top byte.
TEST(IlbmDeep, TwentyFourAndThirtyTwoPlanes) {
  TempDir dir;
  IlbmSpec s;
  s.width = 19;
  s.height = 3;
  s.planes = 24;
  // The 57 pixels set all four bytes (i = 0 gives 0x11223344). The 24-plane pass therefore proves
  // the top byte is dropped, and the 32-plane pass that it is kept.
  for (int32_t i = 0; i < s.width * s.height; i++) s.pixels.push_back((uint32_t)(i * 0x05030201u + 0x11223344u));
  ExpectSameAsIlbmtoppm(dir, dir.Write("deep24.ilbm", WriteIlbm(s)));
  s.planes = 32;
  Loaded got = Load(dir.Write("deep32.ilbm", WriteIlbm(s)));
  ASSERT_EQ(got.rc, 0);
  // With 32 planes, the whole ARGB word must come back as written, top byte included.
  for (size_t i = 0; i < got.pixels.size(); i++) EXPECT_EQ(got.pixels[i], s.pixels[i]) << i;
}

// The mask plane comes out as ilbmtoppm's -maskfile gives it.
TEST(IlbmMask, MaskPlaneMatchesIlbmtoppm) {
  TempDir dir;
  std::string ilbm = dir.File("m.ilbm"), pbm = dir.File("m.pbm");
  // pbmmake -g makes a mask pattern that ppmtoilbm stores as a mask plane. ilbmtoppm -maskfile
  // then writes the plane back out as m.pbm.
  ASSERT_TRUE(RunShell("ppmpat -gingham2 21 4 > " + dir.File("m.ppm") + " && pbmmake -g 21 4 > " +
                       dir.File("alpha.pbm") + " && ppmtoilbm -mmethod maskplane -maskfile " +
                       dir.File("alpha.pbm") + " " + dir.File("m.ppm") + " > " + ilbm +
                       " 2>/dev/null && ilbmtoppm -maskfile " + pbm + " " + ilbm + " > /dev/null 2>&1"));
  PnmImage expected;
  ASSERT_TRUE(ReadPnm(pbm, &expected));
  std::vector<uint8_t> data = dir.Read("m.ilbm");
  zvIlbmPicture picture;
  ASSERT_EQ(ParseIlbm(data.data(), data.size(), &picture), 0);
  ASSERT_EQ(picture.header.masking, ZV_MASK_PLANE);
  std::vector<uint8_t> unpacked(IlbmUnpackedSize(&picture));
  ASSERT_EQ(UnpackIlbmBody(&picture, unpacked.data()), 0);
  // The mask row is the bit width rounded up to whole bytes and then to an even count. For
  // example, w = 21 gives (36 >> 3) & ~1 = 4 bytes.
  int32_t w = picture.header.width, h = picture.header.height, maskRow = ((w + 15) >> 3) & ~1;
  // The mask buffer starts as 0xEE rather than zero, so any bit IlbmBodyToPens does not write is
  // unlikely to match by chance.
  std::vector<uint8_t> pens((size_t)w * h), mask((size_t)maskRow * h, 0xEE);
  IlbmBodyToPens(&picture, unpacked.data(), pens.data(), w, mask.data(), maskRow);
  int opaque = 0;
  for (int32_t y = 0; y < h; y++)
    for (int32_t x = 0; x < w; x++) {
      bool ours = MaskBit(mask.data() + (size_t)y * maskRow, x);
      bool theirs = (expected.pixels[(size_t)y * w + x] & 0xFFFFFF) == 0;  // black = opaque in PBM
      EXPECT_EQ(ours, theirs) << x << "," << y;
      opaque += ours;
    }
  // Both opaque and transparent pixels must occur, so a mask of all one value cannot pass.
  EXPECT_GT(opaque, 0);
  EXPECT_LT(opaque, w * h);
}

}  // namespace
