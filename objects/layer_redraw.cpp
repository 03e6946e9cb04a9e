// The compositor: any rectangle of a BGPic rebuilt from its background and
// its layers into the shared work bitmap, and copied to where it is shown.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "gfx/image_ops.h"
#include "gfx/raster.h"
#include "objects/blit_rect.h"
#include "objects/clip_region.h"
#include "objects/draw_target.h"
#include "objects/layer_index.h"
#include "objects/layer_store.h"
#include "objects/sprite_store.h"

// The tinted copy of the picture the layer shows, made once and kept until
// the tint or the frame changes. Null when memory is short.
static const zvBitmap* TintedSource(zvLayer* layer, const zvBitmap* bitmap, int32_t width, int32_t height) {
  zvBitmap** slot = &layer->tintedBitmap;
  if (layer->kind == OBJ_ANIM && layer->ownBitmap == nullptr) {
    if (layer->frame < 0 || layer->frame >= layer->frames) return nullptr;
    if (layer->tintCache == nullptr) {
      layer->tintCache = (zvBitmap**)std::calloc((size_t)layer->frames, sizeof(zvBitmap*));
      if (layer->tintCache == nullptr) return nullptr;
    }
    slot = &layer->tintCache[layer->frame];
  }
  if (*slot == nullptr) {
    zvBitmap* copy = AllocScreenBitmap(width, height);
    if (copy == nullptr) return nullptr;
    BlitBitmap(bitmap, 0, 0, copy, 0, 0, width, height);
    TintImage(copy, 0, 0, width, height, layer->tintColor, layer->tintLevel);
    *slot = copy;
  }
  return *slot;
}

static bool EnsureRedrawBitmap(int32_t width, int32_t height) {
  if (RedrawBitmap != nullptr && RedrawWidth >= width && RedrawHeight >= height) return true;
  zvBitmap* b = AllocScreenBitmap(std::max(width, RedrawWidth), std::max(height, RedrawHeight));
  if (b == nullptr) return false;
  DisposeBitmap(RedrawBitmap);
  RedrawBitmap = b;
  RedrawWidth = b->Width;
  RedrawHeight = b->Height;
  return true;
}

// Where a composition goes: a bitmap of the given size (RedrawBitmap), or
// with no bitmap the window, whose rectangle is then composed in place
// (without the two copies through the work bitmap).
struct zvCanvas {
  zvBitmap* bitmap;
  int32_t width, height;
};

// Mixes a translucent picture into the canvas (the mix's destination is the
// canvas), cut to the bitmap it reaches.
static void MixOnto(const zvCanvas& c, const zvMixSpec& mix) {
  int64_t dx = mix.dx, dy = mix.dy;
  const int32_t w = mix.width, h = mix.height;
  zvBitmap* d = DrawDestinationArea(c.bitmap, &dx, &dy, w, h);
  if (d == nullptr) return;
  int64_t cx = std::max<int64_t>(-dx, 0), cy = std::max<int64_t>(-dy, 0);
  int64_t cw = std::min<int64_t>(w, d->Width - dx) - cx, ch = std::min<int64_t>(h, d->Height - dy) - cy;
  if (cw <= 0 || ch <= 0) return;
  zvMixSpec cut = mix;
  cut.destination = d;
  cut.dx = (int32_t)(dx + cx);
  cut.dy = (int32_t)(dy + cy);
  cut.sx = (int32_t)(mix.sx + cx);
  cut.sy = (int32_t)(mix.sy + cy);
  cut.width = (int32_t)cw;
  cut.height = (int32_t)ch;
  MixImage(cut);
}

static void DrawLayer(zvLayer* l, const zvCanvas& c, int32_t x, int32_t y, int32_t width, int32_t height) {
  const zvBitmap* bitmap = nullptr;
  const zvPlane *mask = nullptr, *alpha = nullptr;
  int32_t gw = 0, gh = 0;
  if (GetLayerGraphics(l, &bitmap, &mask, &alpha, &gw, &gh) != 0 || bitmap == nullptr) return;
  // The overlap of the layer and the rectangle.
  const zvLayerBox box = LayerBox(l);
  int32_t ox = (int32_t)std::max<int64_t>(x, box.x1), oy = (int32_t)std::max<int64_t>(y, box.y1);
  int32_t ow = (int32_t)(std::min<int64_t>((int64_t)x + width, box.x2) - ox);
  int32_t oh = (int32_t)(std::min<int64_t>((int64_t)y + height, box.y2) - oy);
  if (ow <= 0 || oh <= 0) return;
  if (l->tintLevel != 0) {
    bitmap = TintedSource(l, bitmap, gw, gh);
    if (bitmap == nullptr) return;
  }
  int32_t sx = ox - l->x + l->sourceX, sy = oy - l->y + l->sourceY;
  if (l->transparency == 0) {
    BlitRect({.source = bitmap, .destination = c.bitmap, .area = {.sx = sx, .sy = sy, .dx = ox, .dy = oy,
              .width = ow, .height = oh, .sourceWidth = gw, .sourceHeight = gh, .destWidth = c.width,
              .destHeight = c.height}, .flags = BLIT_NOSPRITES | BLIT_PIXELS, .mask = mask, .alpha = alpha});
    return;
  }
  // Translucent: cut to what the source and the canvas hold, then mix.
  ow = std::min({ow, gw - sx, c.width - ox});
  oh = std::min({oh, gh - sy, c.height - oy});
  if (sx < 0 || sy < 0 || ow <= 0 || oh <= 0) return;
  MixOnto(c, {.source = bitmap, .sourceMask = mask, .dx = ox, .dy = oy, .sx = sx, .sy = sy, .width = ow, .height = oh,
             .level = 255 - l->transparency, .sourceAlpha = alpha, .alphaWidth = gw, .alphaHeight = gh});
}

