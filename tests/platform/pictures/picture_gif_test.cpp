// Still GIFs: the first image of the file on its logical screen, as pens
// with the image's colours and its transparent colour as the see-through
// pen. The files are written here with giflib's encoder.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gfx/memory_charge.h"
#include "pictures/picture_decode.h"
#include "platform/files/chunk_file.h"
#include "platform/pictures/picture_decoders.h"
#include "player/support/temp_dir.h"

namespace {

typedef std::vector<uint8_t> Bytes;

struct GifImage {
  int left, top, width, height;
  std::vector<uint32_t> colours;  // its own colour map; empty: the screen's
  Bytes pens;                     // width x height, top row first
  int transparent = -1;
  bool interlace = false;
};

struct GifSpec {
  int width, height, background;
  std::vector<uint32_t> colours;  // the screen's colour map
  std::vector<GifImage> images;
};

int WriteToBytes(GifFileType* gif, const GifByteType* data, int n) {
  Bytes* out = (Bytes*)gif->UserData;
  out->insert(out->end(), data, data + n);
  return n;
}

ColorMapObject* MakeMap(const std::vector<uint32_t>& colours) {
  if (colours.empty()) return nullptr;
  std::vector<GifColorType> c;
  for (uint32_t rgb : colours) c.push_back({(GifByteType)(rgb >> 16), (GifByteType)(rgb >> 8), (GifByteType)rgb});
  return GifMakeMapObject((int)c.size(), c.data());
}

// The rows of an image in the order the file stores them.
std::vector<int> RowOrder(const GifImage& image) {
  std::vector<int> rows;
  if (!image.interlace) {
    for (int y = 0; y < image.height; y++) rows.push_back(y);
    return rows;
  }
  const int start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; pass++)
    for (int y = start[pass]; y < image.height; y += step[pass]) rows.push_back(y);
  return rows;
}

Bytes WriteGif(const GifSpec& spec) {
  Bytes out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, WriteToBytes, &error);
  if (gif == nullptr) return {};
  EGifSetGifVersion(gif, true);
  ColorMapObject* screenMap = MakeMap(spec.colours);
  bool ok = EGifPutScreenDesc(gif, spec.width, spec.height, 8, spec.background, screenMap) == GIF_OK;
  GifFreeMapObject(screenMap);
  for (const GifImage& image : spec.images) {
    if (image.transparent >= 0) {
      GraphicsControlBlock gcb = {DISPOSAL_UNSPECIFIED, false, 0, image.transparent};
      GifByteType ext[4];
      EGifGCBToExtension(&gcb, ext);
      ok = ok && EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext) == GIF_OK;
    }
    ColorMapObject* map = MakeMap(image.colours);
    ok = ok && EGifPutImageDesc(gif, image.left, image.top, image.width, image.height, image.interlace, map) ==
                   GIF_OK;
    GifFreeMapObject(map);
    for (int y : RowOrder(image)) {
      Bytes row(image.pens.begin() + y * image.width, image.pens.begin() + (y + 1) * image.width);
      ok = ok && EGifPutLine(gif, row.data(), image.width) == GIF_OK;
    }
  }
  ok = EGifCloseFile(gif, &error) == GIF_OK && ok;
  return ok ? out : Bytes();
}

struct Decoded {
  int32_t rc = -1;
  zvDecodedPicture picture{};
};

Decoded Decode(const Bytes& bytes) {
  TempDir dir;
  std::string path = dir.Write("p.gif", bytes);
  Decoded d;
  zvChunkFile* file = OpenChunkFile(path.c_str(), ZV_FILE_READ);
  if (file == nullptr) return d;
  d.rc = DecodePicture(file, path.c_str(), ZV_DECODE_PIXELS, &d.picture);
  CloseChunkFile(file);
  return d;
}

Bytes Pens(const std::string& rows) {
  Bytes pens;
  for (char c : rows)
    if (c != ' ') pens.push_back((uint8_t)(c - '0'));
  return pens;
}

const std::vector<uint32_t> kFour = {0x102030, 0xA0B0C0, 0xFF0000, 0x00FF00};
const std::vector<uint32_t> kOther = {0x010203, 0x040506, 0x070809, 0x0A0B0C};

