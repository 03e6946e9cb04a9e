// What a transition brings in: the new picture of each object kind, with its
// mask and alpha channel, its size and its place on the display.
#include <algorithm>
#include <cstdio>

#include "base/error_codes.h"
#include "gfx/plane.h"
#include "gfx/position.h"
#include "gfx/raster.h"
#include "libs/brush/brush_commands.h"
#include "libs/display/display.h"
#include "libs/shared/picture_layers.h"
#include "objects/draw_target.h"
#include "objects/layer_store.h"
#include "objects/text_objects.h"
#include "player/runtime.h"
#include "transitions/transition_run.h"

// Walks the layer list from the top down, counting only layers that match both kind and id, and
// returns the match at which the count reaches level. For example, with level 2 and three matching
// layers, the second one from the top is returned. A level of 0 or below also returns the first
// match.
zvLayer* FindUndoLayer(const zvBGPic* bgpic, int32_t kind, int32_t id, int32_t level) {
  int32_t seen = 0;
  for (zvLayer* l = bgpic->layers.last; l != nullptr; l = l->prev)
    if (l->kind == kind && l->id == id && ++seen >= level) return l;
  return nullptr;
}

// Gives one of three results: the picture's own bitmap, which is borrowed; a bitmap that
// ComposeBGPic handed over; or a private copy of a shared bitmap. Only the last two set owned to
// 1. Owned is cleared first, so every error return leaves it at 0.
int32_t ComposeBGPicCopy(zvBGPic* bgpic, zvBitmap** bitmap, int32_t* owned) {
  *owned = 0;
  int composedOwned = 0;
  zvBitmap* composed = nullptr;
  int32_t code = ComposeBGPic(bgpic, 0, &composedOwned, &composed);
  if (code != 0) return code;
  if (composed == nullptr) return ZV_ERR_WRONG_USAGE;  // a picture of the preload phase
  // The picture needed no composing, so the caller only borrows its bitmap and must not free it.
  if (composed == bgpic->bitmap) {
    *bitmap = composed;
    return 0;
  }
  if (composedOwned) {
    *bitmap = composed;
    *owned = 1;
    return 0;
  }
  // The shared work bitmap: every later redraw overwrites it.
  zvBitmap* copy = AllocScreenBitmap(bgpic->width, bgpic->height);
  if (copy == nullptr) return ZV_ERR_OUT_OF_MEMORY;
  // The copy spans the picture's full width and height.
  BlitBitmap(composed, 0, 0, copy, 0, 0, bgpic->width, bgpic->height);
  *bitmap = copy;
  *owned = 1;
  return 0;
}

// Sets *bgpic only on success. The display is resized only when the picture's size differs from
// the current target's. A picture or target with any key color other than -1 is refused.
int32_t PrepareNewBGPic(zvTransitionParams* p, zvBGPic** bgpic) {
  zvBGPic* b = FindBGPic(p->id);
  if (b == nullptr) return ZV_ERR_NO_BGPIC;
  ClearPendingLayers(b);
  if (b->keyColor != -1 || CurrentTarget->keyColor != -1) return ZV_ERR_WRONG_USAGE;
  if (b->width != CurrentTarget->width || b->height != CurrentTarget->height) {
    int32_t code = ResizeDisplay(p->thread, b->width, b->height, 1, 0);
    if (code != 0) {
      char text[32];
      // Gives the failed size as text, for example "800x600".
      std::snprintf(text, sizeof text, "%dx%d", (int)b->width, (int)b->height);
      SetErrorArgText(text);
      return code;
    }
  }
  *bgpic = b;
  return 0;
}

int32_t CutBGPicPart(zvBGPic* bgpic, int32_t x, int32_t y, int32_t width, int32_t height, int32_t withLayers,
                     int32_t* sourceX, int32_t* sourceY, int32_t* partWidth, int32_t* partHeight,
                     zvBitmap** part) {
  // Refused before anything is resolved or allocated.
  if (width < 1 || height < 1) return ZV_ERR_WRONG_USAGE;
  // Resolves the requested source position against the picture's size, then checks that the
  // resolved point lies inside the picture.
  x = ResolveX(x, width, bgpic->width);
  y = ResolveY(y, height, bgpic->height);
  int32_t code;
  if ((code = CheckInside(x, bgpic->width)) != 0 || (code = CheckInside(y, bgpic->height)) != 0) return code;
  // Clips the size at the picture's right and bottom edges. For example, with a picture 640 wide,
  // x 600 and width 100, the width becomes 40.
  if (width > bgpic->width - x) width = bgpic->width - x;
  if (height > bgpic->height - y) height = bgpic->height - y;
  if (bgpic->bitmap == nullptr) return ZV_ERR_WRONG_USAGE;
  // Until release hands it to *part, bm frees the allocation on the error return below.
  zvOwnedBitmap bm(AllocScreenBitmap(width, height));
  if (bm == nullptr) return ZV_ERR_OUT_OF_MEMORY;
  if (withLayers) {
    // RedrawRect composes into RedrawBitmap at the picture's own coordinates, so the copy reads
    // from (x, y) there.
    RedrawRect(bgpic, x, y, width, height, REDRAW_NOSPRITES);
    if (RedrawBitmap == nullptr) return ZV_ERR_OUT_OF_MEMORY;
    BlitBitmap(RedrawBitmap, x, y, bm.get(), 0, 0, width, height);
  } else {
    BlitBitmap(bgpic->bitmap, x, y, bm.get(), 0, 0, width, height);
  }
  *sourceX = x;
  *sourceY = y;
  *partWidth = width;
  *partHeight = height;
  *part = bm.release();
  return 0;
}