int RedrawWalksList;

static bool Drawn(const zvLayer* l) { return !l->hidden && !l->pending && l->kind != OBJ_NOOBJECT; }

// The layers that overlap the rectangle, bottom up: those the index names,
// or every layer of the list when it has no memory for its index.
static void DrawLayersOver(zvBGPic* bgpic, const zvCanvas& c, int32_t x, int32_t y, int32_t width,
                           int32_t height) {
#ifndef NDEBUG
  if (int32_t stale = CheckLayerIndex(bgpic); stale != 0) {
    std::fprintf(stderr, "layer %d of BGPic %d changed behind its index\n", (int)stale, (int)bgpic->id);
    std::abort();
  }
#endif
  zvLayer* const* over = nullptr;
  int32_t n = RedrawWalksList ? -1 : FindLayersOver(bgpic, x, y, width, height, &over);
  for (int32_t i = 0; i < n; i++)
    if (Drawn(over[i])) DrawLayer(over[i], c, x, y, width, height);
  if (n >= 0) return;
  const int64_t x2 = (int64_t)x + width, y2 = (int64_t)y + height;
  for (zvLayer* l = bgpic->layers.first; l != nullptr; l = l->next) {
    const zvLayerBox b = LayerBox(l);
    if (b.x1 < x2 && b.x2 > x && b.y1 < y2 && b.y2 > y && Drawn(l)) DrawLayer(l, c, x, y, width, height);
  }
}

// The rectangle a redraw may compose, cut to the picture; false (after the
// line it prints for a wrong call) when there is none.
static bool CutRedraw(const zvBGPic* bgpic, int32_t x, int32_t y, int32_t* width, int32_t* height) {
  if (*width < 1 || *height < 1) {
    std::fputs("ERROR! REDRAW CALLED WITH WIDTH/HEIGHT <= 0\n", stdout);
    return false;
  }
  if (x < 0 || y < 0) {
    std::fputs("ERROR! REDRAW CALLED WITH NEGATIVE X/Y COORDINATES\n", stdout);
    return false;
  }
  if (bgpic == nullptr || bgpic->bitmap == nullptr) return false;
  *width = (int32_t)std::min<int64_t>(*width, (int64_t)bgpic->width - x);
  *height = (int32_t)std::min<int64_t>(*height, (int64_t)bgpic->height - y);
  return *width >= 1 && *height >= 1;
}

static void Compose(zvBGPic* bgpic, const zvCanvas& c, int32_t x, int32_t y, int32_t width, int32_t height,
                    int32_t flags) {
  RedrawRectCount++;
  zvClipRegion* savedRegion = CurrentTarget != nullptr ? CurrentTarget->clipRegion : nullptr;

  if (!(flags & REDRAW_SPRITESONLY)) {
    const zvBitmap* background = bgpic->bitmap;
    int32_t bw = bgpic->width, bh = bgpic->height;
    bool displayed = bgpic->id == DrawTarget.displayedBGPicId;
    if (!(flags & REDRAW_FROM_BGPIC) && ((flags & REDRAW_FROM_BACKSTORE) || displayed) &&
        DisplayBackStore != nullptr) {
      background = DisplayBackStore;
      bw = DisplayBackStore->Width;
      bh = DisplayBackStore->Height;
    }
    BlitRect({.source = background, .destination = c.bitmap, .area = {.sx = x, .sy = y, .dx = x, .dy = y,
              .width = width, .height = height, .sourceWidth = bw, .sourceHeight = bh, .destWidth = c.width,
              .destHeight = c.height}, .flags = BLIT_NOCLIP | BLIT_NOSPRITES | BLIT_PIXELS});

    int32_t lx = x, ly = y, lw = width, lh = height;
    if (savedRegion != nullptr) {
      int64_t x2 = std::min<int64_t>((int64_t)lx + lw, (int64_t)savedRegion->x + savedRegion->width);
      int64_t y2 = std::min<int64_t>((int64_t)ly + lh, (int64_t)savedRegion->y + savedRegion->height);
      lx = std::max(lx, savedRegion->x);
      ly = std::max(ly, savedRegion->y);
      lw = (int32_t)std::max<int64_t>(x2 - lx, 0);
      lh = (int32_t)std::max<int64_t>(y2 - ly, 0);
    }
    if (lw > 0 && lh > 0) DrawLayersOver(bgpic, c, lx, ly, lw, lh);
  }
  if (!(flags & REDRAW_NOSPRITES) || (flags & REDRAW_SPRITESONLY))
    DrawSpritesOver(bgpic, c.bitmap, c.width, c.height, x, y, width, height);
  if (CurrentTarget != nullptr) CurrentTarget->clipRegion = savedRegion;
}