struct StillCase {
  const char* name;
  GifSpec spec;
  int32_t width, height;
  std::string pens;                // rows of the result, one digit a pen
  std::vector<uint32_t> colours;   // the first palette entries
  int32_t transparent;             // the see-through pen, or -1
  bool junkAfterFirstImage = false;
};

// Each file's first image lands on its screen: pens where the image draws,
// the background pen elsewhere (the see-through pen when the image has one);
// what lies past the screen is cut off and later images are not looked at.
TEST(GifStills, DecodeToTheFirstImageOnTheScreen) {
  const StillCase cases[] = {
      {"Whole", {4, 3, 0, kFour, {{0, 0, 4, 3, {}, Pens("0123 1230 2301")}}}, 4, 3, "0123 1230 2301", kFour, -1},
      {"Transparent",
       {4, 3, 0, kFour, {{0, 0, 4, 3, {}, Pens("0123 1230 2301"), 2}}}, 4, 3, "0123 1230 2301", kFour, 2},
      {"Interlaced",
       {2, 10, 0, kFour, {{0, 0, 2, 10, {}, Pens("00 11 22 33 01 12 23 30 02 13"), -1, true}}}, 2, 10,
       "00 11 22 33 01 12 23 30 02 13", kFour, -1},
      // No row in the second pass.
      {"InterlacedFourRows",
       {3, 4, 0, kFour, {{0, 0, 3, 4, {}, Pens("012 123 230 301"), -1, true}}}, 3, 4, "012 123 230 301", kFour, -1},
      {"OwnColours", {3, 2, 0, kFour, {{0, 0, 3, 2, kOther, Pens("012 321")}}}, 3, 2, "012 321", kOther, -1},
      {"NoScreenColours", {3, 2, 0, {}, {{0, 0, 3, 2, kOther, Pens("012 321")}}}, 3, 2, "012 321", kOther, -1},
      {"InsideTheScreen", {5, 4, 1, kFour, {{2, 1, 2, 2, {}, Pens("32 23")}}}, 5, 4, "11111 11321 11231 11111",
       kFour, -1},
      {"InsideTheScreenTransparent", {5, 4, 1, kFour, {{2, 1, 2, 2, {}, Pens("30 03"), 0}}}, 5, 4,
       "00000 00300 00030 00000", kFour, 0},
      {"PastTheScreen", {3, 2, 2, kFour, {{1, 1, 4, 3, {}, Pens("0123 1230 2301")}}}, 3, 2, "222 201", kFour, -1},
      {"FirstOfTwo",
       {3, 2, 0, kFour, {{0, 0, 3, 2, {}, Pens("123 321")}, {0, 0, 3, 2, {}, Pens("000 000")}}}, 3, 2, "123 321",
       kFour, -1},
      {"JunkAfterTheImage", {3, 2, 0, kFour, {{0, 0, 3, 2, {}, Pens("123 321")}}}, 3, 2, "123 321", kFour, -1, true},
  };
  for (const StillCase& c : cases) {
    Bytes bytes = WriteGif(c.spec);
    ASSERT_FALSE(bytes.empty()) << c.name;
    if (c.junkAfterFirstImage) {
      bytes.pop_back();  // the trailer
      bytes.insert(bytes.end(), {0x2C, 0xFF, 0x00, 0x21});
    }
    Decoded d = Decode(bytes);
    ASSERT_EQ(d.rc, 0) << c.name;
    const zvDecodedPicture& p = d.picture;
    EXPECT_EQ(p.width, c.width) << c.name;
    EXPECT_EQ(p.height, c.height) << c.name;
    ASSERT_NE(p.pens, nullptr) << c.name;
    Bytes want = Pens(c.pens);
    ASSERT_EQ(want.size(), (size_t)(c.width * c.height)) << c.name;
    EXPECT_EQ(Bytes(p.pens, p.pens + (size_t)p.width * p.height), want) << c.name;
    for (size_t i = 0; i < c.colours.size(); i++) EXPECT_EQ(p.palette[i], c.colours[i]) << c.name << " colour " << i;
    EXPECT_EQ(p.masking, c.transparent >= 0 ? 2 : 0) << c.name;
    if (c.transparent >= 0) {
      EXPECT_EQ(p.transparentColor, c.transparent) << c.name;
    }
    EXPECT_EQ(p.depth, 2) << c.name;
    FreeDecodedPicture(&d.picture);
  }
}