// The layer of a layer kind, after the check that layers are on.
static int32_t FindTransitionLayer(const zvTransitionParams* p, zvLayer** layer) {
  // An undo that finds no layer reports a different error than a missing layer number.
  if (!DrawTarget.layersOn) return ZV_ERR_NEEDS_LAYERS;
  if (p->kind == ZV_FX_KIND_UNDO) {
    *layer = FindUndoLayer(CurrentTarget, p->undoKind, p->id, p->undoLevel);
    return *layer != nullptr ? 0 : ZV_ERR_OBJECT_NOT_FOUND;
  }
  *layer = FindLayer(CurrentTarget, p->id);
  return *layer != nullptr ? 0 : ZV_ERR_LAYER_RANGE;
}

static int32_t TakeLayerGraphics(zvTransitionRun* r) {
  const zvBitmap* bm = nullptr;
  const zvPlane *mask = nullptr, *alpha = nullptr;
  int32_t w = 0, h = 0;
  // Fills in the three pointers, the size and the three own-flags of the run in one call.
  int32_t code = GetLayerGraphicsForEffect(r->layer, &bm, &mask, &alpha, &w, &h, &r->ownsPicture, &r->ownsMask,
                                           &r->ownsAlpha);
  if (code != 0) return code;
  // Borrowed graphics are only read; the own-flags say what is freed.
  r->picture = const_cast<zvBitmap*>(bm);
  r->mask = const_cast<zvPlane*>(mask);
  r->alpha = const_cast<zvPlane*>(alpha);
  r->p->width = w;
  r->p->height = h;
  return 0;
}

// What the display shows once the layer is gone: its rectangle composed
// without it, black where it lies outside the target.
static int32_t PictureWithoutLayer(zvTransitionRun* r) {
  zvLayer* l = r->layer;
  zvBitmap* bm = AllocScreenBitmap(l->width, l->height);
  if (bm == nullptr) return ZV_ERR_OUT_OF_MEMORY;
  // CopyComposedArea leaves untouched any parts that fall outside the target, so they stay this
  // black.
  FillRectRGB(bm, 0, 0, l->width, l->height, 0);
  int32_t kind = l->kind;
  // While its kind is OBJ_NOOBJECT, the redraw leaves the layer out. The kind is restored before
  // the result is checked.
  l->kind = OBJ_NOOBJECT;
  int32_t code = CopyComposedArea(bm, l->x, l->y, l->width, l->height);
  l->kind = kind;
  // The bitmap is recorded as owned before the error check, so FreeTransitionPictures still frees
  // it when the copy fails.
  r->picture = bm;
  r->ownsPicture = 1;
  if (code != 0) return code;
  r->p->width = l->width;
  r->p->height = l->height;
  if (!EffectIn(r->p->effect, ZV_FX_CROSSFADE, ZV_FX_BLEND)) return 0;
  // The fades dissolve the object's shape.
  if (kind == OBJ_BRUSH) {
    const zvBrush* b = FindBrush(l->id);
    // These planes are borrowed from the brush, text object or layer. No own-flag is set here for
    // them.
    if (b != nullptr) r->mask = b->mask, r->alpha = b->alpha;
  } else if (kind == OBJ_TEXTOBJECT) {
    const zvTextObject* t = FindTextObject(l->id);
    if (t != nullptr) r->mask = t->mask, r->alpha = t->alpha;
  } else {
    r->mask = l->ownMask;
    r->alpha = l->ownAlpha;
  }
  return 0;
}

