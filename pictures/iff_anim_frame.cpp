// Frames of an IFF ANIM: stepping the deltas to frame n, planes to pens and
// pens to ARGB words.
#include <cstdlib>
#include <cstring>

#include "gfx/argb.h"
#include "gfx/bytes.h"
#include "gfx/pixel_convert.h"
#include "pictures/iff_anim.h"
#include "pictures/ilbm.h"

// Back to frame 0: both delta buffers hold frame 0's planes, the palette is
// frame 0's, and the file stands at frame 1.
static void Rewind(zvAnimReader* r) {
  size_t planes = r->planeSize * (size_t)r->planeCount;
  std::memcpy(r->deltaBuffers[0], r->firstPlanes, planes);
  std::memcpy(r->deltaBuffers[1], r->firstPlanes, planes);
  std::memcpy(r->palette, r->firstPalette, sizeof r->palette);
  r->deltaIndex = 0;
  r->cacheValid[0] = r->cacheValid[1] = 0;
  r->frameCounter = 0;
  SeekChunkFile(r->file, (int32_t)r->secondFramePos, 1);
}

// One delta into the buffer whose turn it is; *wasCached tells whether the
// buffer's ARGB picture matched its planes before the delta.
static const uint8_t* NextDelta(zvAnimReader* r, int32_t* wasCached) {
  int32_t index = r->deltaIndex;
  *wasCached = r->cacheValid[index];
  r->cacheValid[index] = 0;
  const uint8_t* planes = DecodeAnimDelta(r);
  // A frame that fails leaves the buffers and the file position undefined:
  // the next request starts again from frame 0.
  if (planes == nullptr) Rewind(r);
  return planes;
}

// The planes of frame n, or NULL.
static const uint8_t* StepTo(zvAnimReader* r, int32_t n, int32_t* wasCached) {
  *wasCached = 0;
  if (n < 0 || n >= r->frameCount) return nullptr;
  if (n != r->frameCounter) {
    if (n < r->frameCounter) Rewind(r);
    while (r->frameCounter < n) {
      int32_t unused;
      if (r->frameCounter > 0 && NextDelta(r, &unused) == nullptr) return nullptr;
      r->frameCounter++;
    }
  }
  r->frameCounter++;
  if (n == 0) {
    std::memcpy(r->palette, r->firstPalette, sizeof r->palette);
    return r->firstPlanes;
  }
  return NextDelta(r, wasCached);
}

void IffPlanesToPens(const zvAnimReader* r, const uint8_t* planes, const zvDeltaArea* a,
                     uint8_t* pens) {
  for (int32_t y = a->row0; y < a->row1; y++)
    IlbmPlanarRowToPens(planes + (size_t)y * (size_t)r->bytesPerRow, r->planeSize, r->planeCount,
                        a->col0, a->col1, r->width, pens + (size_t)y * (size_t)r->width);
}

void IffPensToARGB(const uint8_t* pens, int32_t width, const uint32_t* palette, int32_t ham,
                   int32_t x0, int32_t x1, int32_t row0, int32_t row1, uint8_t* argb) {
  for (int32_t y = row0; y < row1; y++) {
    const uint8_t* in = pens + (size_t)y * (size_t)width;
    uint8_t* out = argb + (size_t)y * (size_t)width * 4;
    if (ham == 0) {
      for (int32_t x = x0; x < x1; x++) StoreBE32(out + 4 * (size_t)x, palette[in[x]] & 0xFFFFFF);
      continue;
    }
    // Hold and modify: every row starts from black; the top bits of a pen
    // choose a palette entry or which component the low bits replace.
    int32_t shift = ham == 8 ? 6 : 4, scale = ham == 8 ? 4 : 16;
    uint32_t low = (1u << shift) - 1, red = 0, green = 0, blue = 0;
    for (int32_t x = 0; x < x1; x++) {
      uint32_t v = in[x], c = (v & low) * (uint32_t)scale;
      switch (v >> shift) {
        case 0: {
          uint32_t e = palette[v & low];
          red = e >> 16 & 0xFF, green = e >> 8 & 0xFF, blue = e & 0xFF;
          break;
        }
        case 1: blue = c; break;
        case 2: red = c; break;
        default: green = c; break;
      }
      StoreBE32(out + 4 * (size_t)x, red << 16 | green << 8 | blue);
    }
  }
}

static zvDeltaArea WholeFrame(const zvAnimReader* r) { return {0, r->bytesPerRow, 0, r->height}; }

// Converts the area of the planes into argb (a whole frame's array).
static void Convert(zvAnimReader* r, const uint8_t* planes, zvDeltaArea a, uint8_t* argb) {
  if (a.col0 >= a.col1 || a.row0 >= a.row1) return;
  int32_t ham = r->argbHam, w = r->width;
  if (ham != 0) a.col0 = 0, a.col1 = r->bytesPerRow;  // a change carries to the row's end
  IffPlanesToPens(r, planes, &a, r->chunky);
  int32_t x0 = a.col0 * 8, x1 = a.col1 * 8 < w ? a.col1 * 8 : w;
  if (!r->argbAsPictures) {
    IffPensToARGB(r->chunky, w, r->palette, ham, x0, x1, a.row0, a.row1, argb);
    return;
  }
  size_t at = (size_t)a.row0 * (size_t)w + (size_t)x0;
  if (ham != 0) {
    PaletteToARGB(r->chunky + at, argb + 4 * at, r->palette, w, a.row1 - a.row0, w, ham);
    return;
  }
  for (int32_t y = a.row0; y < a.row1; y++, at += (size_t)w)
    PaletteToARGB(r->chunky + at, argb + 4 * at, r->palette, x1 - x0, 1, w, 0);
}

uint8_t* ReadIffAnimFrame(zvAnimReader* r, int32_t n) {
  int32_t cached;
  const uint8_t* planes = StepTo(r, n, &cached);
  if (planes == nullptr) return nullptr;
  uint8_t* argb = AllocARGB(r->width, r->height);
  if (argb != nullptr) {
    size_t bytes = (size_t)r->width * (size_t)r->height * 4;
    int32_t index = planes == r->deltaBuffers[0] ? 0 : planes == r->deltaBuffers[1] ? 1 : -1;
    if (index >= 0 && r->argbCache[index] == nullptr)
      r->argbCache[index] = AllocARGB(r->width, r->height);
    uint8_t* cache = index >= 0 ? r->argbCache[index] : nullptr;
    if (cache == nullptr) {
      Convert(r, planes, WholeFrame(r), argb);
    } else {
      // A delta into a buffer whose picture is known converts only what it
      // changed, as long as the palette stayed the same.
      bool same = cached && std::memcmp(r->cachePalette[index], r->palette, sizeof r->palette) == 0;
      Convert(r, planes, same ? r->lastArea : WholeFrame(r), cache);
      std::memcpy(r->cachePalette[index], r->palette, sizeof r->palette);
      r->cacheValid[index] = 1;
      std::memcpy(argb, cache, bytes);
    }
  }
  if (r->frameCounter >= r->frameCount) Rewind(r);
  return argb;
}
