// Windows icons and cursors through our reader, against ImageMagick and Pillow
// reading the same files: ImageMagick's own icons (32 bits with partial
// alpha, 4 bits), Pillow's (a PNG file in the entry) and icons of every
// depth written here with an AND mask. A
// 32-bit icon keeps the alpha it stores; the others take the AND mask's.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "player/support/picture_references.h"
#include "player/support/temp_dir.h"

namespace {

// Writes an icon (type 1) or cursor (2) of 13 x 7 pixels of the given bits a
// pixel with an AND mask, Python's struct doing the bytes:
//   icon.py BITS TYPE FILE [ALPHA]  (ALPHA 0: a 32-bit icon whose alpha is all 0)
const char kIconWriter[] = R"(import struct, sys
bits, kind, name = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
keep_alpha = len(sys.argv) < 5
w, h = 13, 7
colours = 1 << bits if bits <= 8 else 0
palette = b''.join(struct.pack('<4B', i * 53 % 256, i * 91 % 256, i * 37 % 256, 0) for i in range(colours))
def row_bytes(values, size):
    out, acc, n = bytearray(), 0, 0
    for v in values:
        acc, n = acc << size | v, n + size
        if n == 8:
            out.append(acc)
            acc, n = 0, 0
    if n:
        out.append(acc << (8 - n))
    return bytes(out) + bytes(-len(out) % 4)
rows = b''
for y in reversed(range(h)):
    if bits <= 8:
        rows += row_bytes([(x * 7 + y * 3) % colours for x in range(w)], bits)
    else:
        px = b''
        for x in range(w):
            px += bytes(((x * 19) % 256, (y * 37) % 256, ((x + y) * 11) % 256))
            if bits == 32:
                px += bytes(((x * y * 29) % 256 if keep_alpha else 0,))
        rows += px + bytes(-len(px) % 4)
mask = b''.join(row_bytes([int((x + y) % 3 == 0) for x in range(w)], 1) for y in reversed(range(h)))
bitmap = struct.pack('<IiiHHIIiiII', 40, w, 2 * h, 1, bits, 0, 0, 0, 0, 0, 0) + palette + rows + mask
entry = struct.pack('<BBBBHHII', w, h, colours % 256, 0, 1, bits, len(bitmap), 22)
open(name, 'wb').write(struct.pack('<HHH', 0, kind, 1) + entry + bitmap)
)";

struct IconCase {
  const char* name;
  const char* make;  // writes a.ico in the scratch directory
};

#define WRITER "/usr/bin/python3 icon.py "
#define PARTIAL_ALPHA                                                                          \
  "convert -size 24x20 gradient:red-blue \\( -size 24x20 gradient:white-black \\) -alpha off " \
  "-compose CopyOpacity -composite rgba.png && "

class IconPictures : public ::testing::TestWithParam<IconCase> {};

