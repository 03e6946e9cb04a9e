// The SCROLL effects: the object slides in from outside the display to its
// place (or out from its place) with the move engine. Background pictures and
// their parts move as the temporary brush 12131213.
#include <cstdlib>

#include "base/error_codes.h"
#include "gfx/position.h"
#include "libs/brush/brush_commands.h"
#include "libs/layers/layer_commands.h"
#include "libs/moveobject/move_object.h"
#include "objects/draw_target.h"
#include "objects/layer_store.h"
#include "transitions/transition_run.h"

// The point outside the display where the object starts or ends.
static void OutsidePoint(int32_t effect, int32_t x, int32_t y, int32_t* ox, int32_t* oy) {
  switch (effect) {
    case ZV_FX_SCROLLLEFT: *ox = POS_LEFTOUT, *oy = y; break;
    case ZV_FX_SCROLLRIGHT: *ox = POS_RIGHTOUT, *oy = y; break;
    case ZV_FX_SCROLLTOP: *ox = x, *oy = POS_TOPOUT; break;
    case ZV_FX_SCROLLBOTTOM: *ox = x, *oy = POS_BOTTOMOUT; break;
    case ZV_FX_SCROLLNORTHEAST: *ox = POS_RIGHTOUT, *oy = POS_TOPOUT; break;
    case ZV_FX_SCROLLSOUTHEAST: *ox = POS_RIGHTOUT, *oy = POS_BOTTOMOUT; break;
    case ZV_FX_SCROLLSOUTHWEST: *ox = POS_LEFTOUT, *oy = POS_BOTTOMOUT; break;
    default: *ox = POS_LEFTOUT, *oy = POS_TOPOUT; break;
  }
}

// The temporary brush that carries a picture or part.
struct ScrollBrush {
  zvBitmap* bitmap = nullptr;
  int32_t owned = 0;  // the brush frees the bitmap with itself
  zvLayer* below = nullptr;  // the top layer before the move
};

// Registers the brush. The bitmap is handed over only once the record
// exists: a picture's own bitmap must survive a failed record. A copy the
// runner made is freed by the caller then.
static int32_t AddScrollBrush(ScrollBrush* s, int32_t width, int32_t height) {
  s->below = CurrentTarget->layers.last;
  int32_t code = AddBrushRecord(ZV_TRANSITION_BRUSH_ID, width, height, nullptr, nullptr, -1, nullptr, nullptr);
  if (code != 0) return code;
  FindBrush(ZV_TRANSITION_BRUSH_ID)->bitmap = s->bitmap;
  return 0;
}

// Removes the temporary brush and the layer the move left for it, leaving a
// bitmap it does not own alone.
static void DropScrollBrush(const ScrollBrush& s) {
  zvLayer* top = CurrentTarget->layers.last;
  if (DrawTarget.layersOn && top != nullptr && top != s.below && top->kind == OBJ_BRUSH &&
      top->id == ZV_TRANSITION_BRUSH_ID) {
    UnlinkLayer(CurrentTarget, top);
    std::free(top);
  }
  zvBrush* b = FindBrush(ZV_TRANSITION_BRUSH_ID);
  if (b == nullptr) return;
  if (!s.owned) b->bitmap = nullptr;
  FreeBrushById(ZV_TRANSITION_BRUSH_ID);
}

static int32_t MoveIn(zvTransitionParams* p, int32_t type, int32_t id, int32_t x, int32_t y) {
  int32_t ox, oy;
  OutsidePoint(p->effect, x, y, &ox, &oy);
  return MoveObject(p->thread, type, id, ox, oy, x, y, p->speed, 0, p->param == -1 ? 0 : p->param);
}

static int32_t MoveOut(zvTransitionParams* p, int32_t number, int32_t x, int32_t y) {
  int32_t ox, oy;
  OutsidePoint(p->effect, x, y, &ox, &oy);
  return MoveObject(p->thread, OBJ_LAYER, number, x, y, ox, oy, p->speed, 0, p->param == -1 ? 0 : p->param);
}

