// Anim layers: a layer of an anim in memory is linked to the anim's frames;
// a layer of a from-disk anim holds the frame decoded last.
#include "base/error_codes.h"
#include "gfx/plane.h"
#include "objects/anim_store.h"
#include "objects/layer_store.h"

int32_t NewAnimLayerFrame(int32_t id, int32_t frame, zvBitmap** bitmap, zvPlane** mask, int32_t* frames) {
  *bitmap = nullptr;
  *mask = nullptr;
  zvAnim* a = FindAnim(id);
  if (a == nullptr) return ZV_ERR_NO_ANIM;
  *frames = a->frameCount;
  if (!a->fromDisk) return 0;
  int owned = 0;
  return GetAnimFrameImage(a, frame, bitmap, mask, &owned);
}

int32_t DecodeAnimLayerFrame(zvLayer* l) {
  ClearLayerTint(l);
  if (l->ownBitmap == nullptr || l->ownsCopies) return 0;
  zvAnim* a = FindAnim(l->id);
  if (a == nullptr) return ZV_ERR_NO_ANIM;
  if (!a->fromDisk) return 0;
  zvBitmap* bitmap = nullptr;
  zvPlane* mask = nullptr;
  int owned = 0;
  int32_t code = GetAnimFrameImage(a, l->frame, &bitmap, &mask, &owned);
  if (code != 0) return code;
  DisposeBitmap(l->ownBitmap);
  FreeMaskPlane(l->ownMask);
  l->ownBitmap = bitmap;
  l->ownMask = mask;
  return 0;
}
