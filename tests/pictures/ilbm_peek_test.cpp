// The size the picture loader's header reader claims for an IFF picture (the
// claim the memory budget is charged from) is the size the decoder makes,
// whatever the file is named and wherever its BMHD stands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pictures/picture_decode.h"
#include "platform/files/chunk_file.h"
#include "platform/pictures/picture_decoders.h"
#include "player/support/player_run.h"
#include "player/support/temp_dir.h"

namespace {

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}

void Chunk(std::vector<uint8_t>& out, const char* id, const std::vector<uint8_t>& data) {
  out.insert(out.end(), id, id + 4);
  Put32(out, uint32_t(data.size()));
  out.insert(out.end(), data.begin(), data.end());
  if (data.size() & 1) out.push_back(0);
}

// A FORM ILBM of one plane, stored rows, width x height, whose BMHD is
// bmhdLength bytes long (20 or more) and comes before or after its BODY.
std::vector<uint8_t> Ilbm(int32_t width, int32_t height, size_t bmhdLength, bool headerLast) {
  std::vector<uint8_t> bmhd(bmhdLength, 0);
  bmhd[0] = uint8_t(width >> 8);
  bmhd[1] = uint8_t(width);
  bmhd[2] = uint8_t(height >> 8);
  bmhd[3] = uint8_t(height);
  bmhd[8] = 1;  // planes
  std::vector<uint8_t> body(size_t((width + 15) / 16 * 2 * height), 0xA5);
  std::vector<uint8_t> chunks;
  if (!headerLast) Chunk(chunks, "BMHD", bmhd);
  Chunk(chunks, "BODY", body);
  if (headerLast) Chunk(chunks, "BMHD", bmhd);
  std::vector<uint8_t> file = {'F', 'O', 'R', 'M'};
  Put32(file, uint32_t(chunks.size() + 4));
  file.insert(file.end(), {'I', 'L', 'B', 'M'});
  file.insert(file.end(), chunks.begin(), chunks.end());
  return file;
}

// The input on which the fuzzer found a claim smaller than the picture: a
// FORM whose size runs past the file, with a 21-byte BMHD (1 x 3) after its
// BODY, and whose first bytes read as a TGA of 1 x 0.
std::vector<uint8_t> FuzzerFind() {
  const char* base64 =
      "Rk9STQD+/wZJTEJNAQAAAAAAAABCT0RZAAAAcwBzU3NzAAAAAAAAAABzc3N//20uJyAiLCMc4Cg3KSwwMzQ0NB8nOT04MmhpdnN0anUA"
      "/9sAQwAIBgYHBgUIBwcHCQkICgwUDQwhC5ECEGIAAB0aHx4dGhwcICQuJyD//////////wAAAAAAAAD//////wABQk1IRAAAABUAAQAD"
      "AAAAAAEAAUJNSAMAAAAWAQMy";
  std::vector<uint8_t> out;
  uint32_t bits = 0;
  int count = 0;
  for (const char* p = base64; *p; p++) {
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    bits = bits << 6 | uint32_t(alphabet.find(*p));
    if ((count += 6) >= 8) out.push_back(uint8_t(bits >> (count -= 8)));
  }
  return out;
}

struct Claim {
  bool known = false;
  zvPictureHeader header{};
  int32_t decoded = -1, width = 0, height = 0;
};

Claim PeekAndDecode(const std::string& path) {
  Claim c;
  zvChunkFile* file = OpenChunkFile(path.c_str(), ZV_FILE_READ);
  if (file == nullptr) return c;
  const bool tga = path.size() > 4 && path.compare(path.size() - 4, 4, ".tga") == 0;
  c.known = PeekPictureHeader(file, tga, &c.header);
  zvDecodedPicture picture;
  c.decoded = DecodePicture(file, path.c_str(), ZV_DECODE_PIXELS, &picture);
  if (c.decoded == 0) {
    c.width = picture.width;
    c.height = picture.height;
    FreeDecodedPicture(&picture);
  }
  CloseChunkFile(file);
  return c;
}

TEST(IlbmPeek, TheClaimIsTheSizeTheDecoderMakes) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    int32_t width, height;
  } cases[] = {
      {"the fuzzer's find", FuzzerFind(), 1, 3},
      {"a 21-byte BMHD after the BODY", Ilbm(24, 5, 21, true), 24, 5},
      {"a BMHD after the BODY", Ilbm(17, 2, 20, true), 17, 2},
      {"a BMHD first", Ilbm(40, 7, 20, false), 40, 7},
  };
  TempDir dir;
  for (const Case& c : cases)
    for (const char* file : {"picture.tga", "picture.iff", "picture"}) {
      SCOPED_TRACE(testing::Message() << c.name << " named " << file);
      const std::string path = dir.File(file);
      WriteFileBytes(path, c.bytes);
      Claim got = PeekAndDecode(path);
      ASSERT_TRUE(got.known);
      EXPECT_EQ(got.header.format, ZV_FORMAT_ILBM);
      ASSERT_EQ(got.decoded, 0);
      EXPECT_EQ(got.width, c.width);
      EXPECT_EQ(got.height, c.height);
      EXPECT_EQ(got.header.width, got.width);
      EXPECT_EQ(got.header.height, got.height);
    }
}

// An IFF picture its decoder refuses is no picture of another format either.
TEST(IlbmPeek, ARefusedIffPictureIsNotReadAsATga) {
  TempDir dir;
  std::vector<uint8_t> broken = Ilbm(24, 5, 21, true);
  broken.resize(broken.size() - 12);  // the BMHD cut short
  const std::string path = dir.File("broken.tga");
  WriteFileBytes(path, broken);
  Claim got = PeekAndDecode(path);
  EXPECT_FALSE(got.known);
  EXPECT_EQ(got.header.format, ZV_FORMAT_UNKNOWN);
  EXPECT_NE(got.decoded, 0);
}

}  // namespace