static int32_t ScrollBGPic(zvTransitionParams* p) {
  zvBGPic* bgpic = nullptr;
  ScrollBrush s;
  int32_t code = PrepareNewBGPic(p, &bgpic);
  if (code == 0) code = ComposeBGPicCopy(bgpic, &s.bitmap, &s.owned);
  if (code != 0) return code;
  if ((code = AddScrollBrush(&s, bgpic->width, bgpic->height)) != 0) {
    if (s.owned) DisposeBitmap(s.bitmap);
    return code;
  }
  code = MoveIn(p, OBJ_BRUSH, ZV_TRANSITION_BRUSH_ID, 0, 0);
  DropScrollBrush(s);
  return code != 0 ? code : ShowBGPic(p->id);
}

static int32_t ScrollBGPicPart(zvTransitionParams* p) {
  zvBGPic* bgpic = FindBGPic(p->id);
  if (bgpic == nullptr) return ZV_ERR_NO_BGPIC;
  int32_t sx = 0, sy = 0, w = 0, h = 0;
  ScrollBrush s;
  int32_t code = CutBGPicPart(bgpic, p->x, p->y, p->width, p->height, p->partWithLayers, &sx, &sy, &w, &h, &s.bitmap);
  if (code != 0) return code;
  zvOwnedBitmap copy(s.bitmap);  // freed here until the brush or the part's layer takes it
  // With layers the copy goes on to the part's layer afterwards.
  s.owned = !p->partWithLayers;
  if ((code = AddScrollBrush(&s, w, h)) != 0) return code;
  if (s.owned) copy.release();  // the brush frees it with itself
  int32_t x = ResolveX(p->partX, w, CurrentTarget->width), y = ResolveY(p->partY, h, CurrentTarget->height);
  code = MoveIn(p, OBJ_BRUSH, ZV_TRANSITION_BRUSH_ID, x, y);
  DropScrollBrush(s);
  if (code != 0) return code;
  if (p->partWithLayers) return AddLayer(OBJ_BGPICPART, -1, x, y, w, h, copy.release(), nullptr, nullptr, nullptr);
  const int32_t tags[] = {LAYERTAG_SOURCE_X, sx, LAYERTAG_SOURCE_Y, sy, 0};
  return AddLayer(OBJ_BGPICPART, p->id, x, y, w, h, nullptr, nullptr, nullptr, tags);
}

// The layer kinds: the layer, its number and where it stands.
static int32_t ScrollLayer(zvTransitionParams* p) {
  if (!DrawTarget.layersOn) return ZV_ERR_NEEDS_LAYERS;
  zvLayer* l = nullptr;
  int32_t number = p->id;
  if (p->kind == ZV_FX_KIND_UNDO) {
    l = FindUndoLayer(CurrentTarget, p->undoKind, p->id, p->undoLevel);
    if (l == nullptr) return ZV_ERR_OBJECT_NOT_FOUND;
    number = LayerNumber(CurrentTarget, l);
  } else {
    l = FindLayer(CurrentTarget, p->id);
    if (l == nullptr) return ZV_ERR_LAYER_RANGE;
  }
  const int32_t x = l->x, y = l->y;
  int32_t code;
  if (p->kind == ZV_FX_KIND_LAYER) {
    l->pending = 0;
    l->hidden = 0;
    return MoveIn(p, OBJ_LAYER, number, x, y);
  }
  if ((code = MoveOut(p, number, x, y)) != 0) return code;
  if (p->kind == ZV_FX_KIND_HIDELAYER) {
    l->hidden = 1;
  } else {
    RemoveLayerEntry(1, 0, number, 0, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
  }
  return 0;
}

int32_t RunScrollTransition(zvTransitionParams* p) {
  switch (p->kind) {
    case ZV_FX_KIND_BGPIC: return ScrollBGPic(p);
    case ZV_FX_KIND_BGPICPART: return ScrollBGPicPart(p);
    case ZV_FX_KIND_BRUSH:
    case ZV_FX_KIND_TEXTOBJECT: return MoveIn(p, p->kind, p->id, p->x, p->y);
    case ZV_FX_KIND_LAYER:
    case ZV_FX_KIND_HIDELAYER:
    case ZV_FX_KIND_REMOVELAYER:
    case ZV_FX_KIND_UNDO: return ScrollLayer(p);
    default: return ZV_ERR_WRONG_USAGE;
  }
}
