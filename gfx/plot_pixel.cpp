// One pixel of a drawing: clip test, colour or texture, replace or blend by
// the weight, mask bit and alpha byte.
#include "gfx/plot_pixel.h"

#include "gfx/bytes.h"
#include "gfx/pixel_format.h"
#include "gfx/pixel_traits.h"
#include "gfx/plane.h"
#include "gfx/plotter.h"

uint32_t Word16ToR565(uint32_t word, int32_t format) {
  uint32_t v = 0;
  // v stays 0 if Dispatch16 calls the lambda with no trait type; otherwise the format's trait type
  // does the conversion.
  Dispatch16(format, [&](auto px) { v = decltype(px)::ToR565(word); });
  return v;
}

uint32_t R565ToWord16(uint32_t v, int32_t format) {
  uint32_t w = 0;
  Dispatch16(format, [&](auto px) { w = decltype(px)::FromR565(v); });
  return w;
}

uint32_t Pixel32ToRGB(uint32_t p, int32_t format) {
  switch (format) {
    // A BGRA word 0xBBGGRRAA is reordered, so 0x332211FF gives 0x112233. RGBA drops its low alpha
    // byte, and other formats pass through unchanged.
    case PIXFMT_BGRA32: return (p << 8 & 0xFF0000) | (p >> 8 & 0xFF00) | p >> 24;
    case PIXFMT_RGBA32: return p >> 8;
    default: return p;
  }
}

uint32_t RGBToPixel32(uint32_t rgb, int32_t format) {
  // Dropping the top byte first leaves the alpha byte 0 in every layout. BGRA places blue, green
  // and red at bits 24, 16 and 8.
  rgb &= 0xFFFFFF;
  switch (format) {
    case PIXFMT_BGRA32: return (rgb & 0xFF) << 24 | (rgb & 0xFF00) << 8 | (rgb >> 8 & 0xFF00);
    case PIXFMT_RGBA32: return rgb << 8;
    default: return rgb;
  }
}

namespace {

// Moves d toward s by weight/256: d 200, s 0, weight 128 gives 200 + (-25600 >> 8) = 100. Weight
// 255 stops short (d 0, s 255 gives 254), so at 255 the callers replace instead.
inline int32_t BlendChannel(int32_t d, int32_t s, int32_t weight) { return d + ((weight * (s - d)) >> 8); }

void Write24(zvPlotState* s, uint8_t* p, size_t index, bool replace) {
  // Red sits at byte 0 for RGB24 and at byte 2 otherwise. The texture is read in the same byte
  // order as the destination.
  int r = s->pixelFormat == PIXFMT_RGB24 ? 0 : 2, b = 2 - r;
  int32_t sr = s->red, sg = s->green, sb = s->blue;
  if (s->texturePixels) {
    const uint8_t* t = s->texturePixels + index * 3;
    sr = t[r];
    sg = t[1];
    sb = t[b];
  }
  if (replace) {
    p[r] = (uint8_t)sr;
    p[1] = (uint8_t)sg;
    p[b] = (uint8_t)sb;
    return;
  }
  p[r] = (uint8_t)BlendChannel(p[r], sr, s->weight);
  p[1] = (uint8_t)BlendChannel(p[1], sg, s->weight);
  p[b] = (uint8_t)BlendChannel(p[b], sb, s->weight);
}

void Write32(zvPlotState* s, uint8_t* p, size_t index, bool replace) {
  const uint8_t* t = s->texturePixels ? s->texturePixels + index * 4 : nullptr;
  if (replace) {
    // Replacing copies the texture word or the prepared native pixel unchanged, alpha byte
    // included. Blending below goes through 0xRRGGBB and stores alpha 0.
    if (t) StoreBE32(p, LoadBE32(t));
    else StoreBE32(p, s->nativePixel);
    return;
  }
  int32_t sr = s->red, sg = s->green, sb = s->blue;
  if (t) {
    uint32_t c = Pixel32ToRGB(LoadBE32(t), s->pixelFormat);
    sr = c >> 16 & 0xFF;
    sg = c >> 8 & 0xFF;
    sb = c & 0xFF;
  }
  uint32_t d = Pixel32ToRGB(LoadBE32(p), s->pixelFormat);
  uint32_t r = (uint32_t)BlendChannel(d >> 16 & 0xFF, sr, s->weight) & 0xFF;
  uint32_t g = (uint32_t)BlendChannel(d >> 8 & 0xFF, sg, s->weight) & 0xFF;
  uint32_t b = (uint32_t)BlendChannel(d & 0xFF, sb, s->weight) & 0xFF;
  StoreBE32(p, RGBToPixel32(r << 16 | g << 8 | b, s->pixelFormat));
}

void Write16(zvPlotState* s, uint8_t* p, size_t index, bool replace) {
  const uint8_t* t = s->texturePixels ? s->texturePixels + index * 2 : nullptr;
  if (replace) {
    StoreBE16(p, t ? LoadBE16(t) : s->nativePixel & 0xFFFF);
    return;
  }
  int32_t sr = s->red, sg = s->green, sb = s->blue;
  if (t) {
    uint32_t c = Word16ToR565(Pixel16Word(t, s->pixelFormat), s->pixelFormat);
    // Texture channels widen from 565 to 8 bits with the low bits zero, so red 31 becomes 248.
    sr = (int32_t)(c >> 8 & 0xF8);
    sg = (int32_t)(c >> 3 & 0xFC);
    sb = (int32_t)(c << 3 & 0xF8);
  }
  uint32_t d = Word16ToR565(Pixel16Word(p, s->pixelFormat), s->pixelFormat);
  int32_t r5 = (int32_t)Red565(d), g6 = (int32_t)Green565(d), b5 = (int32_t)Blue565(d);
  // The 8-bit difference is scaled by weight/256 and by 1/8 (1/4 for green) back to field size.
  // For example, r5 0, sr 248 and weight 255 give 63240 >> 11 = 30. The mask keeps the result
  // inside the field.
  r5 = (r5 + ((s->weight * (sr - 8 * r5)) >> 11)) & 31;
  g6 = (g6 + ((s->weight * (sg - 4 * g6)) >> 10)) & 63;
  b5 = (b5 + ((s->weight * (sb - 8 * b5)) >> 11)) & 31;
  StorePixel16Word(p, s->pixelFormat, R565ToWord16(Pack565((uint32_t)r5, (uint32_t)g6, (uint32_t)b5), s->pixelFormat));
}

}  // namespace

