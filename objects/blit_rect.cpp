// BlitRect and the combined mask of shaped clip regions.
#include "objects/blit_rect.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "gfx/alpha.h"
#include "gfx/plane.h"
#include "gfx/raster.h"
#include "objects/clip_region.h"
#include "objects/draw_target.h"
#include "objects/layer_store.h"
#include "objects/sprite_store.h"

// Reads 8 bits of a bit row starting at bit position pos (bits beyond the
// row's bytes read as 0 up to the row end given).
static inline uint8_t BitsAt(const uint8_t* row, int64_t pos, int64_t rowBytes) {
  int64_t byte = pos >> 3;
  int shift = (int)(pos & 7);
  uint32_t hi = byte < rowBytes ? row[byte] : 0;
  if (shift == 0) return (uint8_t)hi;
  uint32_t lo = byte + 1 < rowBytes ? row[byte + 1] : 0;
  return (uint8_t)((hi << shift | lo >> (8 - shift)) & 0xFF);
}

// Copies n bits from bit from of src to bit to of dst; bits of dst outside
// [to, to + n) keep their values. ANDs with and (same positions as dst) when given.
static void CopyBitRun(const uint8_t* src, int64_t srcBytes, int64_t from, uint8_t* dst, int64_t to,
                       int64_t n, const uint8_t* andRow) {
  int64_t j = 0;
  // Leading bits up to a byte boundary of the destination.
  while (j < n && ((to + j) & 7) != 0) {
    bool on = (src[(from + j) >> 3] >> (7 - ((from + j) & 7))) & 1;
    if (andRow) on = on && MaskBit(andRow, (int32_t)(to + j));
    SetMaskBit(dst, (int32_t)(to + j), on);
    j++;
  }
  // Whole destination bytes: a plain copy when source and destination bits
  // line up, else shifted.
  if (andRow == nullptr && ((from + j) & 7) == 0 && n - j >= 8) {
    int64_t bytes = (n - j) >> 3;
    std::memcpy(dst + ((to + j) >> 3), src + ((from + j) >> 3), (size_t)bytes);
    j += bytes << 3;
  }
  for (; j + 8 <= n; j += 8) {
    uint8_t v = BitsAt(src, from + j, srcBytes);
    int64_t d = (to + j) >> 3;
    if (andRow) v &= andRow[d];
    dst[d] = v;
  }
  for (; j < n; j++) {
    bool on = (src[(from + j) >> 3] >> (7 - ((from + j) & 7))) & 1;
    if (andRow) on = on && MaskBit(andRow, (int32_t)(to + j));
    SetMaskBit(dst, (int32_t)(to + j), on);
  }
}

void CombineClipMask(const zvClipMaskSpec& spec) {
  const zvPlane* region = spec.region;
  const zvPlane* sourceMask = spec.sourceMask;
  const zvPlane* sourceAlpha = spec.sourceAlpha;
  const int32_t sx = spec.sx, sy = spec.sy, width = spec.width;
  for (int32_t i = 0; i < spec.height; i++) {
    const uint8_t* regionRow = region->Planes[0] + (size_t)(spec.dy + i - spec.ry) * (size_t)region->BytesPerRow;
    uint8_t* out = spec.scratch + (size_t)(sy + i) * (size_t)spec.scratchBytesPerRow;
    int64_t regionX = (int64_t)spec.dx - spec.rx;
    if (sourceAlpha != nullptr) {
      const uint8_t* a = sourceAlpha->Planes[0] + (size_t)(sy + i) * (size_t)sourceAlpha->BytesPerRow;
      for (int32_t j = 0; j < width; j++) out[sx + j] = MaskBit(regionRow, (int32_t)(regionX + j)) ? a[sx + j] : 0;
    } else {
      const uint8_t* m = sourceMask != nullptr
                             ? sourceMask->Planes[0] + (size_t)(sy + i) * (size_t)sourceMask->BytesPerRow
                             : nullptr;
      CopyBitRun(regionRow, region->BytesPerRow, regionX, out, sx, width, m);
    }
  }
}

// The window view as a destination, with its offsets; null without a window.
// Taken as every drawing to the window is, so that the display host knows
// the window has something new to present.
static zvBitmap* WindowDestination(int32_t* dx, int32_t* dy, int32_t width, int32_t height) {
  int64_t x = *dx, y = *dy;
  zvBitmap* w = DrawDestinationArea(nullptr, &x, &y, width, height);
  *dx = (int32_t)x;
  *dy = (int32_t)y;
  return w;
}

