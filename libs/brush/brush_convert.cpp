// Brushes made from other objects' graphics: ConvertToBrush, GetBrushLink
// and the copy core they share with CopyBrush.
#include <cstring>

#include "base/error_codes.h"
#include "gfx/argb.h"
#include "gfx/image_ops.h"
#include "libs/brush/brush_commands.h"
#include "libs/layers/layer_commands.h"
#include "objects/anim_store.h"
#include "objects/draw_target.h"
#include "objects/text_objects.h"
#include "player/runtime.h"

// These are borrowed pointers into the source object; nothing here owns them. A keyColor of -1
// means no key. When bitmap is null, the graphics are in deferred, or, for a from-disk anim, in
// neither.
struct SourceGraphics {
  const zvBitmap* bitmap;
  const zvPlane* mask;
  const zvPlane* alpha;
  const uint8_t* deferred;  // ARGB of a brush that is still a deferred picture
  int32_t width, height, keyColor;
};

// g is reset to empty first, so every early return and the from-disk anim case leave null pointers
// and a key of -1. Each object type has its own not-found code, and any unknown type gives wrong
// usage.
static int32_t FindSource(int32_t type, int32_t objectId, int32_t frame, SourceGraphics* g) {
  *g = SourceGraphics{nullptr, nullptr, nullptr, nullptr, 0, 0, -1};
  switch (type) {
    case OBJ_BGPIC: {
      const zvBGPic* p = FindBGPic(objectId);
      if (p == nullptr) return ZV_ERR_NO_BGPIC;
      *g = SourceGraphics{p->bitmap, p->mask, nullptr, p->deferredPicture, p->width, p->height, p->keyColor};
      return 0;
    }
    case OBJ_BRUSH: {
      const zvBrush* b = FindBrush(objectId);
      if (b == nullptr) return ZV_ERR_NO_BRUSH;
      *g = SourceGraphics{b->bitmap, b->mask, b->alpha, b->deferredPicture, b->width, b->height, b->keyColor};
      return 0;
    }
    case OBJ_TEXTOBJECT: {
      const zvTextObject* t = FindTextObject(objectId);
      if (t == nullptr) return ZV_ERR_NO_TEXT_OBJECT;
      *g = SourceGraphics{t->bitmap, t->mask, t->alpha, nullptr, t->width, t->height, -1};
      return 0;
    }
    case OBJ_ANIM: {
      // Frame numbers start at 1; a from-disk anim's frame is decoded by
      // the caller (its frames live in no bitmap).
      const zvAnim* a = FindAnim(objectId);
      if (a == nullptr) return ZV_ERR_NO_ANIM;
      // Valid frames run from 1 to frameCount. With 3 frames, frame 0 and frame 4 are both
      // refused. Index frame-1 is used below.
      if (frame < 1 || frame > a->frameCount) return ZV_ERR_FRAME_RANGE;
      // A from-disk anim returns success with g still empty. ConvertObjectToBrush recognises this
      // case by the null bitmap and null deferred pointers.
      if (a->fromDisk) return 0;
      *g = SourceGraphics{a->bitmaps[frame - 1], a->masks[frame - 1], nullptr, a->pictures[frame - 1], a->width,
                          a->height, a->keyColor};
      return 0;
    }
    case OBJ_SPRITE: {
      const zvSprite* s = FindSprite(objectId);
      if (s == nullptr) return ZV_ERR_NO_SPRITE;
      if (frame < 1 || frame > s->frameCount) return ZV_ERR_FRAME_RANGE;
      int32_t f = frame - 1;
      *g = SourceGraphics{s->frameBitmaps[f], s->frameMasks[f], s->frameAlphas[f], s->framePictures[f], s->width,
                          s->height, s->keyColor};
      return 0;
    }
    case OBJ_LAYER: {
      // The whole picture the layer shows (all of the brush for a part).
      const zvLayer* l = FindLayer(CurrentTarget, objectId);
      // The layer is looked up among the layers of CurrentTarget.
      if (l == nullptr) return ZV_ERR_LAYER_RANGE;
      const zvBitmap* bitmap = nullptr;
      const zvPlane *mask = nullptr, *alpha = nullptr;
      int32_t w = 0, h = 0;
      int32_t code = GetLayerGraphics(l, &bitmap, &mask, &alpha, &w, &h);
      if (code != 0) return code;
      *g = SourceGraphics{bitmap, mask, alpha, nullptr, w, h, mask != nullptr ? ZV_KEY_LAYER_MASK : -1};
      return 0;
    }
    default: return ZV_ERR_WRONG_USAGE;
  }
}