TEST_P(IconPictures, ReadAsImageMagickAndPillowReadThem) {
  TempDir dir;
  std::ofstream(dir.File("icon.py")) << kIconWriter;
  const IconCase& c = GetParam();
  ASSERT_TRUE(RunShell("cd " + dir.path() + " && " + c.make + " 2>/dev/null"));
  std::string file = dir.File("a.ico");
  LoadedPicture got = LoadPictureFile(file, -1, 0, nullptr, 1);
  ASSERT_EQ(got.rc, 0);
  PnmImage magick, pillow;
  ASSERT_TRUE(ImageMagickReads(file, &magick));
  ASSERT_TRUE(PillowReads(file, &pillow));
  ASSERT_EQ(got.width, magick.width);
  ASSERT_EQ(got.height, magick.height);
  int32_t partial = 0;
  for (size_t i = 0; i < got.pixels.size(); i++) {
    ASSERT_EQ(got.pixels[i], magick.pixels[i]) << "pixel " << i;
    ASSERT_EQ(got.pixels[i], pillow.pixels[i]) << "pixel " << i;
    ASSERT_EQ(got.alpha[i], got.pixels[i] >> 24) << "pixel " << i;
    partial += got.alpha[i] != 0 && got.alpha[i] != 255;
  }
  EXPECT_EQ(partial > 0, std::string(c.name).find("32") != std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Depths, IconPictures,
    ::testing::Values(IconCase{"ImageMagick32BitPartialAlpha", PARTIAL_ALPHA "convert rgba.png ico:a.ico"},
                      // Pillow writes its entries as PNG files.
                      IconCase{"PillowPng32Bit", PARTIAL_ALPHA "/usr/bin/python3 -c \"from PIL import Image; "
                                                 "Image.open('rgba.png').save('a.ico', sizes=[(24, 20)])\""},
                      IconCase{"ImageMagick4Bit", "convert rose: -resize 20x15 -colors 16 -type palette ico:a.ico"},
                      IconCase{"Written32Bit", WRITER "32 1 a.ico"}, IconCase{"Written24Bit", WRITER "24 1 a.ico"},
                      IconCase{"Written8Bit", WRITER "8 1 a.ico"}, IconCase{"Written4Bit", WRITER "4 1 a.ico"},
                      IconCase{"Written1Bit", WRITER "1 1 a.ico"}),
    [](const ::testing::TestParamInfo<IconCase>& info) { return std::string(info.param.name); });

// A 32-bit icon whose alpha bytes are all 0 is drawn through its AND mask;
// a cursor is read as an icon is.
TEST(IconPictures, AlphaOfZeroAndCursors) {
  TempDir dir;
  std::ofstream(dir.File("icon.py")) << kIconWriter;
  ASSERT_TRUE(RunShell("cd " + dir.path() + " && " WRITER "32 1 zero.ico 0 && " WRITER "24 1 icon.ico && " WRITER
                       "24 2 cursor.cur"));
  LoadedPicture zero = LoadPictureFile(dir.File("zero.ico"), -1, 0, nullptr, 1);
  ASSERT_EQ(zero.rc, 0);
  ASSERT_EQ(zero.width, 13);
  for (int32_t i = 0; i < 13 * 7; i++) {
    int32_t x = i % 13, y = i / 13;
    EXPECT_EQ(zero.alpha[i], (x + y) % 3 == 0 ? 0 : 255) << i;
  }
  LoadedPicture icon = LoadPictureFile(dir.File("icon.ico")), cursor = LoadPictureFile(dir.File("cursor.cur"));
  ASSERT_EQ(cursor.rc, 0);
  EXPECT_EQ(cursor.pixels, icon.pixels);
}

// Damage is refused: a bitmap cut short, a compressed bitmap, a palette of
// more than 256 colours, a header of another size.
TEST(IconPictures, DamageIsRefused) {
  TempDir dir;
  std::ofstream(dir.File("icon.py")) << kIconWriter;
  ASSERT_TRUE(RunShell("cd " + dir.path() + " && " WRITER "8 1 a.ico"));
  std::vector<uint8_t> whole = dir.Read("a.ico");
  ASSERT_EQ(LoadPictureFile(dir.File("a.ico")).rc, 0);
  struct {
    const char* name;
    size_t at;
    uint8_t value;
    size_t keep;
  } cases[] = {{"cut in the mask", 0, 0, 0}, {"cut in the pixels", 0, 0, 22 + 40 + 1024 + 30},
               {"compressed", 22 + 16, 1, 0}, {"65536 colours", 22 + 34, 1, 0}, {"header of 12 bytes", 22, 12, 0}};
  for (const auto& c : cases) {
    std::vector<uint8_t> bytes = whole;
    bytes[c.at] = c.value;
    bytes.resize(c.keep != 0 ? c.keep : c.at == 0 ? whole.size() - 3 : whole.size());
    EXPECT_EQ(LoadPictureFile(dir.Write("bad.ico", bytes)).rc, 1044) << c.name;
  }
}

// A PNG entry whose data libpng cannot decode is refused like any damaged
// picture, and libpng says nothing on standard error about it.
TEST(IconPictures, ADamagedPngEntryIsRefusedSilently) {
  TempDir dir;
  ASSERT_TRUE(RunShell("cd " + dir.path() + " && " PARTIAL_ALPHA "/usr/bin/python3 -c \"from PIL import Image; "
                       "Image.open('rgba.png').save('a.ico', sizes=[(24, 20)])\""));
  std::vector<uint8_t> bytes = dir.Read("a.ico");
  ASSERT_EQ(LoadPictureFile(dir.File("a.ico")).rc, 0);
  std::string data(bytes.begin(), bytes.end());
  size_t idat = data.find("IDAT");
  ASSERT_NE(idat, std::string::npos);
  bytes[idat + 6] ^= 0xFF;  // the deflate stream's block header
  testing::internal::CaptureStderr();
  int32_t rc = LoadPictureFile(dir.Write("bad.ico", bytes)).rc;
  std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(rc, 1044);
  EXPECT_EQ(said, "");
}

}  // namespace