// Draws the clipped copy into a destination of the given kind.
static void Draw(int32_t kind, const zvBlitSpec& b) {
  const zvBitmap* src = b.source;
  zvBitmap* d = b.destination;
  const zvBlitArea& a = b.area;
  const int32_t sx = a.sx, sy = a.sy, dx = a.dx, dy = a.dy, w = a.width, h = a.height;
  const zvPlane* mask = b.mask;
  const zvPlane* alpha = b.alpha;
  if (mask != nullptr) {
    switch (kind) {
      case OBJ_MASK: BlitTemplatePen(mask, sx, sy, d, dx, dy, w, h, MaskMode == MASKVISIBLE ? 1 : 0); break;
      case OBJ_ALPHACHANNEL:
        if (AlphaIntensity != VANILLACOPY) FillAlphaThroughMask(mask, sx, sy, d, dx, dy, w, h, AlphaIntensity);
        break;
      default: BlitMask(src, sx, sy, d, dx, dy, w, h, mask); break;
    }
  } else if (alpha != nullptr) {
    switch (kind) {
      case OBJ_MASK: {
        zvAlphaMaskRect r = {sx, sy, dx, dy, w, h};
        AlphaToMaskBits(alpha->Planes[0], d->Planes[0], alpha->BytesPerRow, d->BytesPerRow, MaskMode, &r);
        break;
      }
      case OBJ_ALPHACHANNEL:
        CombineAlpha({.source = alpha, .destination = d, .area = a, .mode = AlphaIntensity == VANILLACOPY ? 0 : 6,
                      .value = AlphaIntensity});
        break;
      default: BltAlphaBitMap(src, sx, sy, d, dx, dy, w, h, alpha); break;
    }
  } else {
    switch (kind) {
      case OBJ_MASK: FillRectPen(d, dx, dy, w, h, MaskMode == MASKVISIBLE ? 1 : 0); break;
      case OBJ_ALPHACHANNEL:
        if (AlphaIntensity != VANILLACOPY) FillAlphaRect(d, dx, dy, w, h, AlphaIntensity);
        break;
      default: BlitBitmap(src, sx, sy, d, dx, dy, w, h); break;
    }
  }
}

// True when a sprite of the current target overlaps the rectangle.
static bool UnderSprite(int32_t x, int32_t y, int32_t width, int32_t height) {
  return ForEachSpriteOver(CurrentTarget, x, y, width, height, [](const zvSpriteInstance*) { return true; });
}

bool DisplayBlitsShareable() {
  int32_t left = 0, top = 0;
  if (WindowBitmap(&left, &top) == nullptr) return false;
  if (DrawTarget.targetKind == OBJ_MASK || DrawTarget.targetKind == OBJ_ALPHACHANNEL) return false;
  if (CurrentTarget == nullptr) return true;
  return CurrentTarget->sprites == nullptr &&
         (CurrentTarget->clipRegion == nullptr || CurrentTarget->clipRegion->mask == nullptr);
}

