// Fuzz target: any bytes as an animation file, read by both back ends of the
// anim-file interface. The IFF ANIM reader must decode every frame the same
// way whether it gets there in order or by jumping (its delta buffers and
// cached pictures must agree with a fresh decode); the animation datatype
// reads the same file (IFF ANIM through the reader, animated GIF through
// giflib after our own walk over the GIF's blocks). The first byte, when
// it is 'D', instead runs the rest as a DLTA chunk over planes of exactly the
// size its next two bytes give.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_files.h"
#include "gfx/argb.h"
#include "gfx/bitmap.h"
#include "pictures/iff_anim.h"
#include "platform/pictures/anim_datatype.h"
#include "platform/pictures/anim_file.h"
#include "platform/pictures/animation_datatype.h"

static FuzzFile AnimFile = {-1, {}};

enum { MAX_FRAMES = 48 };

static std::vector<uint8_t> Frame(zvAnimHandle* h, int32_t n, size_t bytes) {
  uint8_t* argb = ReadAnimFrame(h, n);
  if (argb == nullptr) return {};
  std::vector<uint8_t> copy(argb, argb + bytes);
  FreeARGB(argb);
  return copy;
}

static void ReadFrames(zvAnimHandle* h, int32_t width, int32_t height, int32_t frames) {
  if (!BitmapSizeAllowed(width, height) || frames < 1) FuzzFail("an anim opened with a bad size or count");
  size_t bytes = (size_t)width * (size_t)height * 4;
  int32_t count = frames < MAX_FRAMES ? frames : MAX_FRAMES;
  std::vector<std::vector<uint8_t>> inOrder;
  for (int32_t n = 0; n < count; n++) inOrder.push_back(Frame(h, n, bytes));
  if (!Frame(h, -1, bytes).empty() || !Frame(h, frames, bytes).empty()) FuzzFail("a frame outside the anim");
  for (int32_t n = count - 1; n >= 0; n -= 3) {
    std::vector<uint8_t> again = Frame(h, n, bytes);
    if (!again.empty() && !inOrder[(size_t)n].empty() && again != inOrder[(size_t)n])
      FuzzFail("a frame decoded differently the second time");
  }
}

static void RunDelta(const uint8_t* data, size_t size) {
  if (size < 3) return;
  int32_t bytesPerRow = data[1] % 8 * 2 + 2, height = data[2] % 40 + 1, planes = 8;
  size_t planeSize = (size_t)bytesPerRow * (size_t)height;
  std::vector<uint8_t> delta(data + 3, data + size);
  std::vector<uint8_t> buffer(planeSize * planes, 0);
  zvDeltaArea area = {0, 0, 0, 0};
  ApplyDeltaChunk(delta.data(), delta.size(), buffer.data(), planes, bytesPerRow, height, planeSize,
                  data[1] & 0x80, &area);
  if (area.col0 < area.col1 && (area.col0 < 0 || area.col1 > bytesPerRow || area.row0 < 0 ||
                                area.row1 > height || area.row0 >= area.row1))
    FuzzFail("a delta area outside the planes");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0 && data[0] == 'D') {
    RunDelta(data, size);
    return 0;
  }
  if (!OpenFuzzFile(&AnimFile, "anim") || !SetFuzzFileBytes(&AnimFile, data, size)) return 0;
  zvAnimHandle* h = nullptr;
  int32_t width = 0, height = 0, frames = 0;
  int32_t rc = ReaderOpenAnimFile(AnimFile.path, &h, &width, &height, &frames);
  if (rc == 0) {
    ReadFrames(h, width, height, frames);
    CloseAnimFile(h);
  } else if (rc != 1063 && rc != 1000) {
    FuzzFail("the reader refused a file with an unexpected code");
  }
  // The datatype decodes every GIF frame at once: keep the inputs small.
  zvChunkFile* file = OpenChunkFile(AnimFile.path, ZV_FILE_READ);
  int32_t gw = 0, gh = 0;
  int32_t images = file != nullptr ? CountGifImages(file, 1000, &gw, &gh) : -1;
  if (file != nullptr) CloseChunkFile(file);
  if (images > 0 && (uint64_t)gw * (uint64_t)gh * (uint64_t)images > ((uint64_t)1 << 22)) return 0;
  h = nullptr;
  rc = DatatypeOpenAnimFile(AnimFile.path, &h, &width, &height, &frames);
  if (rc == 0) {
    ReadFrames(h, width, height, frames);
    CloseAnimFile(h);
  } else if (rc != 1063 && rc != 1000) {
    FuzzFail("the datatype refused a file with an unexpected code");
  }
  return 0;
}
