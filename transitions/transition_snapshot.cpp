// The pictures a transition reads besides the new one: the object flattened
// onto what lies under it, and the snapshot of what the display shows now.
// Both are read from the current target's composition, clipped to the
// target; what lies outside it stays black.
#include <algorithm>

#include "base/error_codes.h"
#include "gfx/plane.h"
#include "gfx/raster.h"
#include "objects/blit_rect.h"
#include "objects/draw_target.h"
#include "objects/layer_store.h"
#include "transitions/transition_run.h"

int32_t CopyComposedArea(zvBitmap* dst, int32_t x, int32_t y, int32_t width, int32_t height) {
  int64_t x1 = std::max<int64_t>(x, 0), y1 = std::max<int64_t>(y, 0);
  int64_t x2 = std::min<int64_t>((int64_t)x + width, CurrentTarget->width);
  int64_t y2 = std::min<int64_t>((int64_t)y + height, CurrentTarget->height);
  if (x2 <= x1 || y2 <= y1) return 0;
  RedrawRect(CurrentTarget, (int32_t)x1, (int32_t)y1, (int32_t)(x2 - x1), (int32_t)(y2 - y1), REDRAW_NOSPRITES);
  if (RedrawBitmap == nullptr) return ZV_ERR_OUT_OF_MEMORY;
  BlitBitmap(RedrawBitmap, (int32_t)x1, (int32_t)y1, dst, (int32_t)(x1 - x), (int32_t)(y1 - y), (int32_t)(x2 - x1),
             (int32_t)(y2 - y1));
  return 0;
}

// The layer the transition shows or removes, left out of (or hidden in) a
// redraw for its duration.
struct LayerSetAside {
  zvLayer* layer;
  int32_t saved;
  bool kind;
  LayerSetAside(zvLayer* l, bool asKind) : layer(l), saved(0), kind(asKind) {
    if (layer == nullptr) return;
    if (kind) {
      saved = layer->kind;
      layer->kind = OBJ_NOOBJECT;
    } else {
      saved = layer->hidden;
      layer->hidden = 1;
    }
  }
  ~LayerSetAside() {
    if (layer == nullptr) return;
    if (kind) layer->kind = saved;
    else layer->hidden = saved;
  }
};

int32_t FlattenTransitionObject(zvTransitionRun* r) {
  zvTransitionParams* p = r->p;
  if (p->kind == ZV_FX_KIND_BGPIC || (r->mask == nullptr && r->alpha == nullptr) || KeepsMaskAndAlpha(p->effect))
    return 0;
  zvOwnedBitmap flat(AllocScreenBitmap(p->width, p->height));
  if (!flat) return ZV_ERR_OUT_OF_MEMORY;
  int32_t code;
  {
    LayerSetAside aside(r->layer, true);
    code = CopyComposedArea(flat.get(), p->x, p->y, p->width, p->height);
  }
  if (code != 0) return code;
  BlitRect({.source = r->picture, .destination = flat.get(), .area = {.width = p->width, .height = p->height,
            .sourceWidth = p->width, .sourceHeight = p->height, .destWidth = p->width, .destHeight = p->height},
            .flags = BLIT_NOCLIP | BLIT_NOSPRITES, .mask = r->mask, .alpha = r->alpha});
  if (r->ownsPicture) DisposeBitmap(r->picture);
  if (r->ownsAlpha) FreePlane(r->alpha);
  if (r->ownsMask) FreePlane(r->mask);
  r->picture = flat.release();
  r->ownsPicture = 1;
  r->mask = r->alpha = nullptr;
  r->ownsMask = r->ownsAlpha = 0;
  return 0;
}

SnapshotArea SnapshotFor(int32_t e) {
  if (EffectIn(e, ZV_FX_STRETCHLEFT, ZV_FX_VFLOWRIGHT) || e == ZV_FX_HSTRANGEPUSH || e == ZV_FX_VSTRANGEPUSH)
    return SNAPSHOT_WHOLE;
  if (e == ZV_FX_HOPENGATE || e == ZV_FX_VOPENGATE || EffectIn(e, ZV_FX_PUSHLEFT, ZV_FX_PUSHBOTTOM) ||
      EffectIn(e, ZV_FX_ROLLTOP, ZV_FX_WALLPAPERLEFT) || e == ZV_FX_CLOCKWIPE || e == ZV_FX_STAR ||
      EffectIn(e, ZV_FX_SLIDELEFT, ZV_FX_SLIDEBOTTOM) || e == ZV_FX_CARDTOP || e == ZV_FX_CARDBOTTOM ||
      EffectIn(e, ZV_FX_SUN, ZV_FX_DISSOLVE))
    return SNAPSHOT_OBJECT;
  return SNAPSHOT_NONE;
}

// Effects that show a disappearing layer in the old picture (they fade or
// cut it away rather than wipe over it).
static bool SnapshotKeepsRemovedLayer(int32_t e) {
  return e == ZV_FX_CLOCKWIPE || e == ZV_FX_STAR || EffectIn(e, ZV_FX_SUN, ZV_FX_BLEND) ||
         EffectIn(e, ZV_FX_WATER1, ZV_FX_DISSOLVE);
}

int32_t TakeTransitionSnapshot(zvTransitionRun* r) {
  zvTransitionParams* p = r->p;
  SnapshotArea area = SnapshotFor(p->effect);
  if (area == SNAPSHOT_NONE) return 0;
  int32_t x = 0, y = 0, w = CurrentTarget->width, h = CurrentTarget->height;
  if (area == SNAPSHOT_OBJECT) x = p->x, y = p->y, w = p->width, h = p->height;
  zvBitmap* snap = AllocScreenBitmap(w, h);
  if (snap == nullptr) return ZV_ERR_OUT_OF_MEMORY;
  bool removal = p->kind == ZV_FX_KIND_UNDO || p->kind == ZV_FX_KIND_HIDELAYER || p->kind == ZV_FX_KIND_REMOVELAYER;
  bool hide = r->layer != nullptr && !(removal && SnapshotKeepsRemovedLayer(p->effect));
  int32_t code;
  {
    LayerSetAside aside(hide ? r->layer : nullptr, false);
    code = CopyComposedArea(snap, x, y, w, h);
  }
  r->snapshot = snap;  // freed with the other pictures on every way out
  return code;
}