void BlitRect(const zvBlitSpec& spec) {
  const zvBitmap* src = spec.source;
  zvBitmap* dst = spec.destination;
  int32_t sx = spec.area.sx, sy = spec.area.sy, dx = spec.area.dx, dy = spec.area.dy;
  const int32_t srcW = spec.area.sourceWidth, srcH = spec.area.sourceHeight;
  const int32_t dstW = spec.area.destWidth, dstH = spec.area.destHeight, flags = spec.flags;
  const zvPlane* mask = spec.mask;
  const zvPlane* alpha = spec.alpha;
  if (sx < 0 || sy < 0 || src == nullptr) return;
  // 1. Clip to the target's region, or to the destination size.
  const zvClipRegion* region = !(flags & BLIT_NOCLIP) && CurrentTarget != nullptr ? CurrentTarget->clipRegion : nullptr;
  int64_t x = dx, y = dy, srcX = sx, srcY = sy, w = spec.area.width, h = spec.area.height, limitX, limitY;
  int64_t originX = region != nullptr ? region->x : 0, originY = region != nullptr ? region->y : 0;
  if (x < originX) {
    srcX += originX - x;
    w -= originX - x;
    x = originX;
  }
  if (y < originY) {
    srcY += originY - y;
    h -= originY - y;
    y = originY;
  }
  limitX = region != nullptr ? (int64_t)region->x + region->width : dstW;
  limitY = region != nullptr ? (int64_t)region->y + region->height : dstH;
  w = std::min({w, (int64_t)srcW - srcX, limitX - x});
  h = std::min({h, (int64_t)srcH - srcY, limitY - y});
  // Never beyond the source's real pixels and planes, whatever sizes were given.
  w = std::min(w, (int64_t)src->Width - srcX);
  h = std::min(h, (int64_t)src->Height - srcY);
  if (w <= 0 || h <= 0) return;
  sx = (int32_t)srcX;
  sy = (int32_t)srcY;
  dx = (int32_t)x;
  dy = (int32_t)y;
  int32_t bw = (int32_t)w, bh = (int32_t)h;

  // 2. Sprites over the rectangle stay on top: the rectangle is composed
  // with the drawing under the sprites and copied to the destination.
  if (!(flags & BLIT_NOSPRITES) && CurrentTarget != nullptr && CurrentTarget->sprites != nullptr &&
      UnderSprite(dx, dy, bw, bh)) {
    const int32_t tw = CurrentTarget->width, th = CurrentTarget->height;
    const int32_t passOn = (flags & (BLIT_NOCLIP | BLIT_PIXELS)) | BLIT_NOSPRITES;
    if (flags & BLIT_BACKSTORE) {
      if (DisplayBackStore == nullptr) return;
      BlitRect({.source = src, .destination = DisplayBackStore, .area = {.sx = sx, .sy = sy, .dx = dx, .dy = dy,
                .width = bw, .height = bh, .sourceWidth = srcW, .sourceHeight = srcH, .destWidth = tw,
                .destHeight = th}, .flags = passOn, .mask = mask, .alpha = alpha});
      RedrawRect(CurrentTarget, dx, dy, bw, bh, 0);
    } else {
      RedrawRect(CurrentTarget, dx, dy, bw, bh, REDRAW_NOSPRITES);
      if (RedrawBitmap == nullptr) return;
      BlitRect({.source = src, .destination = RedrawBitmap, .area = {.sx = sx, .sy = sy, .dx = dx, .dy = dy,
                .width = bw, .height = bh, .sourceWidth = srcW, .sourceHeight = srcH, .destWidth = tw,
                .destHeight = th}, .flags = passOn, .mask = mask, .alpha = alpha});
      RedrawRect(CurrentTarget, dx, dy, bw, bh, REDRAW_SPRITESONLY);
    }
    if (RedrawBitmap == nullptr) return;
    BlitRect({.source = RedrawBitmap, .destination = dst, .area = {.sx = dx, .sy = dy, .dx = dx, .dy = dy,
              .width = bw, .height = bh, .sourceWidth = tw, .sourceHeight = th, .destWidth = tw, .destHeight = th},
              .flags = BLIT_NOCLIP | BLIT_NOSPRITES});
    return;
  }

  // 3. A shaped region gates the source through the scratch mask.
  if (region != nullptr && region->mask != nullptr) {
    int64_t rowBytes = alpha != nullptr ? (int64_t)srcW : (int64_t)(((src->Width + 15) >> 3) & ~1);
    if (alpha != nullptr && alpha->BytesPerRow > rowBytes) rowBytes = alpha->BytesPerRow;
    int64_t need = rowBytes * ((int64_t)sy + bh);
    if (need <= 0 || need > UINT32_MAX) return;
    if (BlitScratch == nullptr || BlitScratchSize < need) {
      std::free(BlitScratch);
      BlitScratchSize = 0;
      BlitScratch = (uint8_t*)std::malloc((size_t)need);
      if (BlitScratch == nullptr) return;
      BlitScratchSize = (uint32_t)need;
    }
    CombineClipMask({.scratch = BlitScratch, .scratchBytesPerRow = (int32_t)rowBytes, .region = region->mask,
                     .rx = region->x, .ry = region->y, .sx = sx, .sy = sy, .dx = dx, .dy = dy, .width = bw,
                     .height = bh, .sourceMask = mask, .sourceAlpha = alpha});
    if (alpha != nullptr) {
      alpha = SetStaticMaskBitmap(BlitScratch, (int32_t)rowBytes, sy + bh);
    } else {
      mask = MakeStaticMaskBitmap(BlitScratch, src, 0, sy + bh);
    }
  }

  // 4. The destination.
  bool viaBackStore = false, viaRedraw = false;
  zvBitmap* d = dst;
  int32_t ddx = dx, ddy = dy;
  if (d == nullptr) {
    if ((flags & BLIT_BACKSTORE) && !DrawTarget.layersOn) {
      if (DisplayBackStore == nullptr) return;
      d = DisplayBackStore;
      viaBackStore = true;
    } else if (DrawTarget.layersOn && (flags & BLIT_LAYERREDRAW)) {
      // The layers recompose the rectangle; it is copied afterwards.
      if (CurrentTarget == nullptr) return;
      RedrawRect(CurrentTarget, dx, dy, bw, bh, 0);
      if (RedrawBitmap == nullptr) return;
      viaRedraw = true;
    } else {
      d = WindowDestination(&ddx, &ddy, bw, bh);
      if (d == nullptr) return;
    }
  }

  // 5. Draw by source and target kind.
  if (viaRedraw) {
    int32_t cw = std::min({bw, RedrawWidth - dx, CurrentTarget->width - dx});
    int32_t ch = std::min({bh, RedrawHeight - dy, CurrentTarget->height - dy});
    if (cw > 0 && ch > 0) BlitBitmap(RedrawBitmap, dx, dy, nullptr, dx, dy, cw, ch);
    return;
  }
  int32_t kind = (flags & BLIT_PIXELS) ? OBJ_BRUSH : DrawTarget.targetKind;
  zvBlitArea clipped = {.sx = sx, .sy = sy, .dx = ddx, .dy = ddy, .width = bw, .height = bh,
                        .sourceWidth = srcW, .sourceHeight = srcH, .destWidth = dstW, .destHeight = dstH};
  Draw(kind, {.source = src, .destination = d, .area = clipped, .mask = mask, .alpha = alpha});

  // 6. What went to the back store reaches the window.
  if (viaBackStore) BlitBitmap(DisplayBackStore, dx, dy, nullptr, dx, dy, bw, bh);
}