// A damaged GIF (its image claims 37 rows of a 5-row screen over broken
// codes) on which an earlier decoder freed a pointer it never allocated; and
// files cut inside their first image.
TEST(GifStills, DamagedFilesAreUndecodable) {
  const Bytes damaged = {0x47, 0x49, 0x46, 0x38, 0x37, 0x61, 0x07, 0x00, 0x05, 0x00, 0xA2, 0x00, 0x00, 0x44, 0x00,
                         0x00, 0xFF, 0x3C, 0xAA, 0x1C, 0x98, 0xCD, 0x30, 0xFE, 0xF1, 0x8C, 0x61, 0x9C, 0x48, 0x4E,
                         0xA3, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x2C, 0x00, 0x00, 0x00, 0x00, 0x07, 0x00, 0x25,
                         0x00, 0x00, 0x03, 0x10, 0xDE, 0xDA, 0x2A, 0xFF, 0xFF, 0xFF, 0x0E, 0x00, 0x00, 0x3D, 0xC9,
                         0x44, 0x40, 0xB2, 0x80, 0x48, 0x22};
  EXPECT_EQ(Decode(damaged).rc, 1044);
  GifSpec spec = {8, 8, 0, kFour, {{0, 0, 8, 8, {}, Bytes(64, 0)}}};
  for (int i = 0; i < 64; i++) spec.images[0].pens[i] = (uint8_t)(i * 7 % 4);
  Bytes whole = WriteGif(spec);
  ASSERT_FALSE(whole.empty());
  // The screen descriptor and its colours take 25 bytes, the image's 10.
  for (size_t cut : {size_t(20), size_t(30), size_t(37), (37 + whole.size()) / 2}) {
    EXPECT_EQ(Decode(Bytes(whole.begin(), whole.begin() + cut)).rc, 1044) << "cut at " << cut;
  }
}

struct Account {
  uint64_t limit, used = 0, peak = 0;
};

bool Charge(void* context, uint64_t bytes, int release) {
  Account* a = (Account*)context;
  if (release) {
    a->used -= bytes;
    return true;
  }
  if (a->used + bytes > a->limit) return false;
  a->used += bytes;
  if (a->used > a->peak) a->peak = a->used;
  return true;
}

// The screen is what a still costs, however small its image: 2048 x 2048
// with a 1 x 1 image does not fit 1 MiB (refused before anything is
// decoded) and fits 64 MiB, charged while decoded and given back after.
TEST(GifStills, TheScreenIsCharged) {
  Bytes bytes = WriteGif({2048, 2048, 1, kFour, {{0, 0, 1, 1, {}, Pens("3")}}});
  ASSERT_FALSE(bytes.empty());
  Account small{1 << 20};
  SetMemoryAccount(Charge, &small);
  EXPECT_EQ(Decode(bytes).rc, 1000);
  EXPECT_EQ(small.used, 0u);
  Account large{64 << 20};
  SetMemoryAccount(Charge, &large);
  Decoded d = Decode(bytes);
  EXPECT_EQ(d.rc, 0);
  EXPECT_EQ(d.picture.width, 2048);
  EXPECT_EQ(d.picture.height, 2048);
  EXPECT_GE(large.used, 2048u * 2048u);       // the pens
  EXPECT_GE(large.peak, 2u * 2048u * 2048u);  // and the decoder's screen beside them
  if (d.rc == 0 && d.picture.width == 2048 && d.picture.height == 2048) {
    EXPECT_EQ(d.picture.pens[0], 3);
    EXPECT_EQ(d.picture.pens[2048 * 2048 - 1], 1);
  }
  FreeDecodedPicture(&d.picture);
  EXPECT_EQ(large.used, 0u);
  SetMemoryAccount(nullptr, nullptr);
}

}  // namespace
