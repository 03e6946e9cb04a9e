// Damaged and hostile pictures: each is refused with its code (1044 for an
// undecodable picture, 1000 for one beyond the bitmap limits), never read
// past its data (ASan), and leaves nothing allocated.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "gfx/argb.h"
#include "pictures/ilbm.h"
#include "platform/pictures/picture_load.h"
#include "player/support/ilbm_writer.h"
#include "player/support/netpbm.h"
#include "player/support/temp_dir.h"

namespace {

typedef std::vector<uint8_t> Bytes;

// FORM header (12), "BMHD" and its length (8): the BMHD starts at 20.
enum { BMHD = 20, WIDTH = BMHD, HEIGHT = BMHD + 2, PLANES = BMHD + 8, MASKING = BMHD + 9,
       COMPRESSION = BMHD + 10, TRANSPARENT = BMHD + 12 };

// Writes v big-endian into two bytes, high byte first, as IFF and PNG headers store numbers:
// 0x1234 becomes 0x12 then 0x34. Only the low 16 bits are kept, and nothing checks that at + 1
// lies inside b.
void Put16(Bytes* b, size_t at, uint32_t v) {
  (*b)[at] = (uint8_t)(v >> 8);
  (*b)[at + 1] = (uint8_t)v;
}
// Writes a 32-bit big-endian number as two halves, high half first: 0x7FFFFFF0 becomes 7F FF FF
// F0.
void Put32(Bytes* b, size_t at, uint32_t v) {
  Put16(b, at, v >> 16);
  Put16(b, at + 2, v & 0xFFFF);
}

// Walks the chunks after the 12-byte FORM header and returns the offset of the first chunk whose
// four-byte id matches. That offset is where the id starts, and its length follows at +4. If no
// chunk matches, it records a non-fatal test failure and returns 0.
size_t ChunkAt(const Bytes& b, const char* id) {
  for (size_t at = 12; at + 8 <= b.size();) {
    if (std::string(b.begin() + at, b.begin() + at + 4) == id) return at;
    uint32_t length = (uint32_t)b[at + 4] << 24 | b[at + 5] << 16 | b[at + 6] << 8 | b[at + 7];
    // Chunk data is padded to an even length, so the step is the 8-byte header plus the length
    // rounded up. For example, a CMAP at 40 with length 7 puts the next chunk at 40 + 8 + 7 + 1 =
    // 56.
    at += 8 + length + (length & 1);
  }
  ADD_FAILURE() << "no chunk " << id;
  return 0;
}

// Builds a 20 x 6 picture. Up to 8 planes, the palette has 2^planes entries of i * 0x030507 (pen 3
// is 0x090F15), and the pixels cycle through the pens as i % 2^planes. Deeper pictures get a
// single palette entry and true-colour pixels i * 0x010203.
IlbmSpec Base(int32_t planes = 2) {
  IlbmSpec s;
  s.width = 20;
  s.height = 6;
  s.planes = planes;
  for (int i = 0; i < (1 << (planes > 8 ? 0 : planes)); i++) s.palette.push_back((uint32_t)i * 0x030507);
  for (int i = 0; i < s.width * s.height; i++)
    s.pixels.push_back(planes > 8 ? (uint32_t)i * 0x010203 : (uint32_t)(i % (1 << planes)));
  return s;
}

// Writes the bytes to a scratch file under name, loads them and returns the load's code. The ARGB
// buffer is freed only when the code is 0, so a refused load must leave nothing allocated.
int32_t LoadCode(const Bytes& bytes, const char* name = "p.ilbm") {
  TempDir dir;
  std::string path = dir.Write(name, bytes);
  uint8_t* pixels = nullptr;
  int32_t w = 0, h = 0;
  int32_t rc = LoadPictureDT(path.c_str(), nullptr, -1, 1, 0, &pixels, nullptr, nullptr, nullptr, &w, &h);
  if (rc == 0) FreeARGB(pixels);
  zvPictureInfo info;
  // The header query must refuse exactly what the full decode refuses, with the same code.
  EXPECT_EQ(QueryPictureInfo(path.c_str(), &info), rc) << "the query agrees with the load";
  return rc;
}

// One header damage: name becomes the test's name, change edits the bytes written for Base() in
// place, and code is what the load must return.
struct Damage {
  std::string name;
  std::function<void(Bytes*)> change;
  int32_t code;
};

// Pairs of cases show where the limit lies. 16000 x 16000 (256,000,000 pixels) stays within the
// bitmap limits and fails only for its short body (1044), while 30000 x 30000 (900,000,000) is
// refused as too large (1000). A FORM length beyond the data is tolerated, but one ending before
// the BODY is not. With masking 2 and four pens, pen 3 is the last valid see-through pen and pen 4
// is refused.
std::vector<Damage> Damages() {
  std::vector<Damage> d = {
      {"Intact", [](Bytes*) {}, 0},
      {"ZeroWidth", [](Bytes* b) { Put16(b, WIDTH, 0); }, 1044},
      {"ZeroHeight", [](Bytes* b) { Put16(b, HEIGHT, 0); }, 1044},
      {"HugeSides", [](Bytes* b) { Put16(b, WIDTH, 65535); Put16(b, HEIGHT, 65535); }, 1000},
      {"AreaBeyondLimit", [](Bytes* b) { Put16(b, WIDTH, 30000); Put16(b, HEIGHT, 30000); }, 1000},
      {"LargeSizeTinyBody", [](Bytes* b) { Put16(b, WIDTH, 16000); Put16(b, HEIGHT, 16000); }, 1044},
      {"Compression2", [](Bytes* b) { (*b)[COMPRESSION] = 2; }, 1044},
      {"Masking4", [](Bytes* b) { (*b)[MASKING] = 4; }, 1044},
      {"TransparentPenBeyondPens", [](Bytes* b) { (*b)[MASKING] = 2; Put16(b, TRANSPARENT, 4); }, 1044},
      {"TransparentPenLast", [](Bytes* b) { (*b)[MASKING] = 2; Put16(b, TRANSPARENT, 3); }, 0},
      {"BodyLengthBeyondFile", [](Bytes* b) { Put32(b, ChunkAt(*b, "BODY") + 4, 0x7FFFFFF0); }, 1044},
      {"CmapLengthBeyondFile", [](Bytes* b) { Put32(b, ChunkAt(*b, "CMAP") + 4, 0xFFFFFFFF); }, 1044},
      {"CmapOddLength", [](Bytes* b) { Put32(b, ChunkAt(*b, "CMAP") + 4, 7); }, 1044},
      {"NoBmhd", [](Bytes* b) { std::copy_n("XXXX", 4, b->begin() + 12); }, 1044},
      {"NoBody", [](Bytes* b) { std::copy_n("XXXX", 4, b->begin() + ChunkAt(*b, "BODY")); }, 1044},
      {"ShortBmhd", [](Bytes* b) { Put32(b, 16, 10); }, 1044},
      {"FormLongerThanData", [](Bytes* b) { Put32(b, 4, 0x7FFFFFFF); }, 0},
      {"FormShorterThanBody", [](Bytes* b) { Put32(b, 4, (uint32_t)ChunkAt(*b, "BODY")); }, 1044},
      {"PbmWithFourPlanes", [](Bytes* b) { std::copy_n("PBM ", 4, b->begin() + 8); (*b)[PLANES] = 4; }, 1044},
      {"NotIff", [](Bytes* b) { std::copy_n("MROF", 4, b->begin()); }, 1044},
  };
  // Depths 2, 8, 24 and 32 load, as the truncation test shows; these counts around them must not.
  // The lambda captures planes by value, so each case keeps its own count.
  for (int planes : {0, 9, 12, 16, 23, 25, 31, 33, 255})
    d.push_back({"Planes" + std::to_string(planes), [planes](Bytes* b) { (*b)[PLANES] = (uint8_t)planes; }, 1044});
  return d;
}

class DamagedIlbm : public ::testing::TestWithParam<Damage> {};

// Each case starts from a good 2-plane file, so the single change is the only damage.
TEST_P(DamagedIlbm, IsRefusedWithItsCode) {
  Bytes bytes = WriteIlbm(Base());
  GetParam().change(&bytes);
  EXPECT_EQ(LoadCode(bytes), GetParam().code);
}

// Test names come from Damage::name, so names must be unique and made only of letters and digits.
INSTANTIATE_TEST_SUITE_P(Headers, DamagedIlbm, ::testing::ValuesIn(Damages()),
                         [](const ::testing::TestParamInfo<Damage>& info) { return info.param.name; });

// Every cut of a packed or stored file short of its end is an undecodable
// picture, whatever the kind.
TEST(TruncatedIlbm, EveryCutIsRefused) {
  // The kinds are 2 planes, 24 planes stored with compression 0, 32 planes, and an 8-plane PBM
  // whose width of 21 is odd.
  IlbmSpec kinds[] = {Base(2), Base(24), Base(32), Base(8)};
  kinds[1].compression = 0;
  kinds[3].pbm = true;
  kinds[3].width = 21;
  for (IlbmSpec& spec : kinds) {
    Bytes whole = WriteIlbm(spec);
    // The whole file must load first, so each refusal below comes from the cut alone.
    ASSERT_EQ(LoadCode(whole), 0);
    size_t body = ChunkAt(whole, "BODY");
    // Prefixes run from 0 to size - 2 bytes long. Each prefix is its own exact-size heap vector,
    // so any over-read shows under ASan.
    for (size_t cut = 0; cut < whole.size() - 1; cut++) {
      Bytes part(whole.begin(), whole.begin() + cut);
      EXPECT_EQ(LoadCode(part), 1044) << "planes " << spec.planes << " cut " << cut << " body at " << body;
    }
  }
}

// ByteRun1 streams that end inside a run, and runs that overrun the picture.
TEST(ByteRun1, StreamsEndingEarlyAreRefused) {
  // The result is the number of input bytes consumed once the 6-byte output is full, or -1 if the
  // input ends first. For example, 0x81 asks for a run of 128 'z' bytes, which fills the output
  // after 2 input bytes, giving 2. A literal count of 9 needs 10 bytes, so 11 bytes are consumed.
  // No-op bytes (0x80) never fill the output, giving -1.
  struct {
    const char* name;
    Bytes body;
    int64_t result;
  } cases[] = {{"Literal", {2, 'a', 'b', 'c', 0x80, 0xFE, 'd'}, 7},
               {"CountWithoutByte", {0xFD}, -1},
               {"LiteralPastEnd", {9, 'a', 'b'}, -1},
               {"OnlyNoOps", {0x80, 0x80, 0x80}, -1},
               {"RunCutAtOutput", {0x81, 'z'}, 2},
               {"LiteralCutAtOutput", {9, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j'}, 11}};
  for (const auto& c : cases) {
    uint8_t out[6] = {};
    Bytes body = c.body;  // exact size on the heap, so ASan sees any over-read
    EXPECT_EQ(UnpackByteRun1(body.data(), body.size(), out, sizeof out), c.result) << c.name;
  }
  // Traces the Literal case: 2 copies "abc", 0x80 is skipped, and 0xFE repeats 'd' three times,
  // giving "abcddd" from all 7 input bytes.
  uint8_t out[6];
  Bytes body = {2, 'a', 'b', 'c', 0x80, 0xFE, 'd'};
  ASSERT_EQ(UnpackByteRun1(body.data(), body.size(), out, sizeof out), 7);
  EXPECT_EQ(std::string(out, out + 6), "abcddd");
}

// Pictures for SDL2_image cut short or with a damaged header: refused with
// 1044 or decoded as far as the format allows, never a crash or a leak.
TEST(DamagedSdlPictures, AreRefusedOrDecodedSafely) {
  TempDir dir;
  // netpbm's tools make one 30 x 20 picture and write it as PNG, GIF, BMP and TGA.
  ASSERT_TRUE(RunShell("cd " + dir.path() + " && ppmpat -gingham3 30 20 > p.ppm && pnmtopng p.ppm > a.png && "
                       "ppmtogif p.ppm > a.gif 2>/dev/null && ppmtobmp p.ppm > a.bmp 2>/dev/null && "
                       "pamtotga p.ppm > a.tga"));
  for (const char* name : {"a.png", "a.gif", "a.bmp", "a.tga"}) {
    Bytes whole = dir.Read(name);
    // The cuts fall inside the headers (4, 16 and 30 bytes), in the middle of the data, and 3
    // bytes short of the end.
    for (size_t cut : {size_t(4), size_t(16), size_t(30), whole.size() / 2, whole.size() - 3}) {
      int32_t rc = LoadCode(Bytes(whole.begin(), whole.begin() + cut), name);
      EXPECT_TRUE(rc == 0 || rc == 1044) << name << " cut " << cut << " gave " << rc;
    }
  }
}

// Sizes beyond the bitmap limits in the headers of SDL2_image's formats are
// refused (1000) before anything is allocated for them; a zero size is an
// undecodable picture (1044).
TEST(DamagedSdlPictures, HugeClaimedSizesAreRefusedFirst) {
  TempDir dir;
  ASSERT_TRUE(RunShell("cd " + dir.path() + " && ppmpat -gingham3 30 20 > p.ppm && pnmtopng p.ppm > a.png && "
                       "ppmtobmp p.ppm > a.bmp 2>/dev/null && pamtotga -rgb p.ppm > a.tga && "
                       "pnmtojpeg p.ppm > a.jpg"));
  // Writes little-endian, the order of BMP and TGA headers, where Put16 writes big-endian.
  auto le16 = [](Bytes* b, size_t at, uint32_t v) { (*b)[at] = (uint8_t)v; (*b)[at + 1] = (uint8_t)(v >> 8); };
  // Finds the first FF C0 (baseline start-of-frame) marker after the start-of-image marker, or
  // returns 0. After the marker come a 2-byte length and a precision byte, so the height is at f +
  // 5 and the width at f + 7.
  auto jpegFrame = [](const Bytes& b) {
    for (size_t i = 2; i + 1 < b.size(); i++)
      if (b[i] == 0xFF && b[i + 1] == 0xC0) return i;
    return size_t(0);
  };
  struct {
    const char* file;
    std::function<void(Bytes*)> change;
    int32_t code;
  } cases[] = {
      {"a.png", [](Bytes* b) { Put32(b, 16, 0x7FFFFFFF); }, 1000},
      {"a.png", [](Bytes* b) { Put32(b, 16, 40000); Put32(b, 20, 8000); }, 1000},
      {"a.png", [](Bytes* b) { Put32(b, 20, 0); }, 1044},
      {"a.bmp", [&](Bytes* b) { le16(b, 18, 40000); le16(b, 22, 40000); }, 1000},
      {"a.tga", [&](Bytes* b) { le16(b, 12, 65535); le16(b, 14, 65535); }, 1000},
      {"a.jpg", [&](Bytes* b) { size_t f = jpegFrame(*b); ASSERT_NE(f, 0u); Put16(b, f + 5, 65000); Put16(b, f + 7, 65000); }, 1000},
  };
  for (const auto& c : cases) {
    // Each case starts from a freshly read, undamaged file.
    Bytes bytes = dir.Read(c.file);
    c.change(&bytes);
    EXPECT_EQ(LoadCode(bytes, c.file), c.code) << c.file;
  }
}

// A PCX whose planes' line length is 0 or negative is refused from its
// header (SDL2_image would ask for a negative number of bytes).
TEST(DamagedSdlPictures, PcxLineLengthMustBePositive) {
  TempDir dir;
  ASSERT_TRUE(RunShell("cd " + dir.path() + " && ppmpat -gingham3 30 20 | ppmtopcx -8bit > a.pcx 2>/dev/null"));
  Bytes whole = dir.Read("a.pcx");
  ASSERT_GT(whole.size(), 128u);
  EXPECT_EQ(LoadCode(whole, "a.pcx"), 0);
  // Bytes 66 and 67 are the PCX planes' line length, little-endian. Read as a signed 16-bit
  // number, 0xC401 is -15359 and 0xFFFF is -1.
  for (uint32_t length : {0x0000u, 0xC401u, 0xFFFFu}) {
    Bytes bytes = whole;
    bytes[66] = (uint8_t)length;
    bytes[67] = (uint8_t)(length >> 8);
    EXPECT_EQ(LoadCode(bytes, "a.pcx"), 1044) << std::hex << length;
  }
}

// PAM headers and rasters, damaged or hostile: each refused with its code
// (1044 for an undecodable picture, 1000 beyond the bitmap limits) before
// anything is allocated for its pixels, the header query agreeing.
TEST(DamagedPam, IsRefusedWithItsCode) {
  // Builds a PAM from a header followed by rasterBytes filler bytes.
  auto pam = [](const std::string& header, size_t rasterBytes) {
    Bytes b(header.begin(), header.end());
    for (size_t i = 0; i < rasterBytes; i++) b.push_back((uint8_t)(i * 37));
    return b;
  };
  // 4 x 3 tuples of depth 4 at maxval 255 make 4 * 3 * 4 = 48 raster bytes, hence 48 for Intact
  // and 47 for a cut raster.
  const std::string ok = "P7\nWIDTH 4\nHEIGHT 3\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
  // Replaces the first occurrence of from. A from missing from the header makes replace throw
  // std::out_of_range.
  auto with = [&](const std::string& from, const std::string& to) {
    std::string h = ok;
    h.replace(h.find(from), from.size(), to);
    return h;
  };
  struct {
    const char* name;
    Bytes bytes;
    int32_t code;
  } cases[] = {
      {"Intact", pam(ok, 48), 0},
      {"RasterCutShort", pam(ok, 47), 1044},
      {"HeaderOnly", pam(ok, 0), 1044},
      {"CutInTheHeader", pam(ok.substr(0, 30), 0), 1044},
      {"NoEndOfHeader", pam(with("ENDHDR\n", ""), 48), 1044},
      {"HugeWidth", pam(with("WIDTH 4", "WIDTH 2000000000"), 48), 1000},
      {"HugeSides", pam(with("WIDTH 4\nHEIGHT 3", "WIDTH 100000\nHEIGHT 100000"), 48), 1000},
      {"LargeSizeTinyRaster", pam(with("WIDTH 4\nHEIGHT 3", "WIDTH 4000\nHEIGHT 4000"), 48), 1044},
      {"WidthPastInt", pam(with("WIDTH 4", "WIDTH 2147483648"), 48), 1044},
      {"NegativeWidth", pam(with("WIDTH 4", "WIDTH -4"), 48), 1044},
      {"ZeroWidth", pam(with("WIDTH 4", "WIDTH 0"), 48), 1044},
      {"WidthNotANumber", pam(with("WIDTH 4", "WIDTH 4x"), 48), 1044},
      {"NoWidth", pam(with("WIDTH 4\n", ""), 48), 1044},
      {"Depth0", pam(with("DEPTH 4", "DEPTH 0"), 48), 1044},
      {"Depth5", pam(with("DEPTH 4", "DEPTH 5"), 60), 1044},
      {"DepthOfAnotherTuple", pam(with("DEPTH 4", "DEPTH 3"), 36), 1044},
      {"UnknownTupleType", pam(with("RGB_ALPHA", "CMYK"), 48), 1044},
      {"NoTupleType", pam(with("TUPLTYPE RGB_ALPHA\n", ""), 48), 1044},
      {"Maxval0", pam(with("MAXVAL 255", "MAXVAL 0"), 48), 1044},
      {"Maxval65536", pam(with("MAXVAL 255", "MAXVAL 65536"), 96), 1044},
      {"UnknownKeyword", pam(with("ENDHDR", "COLOURS 3\nENDHDR"), 48), 1044},
      {"LongComment", pam(with("ENDHDR", "#" + std::string(5000, 'c') + "\nENDHDR"), 48), 0},
      {"LongTupleType", pam(with("RGB_ALPHA", "RGB_ALPHA" + std::string(5000, 'A')), 48), 1044},
      {"TextAfterEndOfHeader", pam(with("ENDHDR", "ENDHDR x"), 48), 1044},
      {"MagicWithoutNewLine", pam(with("P7\n", "P7 "), 48), 1044},
  };
  for (const auto& c : cases) EXPECT_EQ(LoadCode(c.bytes, "a.pam"), c.code) << c.name;
}

}  // namespace