// Fills the run's picture, mask and alpha, and sets p's size and place on the display, according
// to p->kind. Background pictures, parts and the layer kinds set their place themselves and return
// at once. Brushes and text objects break out to have their requested place resolved at the end.
int32_t PrepareTransitionObject(zvTransitionRun* r) {
  zvTransitionParams* p = r->p;
  const int32_t tw = CurrentTarget->width, th = CurrentTarget->height;
  int32_t code = 0;
  switch (p->kind) {
    case ZV_FX_KIND_BGPIC: {
      if ((code = PrepareNewBGPic(p, &r->bgpic)) != 0) return code;
      if ((code = ComposeBGPicCopy(r->bgpic, &r->picture, &r->ownsPicture)) != 0) return code;
      p->width = r->bgpic->width;
      p->height = r->bgpic->height;
      // A whole background picture always covers the target from its origin.
      p->x = p->y = 0;
      return 0;
    }
    case ZV_FX_KIND_BRUSH: {
      zvBrush* b = FindBrush(p->id);
      if (b == nullptr) return ZV_ERR_NO_BRUSH;
      if (b->bitmap == nullptr) return ZV_ERR_WRONG_USAGE;
      r->picture = b->bitmap;
      r->mask = b->mask;
      r->alpha = b->alpha;
      p->width = b->width;
      p->height = b->height;
      break;
    }
    case ZV_FX_KIND_TEXTOBJECT: {
      zvTextObject* t = FindTextObject(p->id);
      if (t == nullptr) return ZV_ERR_NO_TEXT_OBJECT;
      if (t->bitmap == nullptr) return ZV_ERR_WRONG_USAGE;
      r->picture = t->bitmap;
      r->mask = t->mask;
      r->alpha = t->alpha;
      p->width = t->width;
      p->height = t->height;
      break;
    }
    case ZV_FX_KIND_BGPICPART: {
      zvBGPic* b = FindBGPic(p->id);
      if (b == nullptr) return ZV_ERR_NO_BGPIC;
      r->bgpic = b;
      if ((code = CutBGPicPart(b, p->x, p->y, p->width, p->height, p->partWithLayers, &r->sourceX, &r->sourceY,
                               &p->width, &p->height, &r->picture)) != 0)
        return code;
      // The part is a new bitmap that CutBGPicPart allocated.
      r->ownsPicture = 1;
      // Until this point p->x and p->y held the source position. The destination comes from partX
      // and partY, resolved against the target.
      p->x = ResolveX(p->partX, p->width, tw);
      p->y = ResolveY(p->partY, p->height, th);
      return 0;
    }
    case ZV_FX_KIND_LAYER:
      if ((code = FindTransitionLayer(p, &r->layer)) != 0) return code;
      if ((code = TakeLayerGraphics(r)) != 0) return code;
      // The layer's stored position is resolved with the size of the graphics it shows.
      p->x = ResolveX(r->layer->x, p->width, tw);
      p->y = ResolveY(r->layer->y, p->height, th);
      return 0;
    case ZV_FX_KIND_UNDO:
    case ZV_FX_KIND_HIDELAYER:
    case ZV_FX_KIND_REMOVELAYER:
      if ((code = FindTransitionLayer(p, &r->layer)) != 0) return code;
      code = PlaysOwnGraphics(p->effect) ? TakeLayerGraphics(r) : PictureWithoutLayer(r);
      if (code != 0) return code;
      // The layer's stored position is used as it is, without resolving.
      p->x = r->layer->x;
      p->y = r->layer->y;
      // The layer's size, never beyond the graphics it shows.
      p->width = std::min(p->width, r->layer->width);
      p->height = std::min(p->height, r->layer->height);
      return 0;
    default: return ZV_ERR_WRONG_USAGE;
  }
  // Brushes and text objects resolve their requested position against the target size.
  p->x = ResolveX(p->x, p->width, tw);
  p->y = ResolveY(p->y, p->height, th);
  return 0;
}

bool ObjectOutsideTarget(const zvTransitionRun* r) {
  const zvTransitionParams* p = r->p;
  // Widening to 64 bits keeps x + width from overflowing. For example, on a target 640 wide, x 640
  // lies outside, and x -100 with width 100 ends at -1, also outside.
  int64_t x = p->x, y = p->y;
  return x + p->width - 1 < 0 || x > CurrentTarget->width - 1 || y + p->height - 1 < 0 ||
         y > CurrentTarget->height - 1;
}

// Frees only the parts the own-flags mark, and the snapshot. It then resets every other field of
// the run to zero while keeping p.
void FreeTransitionPictures(zvTransitionRun* r) {
  if (r->ownsPicture) DisposeBitmap(r->picture);
  if (r->ownsAlpha) FreePlane(r->alpha);
  if (r->ownsMask) FreePlane(r->mask);
  DisposeBitmap(r->snapshot);
  zvTransitionParams* p = r->p;
  *r = zvTransitionRun{};
  r->p = p;
}
