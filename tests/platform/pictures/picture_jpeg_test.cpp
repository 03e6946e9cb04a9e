// JPEG pictures: CMYK ones in RGB as ImageMagick and Pillow convert them, no
// alpha; the others exactly as libjpeg's djpeg decodes them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "player/support/loaded_picture.h"
#include "player/support/netpbm.h"
#include "player/support/temp_dir.h"

namespace {

std::string Sh(const TempDir& dir, const std::string& command) {
  return "cd " + dir.path() + " && (" + command + ") >/dev/null 2>&1";
}

void WriteColours(const TempDir& dir) {
  ASSERT_TRUE(WritePpm(dir.File("tc.ppm"), 48, 32, [](int32_t x, int32_t y) {
    return (uint32_t)(x * 5) << 16 | (uint32_t)(y * 8) << 8 | (uint32_t)((x * y * 3 + 40) & 255);
  }));
}

struct JpegCase {
  const char* name;
  const char* make;       // writes "pic" from tc.ppm
  const char* reference;  // writes ref.pam, the picture in RGB
};

class JpegPictures : public ::testing::TestWithParam<JpegCase> {};

TEST_P(JpegPictures, DecodeAsTheReference) {
  TempDir dir;
  const JpegCase& c = GetParam();
  WriteColours(dir);
  ASSERT_TRUE(RunShell(Sh(dir, std::string(c.make) + " && " + c.reference)));
  PnmImage expected;
  ASSERT_TRUE(ReadPnm(dir.File("ref.pam"), &expected));
  PictureDifferences d = ComparePictures(LoadArgbPicture(dir.File("pic"), 0), expected, false);
  EXPECT_EQ(d.count, 0) << d.first;
  // No alpha channel: asking for one is refused.
  EXPECT_EQ(LoadArgbPicture(dir.File("pic"), 1).rc, 1169);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, JpegPictures,
    ::testing::Values(
        // ImageMagick stores CMYK as inverted YCCK (Adobe transform 2).
        JpegCase{"MagickCmyk", "convert tc.ppm -colorspace CMYK -quality 95 jpeg:pic && djpeg -verbose pic 2>&1 | "
                               "grep -q 'transform 2'",
                 "convert pic -colorspace sRGB pam:ref.pam"},
        JpegCase{"MagickCmykProgressive", "convert tc.ppm -colorspace CMYK -interlace plane jpeg:pic",
                 "convert pic -colorspace sRGB pam:ref.pam"},
        // Pillow stores inverted CMYK as it is (Adobe transform 0); the two
        // references agree on it.
        JpegCase{"PillowCmyk",
                 "/usr/bin/python3 -c \"from PIL import Image; Image.open('tc.ppm').convert('CMYK').save('pic', "
                 "'JPEG', quality=95)\" && djpeg -verbose pic 2>&1 | grep -q 'transform 0'",
                 "convert pic -colorspace sRGB pam:ref.pam && /usr/bin/python3 -c \"from PIL import Image; "
                 "Image.open('pic').convert('RGB').save('pil.ppm')\" && pamtopnm ref.pam | cmp - pil.ppm"},
        JpegCase{"Rgb", "cjpeg -quality 85 tc.ppm > pic", "djpeg -pnm pic > ref.pam"},
        JpegCase{"Progressive", "cjpeg -progressive -sample 2x2 tc.ppm > pic", "djpeg -pnm pic > ref.pam"},
        JpegCase{"Grey", "ppmtopgm tc.ppm | cjpeg -grayscale > pic", "djpeg -pnm pic | pgmtoppm white > ref.pam"}),
    [](const ::testing::TestParamInfo<JpegCase>& info) { return std::string(info.param.name); });

}  // namespace