void RedrawRect(zvBGPic* bgpic, int32_t x, int32_t y, int32_t width, int32_t height, int32_t flags) {
  if (!CutRedraw(bgpic, x, y, &width, &height) || !EnsureRedrawBitmap(bgpic->width, bgpic->height)) return;
  Compose(bgpic, {RedrawBitmap, RedrawWidth, RedrawHeight}, x, y, width, height, flags);
}

// Recomposes the rectangle (inside the picture and the target, of the
// target's size) and shows it at destination: the window's rectangle is
// composed in place, any other destination gets a copy from the work bitmap.
static void ComposeTo(zvBGPic* bgpic, zvBitmap* destination, int32_t x, int32_t y, int32_t width, int32_t height,
                      int32_t targetW, int32_t targetH) {
  if (destination == nullptr) {
    if (CutRedraw(bgpic, x, y, &width, &height)) Compose(bgpic, {nullptr, targetW, targetH}, x, y, width, height, 0);
    return;
  }
  RedrawRect(bgpic, x, y, width, height, 0);
  BlitRect({.source = RedrawBitmap, .destination = destination, .area = {.sx = x, .sy = y, .dx = x, .dy = y,
            .width = width, .height = height, .sourceWidth = targetW, .sourceHeight = targetH,
            .destWidth = targetW, .destHeight = targetH}, .flags = BLIT_NOCLIP | BLIT_NOSPRITES});
}

bool CutToArea(int32_t* x, int32_t* y, int32_t* width, int32_t* height, int32_t limitW, int32_t limitH) {
  int64_t x1 = std::max<int64_t>(*x, 0), y1 = std::max<int64_t>(*y, 0);
  int64_t x2 = std::min<int64_t>((int64_t)*x + *width, limitW), y2 = std::min<int64_t>((int64_t)*y + *height, limitH);
  if (x2 <= x1 || y2 <= y1) return false;
  *x = (int32_t)x1;
  *y = (int32_t)y1;
  *width = (int32_t)(x2 - x1);
  *height = (int32_t)(y2 - y1);
  return true;
}

void RefreshRect(zvBGPic* bgpic, zvBitmap* destination, int32_t x, int32_t y, int32_t width, int32_t height) {
  const zvBGPic* t = CurrentTarget;
  if (bgpic == nullptr || t == nullptr) return;
  if (!CutToArea(&x, &y, &width, &height, bgpic->width, bgpic->height)) return;
  if (!CutToArea(&x, &y, &width, &height, t->width, t->height)) return;
  ComposeTo(bgpic, destination, x, y, width, height, t->width, t->height);
}

bool TouchesTarget(int32_t x, int32_t y, int32_t width, int32_t height) {
  const zvBGPic* t = CurrentTarget;
  if (t == nullptr || width < 1 || height < 1) return false;
  return TestRectOverlap(x, y, (int32_t)std::min<int64_t>((int64_t)x + width - 1, INT32_MAX),
                         (int32_t)std::min<int64_t>((int64_t)y + height - 1, INT32_MAX), 0, 0, t->width - 1,
                         t->height - 1);
}

void RefreshLayerArea(int32_t x, int32_t y, int32_t width, int32_t height) {
  zvBGPic* t = CurrentTarget;
  if (t == nullptr || DrawTarget.targetKind == OBJ_BGPIC) return;
  if (!TouchesTarget(x, y, width, height)) return;
  if (!CutToArea(&x, &y, &width, &height, t->width, t->height)) return;
  ComposeTo(t, DrawTarget.targetBitmap, x, y, width, height, t->width, t->height);
}

void RefreshLayerUnion(int32_t x1, int32_t y1, int32_t w1, int32_t h1, int32_t x2, int32_t y2, int32_t w2,
                       int32_t h2) {
  int64_t left = std::min(x1, x2), top = std::min(y1, y2);
  int64_t right = std::max<int64_t>((int64_t)x1 + w1, (int64_t)x2 + w2);
  int64_t bottom = std::max<int64_t>((int64_t)y1 + h1, (int64_t)y2 + h2);
  RefreshLayerArea((int32_t)left, (int32_t)top, (int32_t)std::min<int64_t>(right - left, INT32_MAX),
                   (int32_t)std::min<int64_t>(bottom - top, INT32_MAX));
}
