// The link rule: a layer that shows a brush, an anim, a text object or a
// BGPic reads the object's graphics at every redraw, so before the object
// changes or goes its layers get copies of what they show. The layers of one
// object share one set of copies; the first layer owns them and, when it is
// freed, hands them over to a layer that still borrows them.
#include <cstdlib>

#include "base/error_codes.h"
#include "gfx/image_ops.h"
#include "gfx/plane.h"
#include "gfx/raster.h"
#include "objects/layer_store.h"

int32_t CopyLinkedLayerGraphics(zvLayer* layer, zvBitmap** sharedBitmap, zvPlane** sharedMask,
                                zvPlane** sharedAlpha) {
  const zvBitmap* bitmap = nullptr;
  const zvPlane *mask = nullptr, *alpha = nullptr;
  int32_t width = 0, height = 0;
  int32_t code = GetLayerGraphics(layer, &bitmap, &mask, &alpha, &width, &height);
  if (code != 0) return code;
  // The copies are made before anything of the layer changes, so that a
  // failure leaves it linked as it was.
  zvBitmap* b = *sharedBitmap;
  zvPlane* m = *sharedMask;
  zvPlane* a = *sharedAlpha;
  zvOwnedBitmap newBitmap;
  zvOwnedMask newMask;
  if (b == nullptr && bitmap != nullptr) {
    b = AllocScreenBitmap(width, height);
    newBitmap.reset(b);
    if (b == nullptr) return ZV_ERR_OUT_OF_MEMORY;
    BlitBitmap(bitmap, 0, 0, b, 0, 0, width, height);
  }
  if (m == nullptr && mask != nullptr) {
    m = DuplicateMask(b, mask, width, height);
    newMask.reset(m);
    if (m == nullptr) return ZV_ERR_OUT_OF_MEMORY;
  }
  bool newAlpha = false;
  if (a == nullptr && alpha != nullptr) {
    a = DuplicateAlpha(alpha, width, height);
    newAlpha = a != nullptr;
    if (a == nullptr) return ZV_ERR_OUT_OF_MEMORY;
  }
  // The layer owns the new copies from here on.
  bool madeBitmap = newBitmap.release() != nullptr, madeMask = newMask.release() != nullptr;
  layer->ownsCopies = 1;
  layer->copyWidth = width;
  layer->copyHeight = height;
  layer->ownBitmap = b;
  layer->ownMask = mask != nullptr ? m : nullptr;
  layer->ownAlpha = alpha != nullptr ? a : nullptr;
  layer->borrowedBitmap = b != nullptr && !madeBitmap;
  layer->borrowedMask = layer->ownMask != nullptr && !madeMask;
  layer->borrowedAlpha = layer->ownAlpha != nullptr && !newAlpha;
  if (layer->kind != OBJ_ANIM) {
    *sharedBitmap = b;
    if (layer->ownMask != nullptr) *sharedMask = m;
    if (layer->ownAlpha != nullptr) *sharedAlpha = a;
  }
  return 0;
}

int32_t DetachLinkedLayers(int32_t kind, int32_t id) {
  zvBitmap* sharedBitmap = nullptr;
  zvPlane* sharedMask = nullptr;
  zvPlane* sharedAlpha = nullptr;
  for (zvBGPic* p = BGPicList; p != nullptr; p = p->next) {
    for (zvLayer* l = p->layers.first; l != nullptr; l = l->next) {
      bool match = l->kind == kind || (kind == OBJ_BRUSH && l->kind == OBJ_BRUSHPART) ||
                   (kind == OBJ_BGPIC && l->kind == OBJ_BGPICPART);
      if (!match || l->id != id || l->ownsCopies) continue;
      if (l->kind == OBJ_ANIM && l->ownBitmap != nullptr) {
        l->ownsCopies = 1;
        l->copyWidth = l->width;
        l->copyHeight = l->height;
        continue;
      }
      int32_t code = CopyLinkedLayerGraphics(l, &sharedBitmap, &sharedMask, &sharedAlpha);
      if (code != 0) return code;
    }
  }
  return 0;
}

int32_t HandOverLayerGraphics(zvBitmap* bitmap, zvPlane* mask, zvPlane* alpha) {
  for (zvBGPic* p = BGPicList; p != nullptr; p = p->next) {
    for (zvLayer* l = p->layers.first; l != nullptr; l = l->next) {
      if (!l->ownsCopies || !l->borrowedBitmap || l->ownBitmap != bitmap) continue;
      l->borrowedBitmap = 0;
      if (l->ownMask == mask) l->borrowedMask = 0;
      if (l->ownAlpha == alpha) l->borrowedAlpha = 0;
      // Planes the taker does not show are still freed with the giver.
      if (mask != nullptr && l->ownMask != mask) FreeMaskPlane(mask);
      if (alpha != nullptr && l->ownAlpha != alpha) FreePlane(alpha);
      return 0;
    }
  }
  return 1;
}