bool PlotVisible(const zvPlotState* s, int32_t x, int32_t y) {
  // The unsigned casts reject negative coordinates in the same comparison that rejects those past
  // the limit.
  if ((uint32_t)x >= (uint32_t)s->limitWidth || (uint32_t)y >= (uint32_t)s->limitHeight) return false;
  if (s->clipOn) {
    if (x < s->clipX || y < s->clipY) return false;
    // The sums are widened so that a clip rectangle near INT32_MAX cannot overflow.
    if ((int64_t)x >= (int64_t)s->clipX + s->clipWidth || (int64_t)y >= (int64_t)s->clipY + s->clipHeight)
      return false;
    // The clip mask is indexed from the clip rectangle's corner, not from the destination's.
    if (s->clipMask && !MaskBit(s->clipMask + (size_t)(y - s->clipY) * (size_t)s->clipMaskBytesPerRow, x - s->clipX))
      return false;
  }
  return true;
}

void PlotVisiblePixel(zvPlotState* s, int32_t x, int32_t y) {
  size_t index = (size_t)y * (size_t)s->rowPixels + (size_t)x;
  // With an alpha plane, the colour is written at full strength and the weight goes into the alpha
  // byte instead.
  bool replace = s->weight == 255 || s->alphaPlane;
  switch (s->bytesPerPixel) {
    case 2: Write16(s, s->pixels + index * 2, (size_t)y * (size_t)s->textureRowPixels + (size_t)x, replace); break;
    case 3: Write24(s, s->pixels + index * 3, (size_t)y * (size_t)s->textureRowPixels + (size_t)x, replace); break;
    case 4: Write32(s, s->pixels + index * 4, (size_t)y * (size_t)s->textureRowPixels + (size_t)x, replace); break;
    // Without a destination bitmap (0 bytes per pixel) no colour is written, but the mask bit and
    // alpha byte still are.
    default: break;
  }
  if (s->maskPlane) SetMaskBit(s->maskPlane + (size_t)y * (size_t)s->maskBytesPerRow, x, !s->clearMaskBit);
  if (s->alphaPlane) s->alphaPlane[(size_t)y * (size_t)s->alphaBytesPerRow + (size_t)x] = (uint8_t)s->weight;
}

void BlendPlotPixel(zvPlotState* state, int32_t x, int32_t y) {
  if (PlotVisible(state, x, y)) PlotVisiblePixel(state, x, y);
}
