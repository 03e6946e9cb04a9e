// The cores of the layer commands: references, refusals, showing, hiding,
// moving, removing and inserting layers.
#include <cstdlib>

#include "base/error_codes.h"
#include "gfx/plane.h"
#include "gfx/position.h"
#include "libs/layers/layer_commands.h"
#include "objects/anim_store.h"
#include "objects/bgpic_button.h"
#include "objects/draw_target.h"
#include "objects/text_objects.h"
#include "player/runtime.h"

// A selected brush, mask or alpha channel is reported ahead of the layers check, so with layers
// off and a brush selected the brush error wins.
int32_t LayerRefusal() {
  switch (DrawTarget.targetKind) {
    case OBJ_BRUSH: return ZV_ERR_BRUSH_SELECTED;
    case OBJ_MASK: return ZV_ERR_MASK_SELECTED;
    case OBJ_ALPHACHANNEL: return ZV_ERR_ALPHA_SELECTED;
    default: break;
  }
  if (!DrawTarget.layersOn || CurrentTarget == nullptr) return ZV_ERR_NEEDS_LAYERS;
  return 0;
}

int32_t ReadLayerArg(VmThread* L, int index, int32_t* number) {
  switch (VmType(L, index)) {
    case VM_TNUMBER: *number = CheckIntArg(L, index); return 0;
    // A name becomes whatever FindLayerByName returns for the current target.
    case VM_TSTRING: *number = FindLayerByName(CurrentTarget, CheckStringArg(L, index, nullptr)); return 0;
    // The argument's index is recorded for the error before the code is returned.
    default: SetErrorArgNumber(index); return ZV_ERR_STRING_OR_NUMBER_EXPECTED;
  }
}

int32_t FindTargetLayer(int32_t number, zvLayer** layer) {
  *layer = FindLayer(CurrentTarget, number);
  // Any number with no matching layer in the current target is ZV_ERR_LAYER_RANGE.
  return *layer != nullptr ? 0 : ZV_ERR_LAYER_RANGE;
}

bool BGPicSelected() { return DrawTarget.targetKind == OBJ_BGPIC; }

static void ResolveLayerPosition(const zvLayer* l, int32_t* x, int32_t* y) {
  // ZV_KEEP_POSITION passes through unresolved; other values resolve against the layer's own size.
  if (*x != ZV_KEEP_POSITION) *x = ResolveX(*x, l->width, 0);
  if (*y != ZV_KEEP_POSITION) *y = ResolveY(*y, l->height, 0);
}

void SetLayerPosition(zvLayer* l, int32_t x, int32_t y) {
  // The old position is saved before SetLayerRect, so the refresh covers both where the layer was
  // and where it is now.
  int32_t oldX = l->x, oldY = l->y;
  // A kept coordinate falls back to the layer's current value, leaving its size unchanged.
  SetLayerRect(CurrentTarget, l, x != ZV_KEEP_POSITION ? x : oldX, y != ZV_KEEP_POSITION ? y : oldY, l->width,
               l->height);
  RefreshLayerUnion(oldX, oldY, l->width, l->height, l->x, l->y, l->width, l->height);
}

int32_t ShowHideLayer(int32_t number, int32_t x, int32_t y, int hidden) {
  int32_t code = LayerRefusal();
  zvLayer* l = nullptr;
  if (code != 0 || (code = FindTargetLayer(number, &l)) != 0) return code;
  l->hidden = hidden;
  // Showing a layer clears its pending flag; hiding leaves that flag as it is.
  if (!hidden) l->pending = 0;
  ResolveLayerPosition(l, &x, &y);
  // With a BGPic selected, only the hidden and pending flags change; the position is neither
  // applied nor refreshed.
  if (BGPicSelected()) return 0;
  SetLayerPosition(l, x, y);
  return 0;
}

