// Span flood fill with an explicit stack of pending runs.
//
// A popped seed that meanwhile has been painted is skipped: its whole span
// was painted by then and its neighbour rows scanned, so the painted set is
// the same as in the recursive form of the fill, in any order.
#include "gfx/flood_fill.h"

#include <bit>
#include <cstdlib>
#include <cstring>

#include "gfx/bytes.h"

namespace {

struct Seed {
  int32_t x, y;
};

struct SeedStack {
  Seed* seeds = nullptr;
  size_t count = 0, capacity = 0;
  bool failed = false;

  ~SeedStack() { free(seeds); }
  void Push(int32_t x, int32_t y) {
    if (count == capacity) {
      size_t grown = capacity ? capacity * 2 : 1024;
      Seed* more = (Seed*)realloc(seeds, grown * sizeof(Seed));
      if (!more) { failed = true; return; }
      seeds = more;
      capacity = grown;
    }
    seeds[count++] = {x, y};
  }
};

// Pixels are compared as their stored bytes, read as one host word (three
// bytes as the low bytes of a word on this little-endian host).
static_assert(std::endian::native == std::endian::little, "3-byte pixels are read as the low bytes of a word");
template <int BYTES>
inline uint32_t Raw(const uint8_t* p) {
  uint32_t v = 0;
  memcpy(&v, p, BYTES);
  return v;
}

// A pixel of a row of rowPixels pixels; 3-byte pixels are read as a word
// and cut to three bytes wherever the fourth byte is still in the row.
template <int BYTES>
inline uint32_t RawAt(const uint8_t* row, int32_t x, int32_t rowPixels) {
  if constexpr (BYTES == 3) {
    if (x + 1 < rowPixels) {
      uint32_t v;
      memcpy(&v, row + (size_t)x * 3, 4);
      return v & 0xFFFFFF;
    }
  }
  return Raw<BYTES>(row + (size_t)x * BYTES);
}

template <int BYTES>
inline uint32_t RawOfValue(uint32_t value) {
  uint8_t b[4];
  StorePixelValue(b, BYTES, value);
  return Raw<BYTES>(b);
}

template <int BYTES>
void FloodFill(const zvFloodFillJob* job, int32_t x, int32_t y) {
  int64_t right = (int64_t)job->left + job->width - 1, bottom = (int64_t)job->top + job->height - 1;
  if (job->width <= 0 || job->height <= 0 || x < job->left || x > right || y < job->top || y > bottom) return;
  const uint32_t valueMask = BYTES == 4 ? 0xFFFFFFFFu : BYTES == 3 ? 0xFFFFFFu : 0xFFFFu;
  const uint32_t fillValue = job->fill & valueMask;
  const uint32_t border = RawOfValue<BYTES>(job->border & valueMask), fill = RawOfValue<BYTES>(fillValue);
  const size_t stride = (size_t)job->rowPixels * BYTES;
  auto at = [&](int32_t px, int32_t py) { return job->pixels + (size_t)py * stride + (size_t)px * BYTES; };

  SeedStack stack;
  bool first = true;
  stack.Push(x, y);
  while (stack.count > 0) {
    Seed s = stack.seeds[--stack.count];
    uint8_t* row = at(0, s.y);
    const int32_t rp = job->rowPixels;
    uint32_t v = RawAt<BYTES>(row, s.x, rp);
    // The start pixel fills its span even when it has the fill colour.
    if (v == border || (!first && v == fill)) { first = false; continue; }
    first = false;
    int32_t l = s.x, r = s.x;
    while (l > job->left && RawAt<BYTES>(row, l - 1, rp) != border) l--;
    while (r < right && RawAt<BYTES>(row, r + 1, rp) != border) r++;
    FillPixelRow(row + (size_t)l * BYTES, BYTES, fillValue, r - l + 1);
    for (int32_t ny = s.y - 1; ny <= s.y + 1; ny += 2) {
      if (ny < job->top || ny > bottom) continue;
      const uint8_t* scan = at(0, ny);
      bool inRun = false;
      for (int32_t j = l; j <= r; j++) {
        uint32_t p = RawAt<BYTES>(scan, j, rp);
        bool open = p != border && p != fill;
        if (open && !inRun) stack.Push(j, ny);
        inRun = open;
      }
    }
    if (stack.failed) return;
  }
}

}  // namespace

void FloodFillPixels32(const zvFloodFillJob* job, int32_t x, int32_t y) { FloodFill<4>(job, x, y); }
void FloodFillPixels24(const zvFloodFillJob* job, int32_t x, int32_t y) { FloodFill<3>(job, x, y); }
void FloodFillPixels16(const zvFloodFillJob* job, int32_t x, int32_t y) { FloodFill<2>(job, x, y); }
