// Random masks and alpha planes for tests.
#include "tests/gfx/support/plane_factory.h"

#include "gfx/plane.h"
#include "tests/gfx/support/bitmap_factory.h"

// Each pixel draws one random number and its bit stays set unless the number's remainder by
// clearEvery is 0, so the default of 3 clears about a third of the bits; each row starts
// BytesPerRow bytes after the previous one.
zvPlane* RandomMask(int32_t width, int32_t height, uint64_t seed, int clearEvery) {
  zvPlane* mask = AllocMaskPlane(nullptr, width, height, 1);
  TestRandom rnd(seed);
  for (int32_t y = 0; y < height; y++)
    for (int32_t x = 0; x < width; x++)
      SetMaskBit(mask->Planes[0] + (size_t)y * mask->BytesPerRow, x, rnd.Next() % (uint32_t)clearEvery != 0);
  return mask;
}

zvPlane* RandomAlpha(int32_t width, int32_t height, uint64_t seed) {
  zvPlane* alpha = AllocChunkyPlane(width, height, 1);
  TestRandom rnd(seed);
  for (int32_t i = 0; i < width * height; i++) {
    uint32_t v = rnd.Next();
    // A remainder of 0 gives 0 and 1 gives 255, so about two fifths of the bytes are at the
    // extremes; the rest take bits 8 to 15 of the number.
    alpha->Planes[0][i] = (uint8_t)(v % 5 == 0 ? 0 : v % 5 == 1 ? 255 : v >> 8);
  }
  return alpha;
}

std::vector<uint8_t> EncodedPixel(int32_t format, RefColour c) {
  // Four bytes hold the widest format, so RefEncode can write its whole pixel before the vector is
  // cut to the format's size, such as 2 for RGB16.
  std::vector<uint8_t> bytes(4, 0);
  RefEncode(format, c, bytes.data());
  bytes.resize((size_t)RefBytes(format));
  return bytes;
}

bool MaskBitAt(const zvPlane* mask, int32_t x, int32_t y) {
  return MaskBit(mask->Planes[0] + (size_t)y * mask->BytesPerRow, x);
}

uint8_t PlaneByteAt(const zvPlane* plane, int32_t x, int32_t y) {
  return plane->Planes[0][(size_t)y * plane->BytesPerRow + x];
}