int32_t RemoveLayerEntry(int byNumber, int32_t kind, int32_t numberOrId, int32_t level, int noRedraw,
                         int32_t* x, int32_t* y, int32_t* width, int32_t* height, int* removed) {
  // Cleared first, so every early return leaves *removed at 0.
  if (removed) *removed = 0;
  int32_t code = LayerRefusal();
  if (code != 0) return code;
  zvLayer* l = nullptr;
  if (byNumber) {
    if ((code = FindTargetLayer(numberOrId, &l)) != 0) return code;
  } else {
    int32_t seen = 0;
    // Undo walks from the most recent layer backwards, counting matches of kind and id. Level 1
    // stops at the first match, and level 2 skips one. A level of 0 or less also stops at the
    // first.
    for (l = CurrentTarget->layers.last; l != nullptr; l = l->prev)
      if (l->kind == kind && l->id == numberOrId && ++seen >= level) break;
    // No matching layer is a success that removes nothing.
    if (l == nullptr) return 0;
  }
  // Buttons and contents are freed, and the kind set to no object, before the area is refreshed
  // while the record is still linked.
  FreeLayerButtons(DrawThread, CurrentTarget, l);
  FreeLayerContents(l, 1);
  l->kind = OBJ_NOOBJECT;
  if (x) *x = l->x;
  if (y) *y = l->y;
  if (width) *width = l->width;
  if (height) *height = l->height;
  if (removed) *removed = 1;
  // The area is not refreshed with noRedraw set or a BGPic selected.
  if (!noRedraw && !BGPicSelected()) RefreshLayerArea(l->x, l->y, l->width, l->height);
  UnlinkLayer(CurrentTarget, l);
  // The record was allocated with calloc in InsertLayerEntry, so free releases it.
  std::free(l);
  return 0;
}

int32_t LinkedObjectSize(int32_t kind, int32_t id, int32_t* width, int32_t* height) {
  switch (kind) {
    case OBJ_ANIM: {
      const zvAnim* a = FindAnim(id);
      if (a == nullptr) return ZV_ERR_NO_ANIM;
      *width = a->width;
      *height = a->height;
      return 0;
    }
    case OBJ_TEXTOBJECT: {
      const zvTextObject* t = FindTextObject(id);
      if (t == nullptr) return ZV_ERR_NO_TEXT_OBJECT;
      *width = t->width;
      *height = t->height;
      return 0;
    }
    case OBJ_BRUSH: {
      const zvBrush* b = FindBrush(id);
      if (b == nullptr) return ZV_ERR_NO_BRUSH;
      *width = b->width;
      *height = b->height;
      return 0;
    }
    // Any kind other than anim, text object or brush is a usage error.
    default: return ZV_ERR_WRONG_USAGE;
  }
}

int32_t InsertLayerEntry(int32_t position, int32_t kind, int32_t id, int32_t x, int32_t y, int noRedraw,
                         int hidden) {
  int32_t code = LayerRefusal();
  if (code != 0) return code;
  // Layer positions start at 1.
  if (position < 1) return ZV_ERR_LAYER_RANGE;
  int32_t width = 0, height = 0;
  if ((code = LinkedObjectSize(kind, id, &width, &height)) != 0) return code;
  zvBitmap* frame = nullptr;
  zvPlane* frameMask = nullptr;
  int32_t frames = 0;
  // An anim layer gets frame 0 decoded into its own bitmap and mask, and its frame count, before
  // the record exists.
  if (kind == OBJ_ANIM && (code = NewAnimLayerFrame(id, 0, &frame, &frameMask, &frames)) != 0) return code;
  // calloc zeroes every field not set below, such as the name, tint, transparency and current
  // frame.
  zvLayer* l = (zvLayer*)std::calloc(1, sizeof(zvLayer));
  // When the record cannot be allocated, the decoded frame and mask are freed so that nothing
  // leaks.
  if (l == nullptr) {
    DisposeBitmap(frame);
    FreeMaskPlane(frameMask);
    return ZV_ERR_OUT_OF_MEMORY;
  }
  l->ownBitmap = frame;
  l->ownMask = frameMask;
  l->frames = frames;
  l->kind = kind;
  l->id = id;
  l->x = ResolveX(x, width, 0);
  l->y = ResolveY(y, height, 0);
  l->width = width;
  l->height = height;
  l->hidden = hidden;
  // Pending only when a shown layer goes into a selected BGPic that is also the one on display.
  l->pending = !hidden && BGPicSelected() && DrawTarget.displayedBGPicId == CurrentTarget->id;
  InsertLayerAt(CurrentTarget, l, position);
  // Like removal, the refresh is skipped for noRedraw or a selected BGPic, and also for a hidden
  // layer.
  if (!noRedraw && !hidden && !BGPicSelected()) RefreshLayerArea(l->x, l->y, l->width, l->height);
  return 0;
}

int32_t StepFrame(int32_t current, int32_t frames, int32_t request, int32_t* frame) {
  // Example with 5 frames and current 4: request 0 gives 0 (wraps), -1 gives 4, 3 gives 2, and 6
  // is out of range. With 0 frames, request 0 gives 0.
  if (request == 0) {
    *frame = frames > 0 && current + 1 < frames ? current + 1 : 0;
  } else if (request == -1) {
    *frame = frames > 0 ? frames - 1 : 0;
  } else if (request >= 1 && request <= frames) {
    *frame = request - 1;
  } else {
    return ZV_ERR_FRAME_RANGE;
  }
  return 0;
}