// The order matters. The brush number is cleared before the source is looked up, so a missing
// source still leaves brush id freed. Copying a brush onto its own number is refused first,
// because clearing id would free the very source being copied.
int32_t ConvertObjectToBrush(int32_t type, int32_t objectId, int32_t id, int32_t frame) {
  if (IsActiveBrush(id)) return ZV_ERR_ACTIVE_BRUSH;
  if (type == OBJ_BRUSH && objectId == id) return ZV_ERR_WRONG_USAGE;
  int32_t code = ClearBrushNumber(id);
  if (code != 0) return code;
  SourceGraphics g;
  if ((code = FindSource(type, objectId, frame, &g)) != 0) return code;
  // A from-disk anim frame lives in no bitmap, so CopyAnimFrame produces a new bitmap and mask for
  // index frame-1.
  if (type == OBJ_ANIM && g.bitmap == nullptr && g.deferred == nullptr) {
    zvAnim* a = FindAnim(objectId);
    zvBitmap* b = nullptr;
    zvPlane* m = nullptr;
    if ((code = CopyAnimFrame(a, frame - 1, &b, &m)) != 0) return code;
    return AddBrushRecord(id, a->width, a->height, nullptr, b, a->keyColor, m, nullptr);
  }
  if (g.bitmap == nullptr) {
    // A picture loaded by the preload list before the display exists.
    if (g.deferred == nullptr) return ZV_ERR_WRONG_USAGE;
    // The deferred ARGB is copied at 4 bytes per pixel. For example, 100x50 gives 20000 bytes. The
    // new brush stays deferred, with a null bitmap.
    uint8_t* copy = AllocARGB(g.width, g.height);
    if (copy == nullptr) return ZV_ERR_OUT_OF_MEMORY;
    std::memcpy(copy, g.deferred, (size_t)g.width * (size_t)g.height * 4);
    zvPlane* alpha = g.alpha != nullptr ? DuplicateAlpha(g.alpha, g.width, g.height) : nullptr;
    // If duplicating the alpha fails, the pixel copy is freed, so nothing is left allocated on the
    // out-of-memory return.
    if (g.alpha != nullptr && alpha == nullptr) {
      FreeARGB(copy);
      return ZV_ERR_OUT_OF_MEMORY;
    }
    return AddBrushRecord(id, g.width, g.height, copy, nullptr, g.keyColor, nullptr, alpha);
  }
  zvBitmap* bitmap = nullptr;
  zvPlane* mask = nullptr;
  zvPlane* alpha = nullptr;
  // A full duplicate of bitmap, mask and alpha makes the brush independent of the source object.
  code = DuplicateImage(g.bitmap, g.mask, g.alpha, g.width, g.height, &bitmap, &mask, &alpha);
  if (code != 0) return code;
  return AddBrushRecord(id, g.width, g.height, nullptr, bitmap, g.keyColor, mask, alpha);
}

// Layer references are numbers or names of the current target's layers
// (1182 for any other value).
static int32_t ReadObjectId(VmThread* L, int32_t type, int index, int32_t* objectId) {
  // A layer reference is only accepted while layers are on for the current target.
  if (type == OBJ_LAYER) {
    if (!DrawTarget.layersOn) return ZV_ERR_NEEDS_LAYERS;
    return ReadLayerArg(L, index, objectId);
  }
  *objectId = CheckIntArg(L, index);
  return 0;
}

// The arguments are type, object, brush number and an optional frame that defaults to 1.
VmCommandResult ConvertToBrush(VmThread* L) {
  CheckArgCount(L, 3, 4);
  int32_t type = CheckIntArg(L, 1), objectId = 0;
  int32_t code = ReadObjectId(L, type, 2, &objectId);
  if (code != 0) return code;
  int32_t id = CheckIntArg(L, 3);
  return ConvertObjectToBrush(type, objectId, id, GetOptionalIntArg(L, 4, 1));
}

// This is the same conversion as ConvertToBrush, but the brush number comes first, then the type
// and the object.
VmCommandResult GetBrushLink(VmThread* L) {
  CheckArgCount(L, 3, 4);
  int32_t id = CheckIntArg(L, 1), type = CheckIntArg(L, 2), objectId = 0;
  int32_t code = ReadObjectId(L, type, 3, &objectId);
  if (code != 0) return code;
  return ConvertObjectToBrush(type, objectId, id, GetOptionalIntArg(L, 4, 1));
}
