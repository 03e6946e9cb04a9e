// The anim list.
#include "objects/anim_store.h"

#include <cstdlib>

#include "base/error_codes.h"
#include "gfx/argb.h"
#include "gfx/image_ops.h"
#include "gfx/plane.h"
#include "objects/layer_store.h"
#include "platform/pictures/anim_file.h"
#include "player/runtime.h"

// Anims stay in link order: LinkAnim appends at the tail, so with a repeated id FindAnim returns
// the one linked first.
zvAnim* AnimList = nullptr;

zvAnim* FindAnim(int32_t id) {
  for (zvAnim* a = AnimList; a != nullptr; a = a->next) {
    if (a->id == id) return a;
  }
  // A miss records the id as the error argument before returning null.
  SetErrorArgNumber(id);
  return nullptr;
}

zvAnim* NewAnim(int32_t id, int32_t frameCount, int fromDisk) {
  // Returns null for fewer than one frame or on allocation failure; the new anim is not linked,
  // which is left to LinkAnim.
  if (frameCount < 1) return nullptr;
  zvAnim* a = (zvAnim*)std::calloc(1, sizeof(zvAnim));
  if (a == nullptr) return nullptr;
  a->id = id;
  a->frameCount = frameCount;
  a->fromDisk = fromDisk;
  a->keyColor = -1;
  // Only in-memory anims get the three zeroed per-frame arrays; a from-disk anim decodes frames
  // from its file when asked.
  if (!fromDisk) {
    a->bitmaps = (zvBitmap**)std::calloc((size_t)frameCount, sizeof(zvBitmap*));
    a->masks = (zvPlane**)std::calloc((size_t)frameCount, sizeof(zvPlane*));
    a->pictures = (uint8_t**)std::calloc((size_t)frameCount, sizeof(uint8_t*));
    if (a->bitmaps == nullptr || a->masks == nullptr || a->pictures == nullptr) {
      FreeAnimResources(a);
      std::free(a);
      return nullptr;
    }
  }
  return a;
}

void LinkAnim(zvAnim* a) {
  zvAnim** link = &AnimList;
  while (*link != nullptr) link = &(*link)->next;
  *link = a;
}

void ClearAnimNumber(int32_t id) {
  for (zvAnim* a = AnimList; a != nullptr; a = a->next) {
    if (a->id != id) continue;
    // Only the first anim with this id is looked at, and it is destroyed only when
    // DetachLinkedLayers returns 0; otherwise it stays listed.
    if (DetachLinkedLayers(OBJ_ANIM, id) == 0) DestroyAnim(a);
    return;
  }
}

void FreeAnimResources(zvAnim* a) {
  if (a->file != nullptr) CloseAnimFile(a->file);
  a->file = nullptr;
  for (int32_t i = 0; i < a->frameCount; i++) {
    if (a->bitmaps != nullptr) DisposeBitmap(a->bitmaps[i]);
    if (a->masks != nullptr) FreeMaskPlane(a->masks[i]);
    if (a->pictures != nullptr) FreeARGB(a->pictures[i]);
  }
  std::free(a->bitmaps);
  std::free(a->masks);
  std::free(a->pictures);
  // The arrays are nulled after freeing, so a second call skips every per-frame free.
  a->bitmaps = nullptr;
  a->masks = nullptr;
  a->pictures = nullptr;
}

void DestroyAnim(zvAnim* a) {
  // Unlinking stops at the first match; an anim not in the list is still freed.
  for (zvAnim** link = &AnimList; *link != nullptr; link = &(*link)->next) {
    if (*link == a) {
      *link = a->next;
      break;
    }
  }
  FreeAnimResources(a);
  std::free(a);
}

void FreeAllAnims() {
  while (AnimList != nullptr) DestroyAnim(AnimList);
}

int32_t RealizeDeferredAnims() {
  for (zvAnim* a = AnimList; a != nullptr; a = a->next) {
    if (a->fromDisk || a->pictures == nullptr) continue;
    for (int32_t i = 0; i < a->frameCount; i++) {
      if (a->pictures[i] == nullptr) continue;
      zvBitmap* bitmap = nullptr;
      zvPlane* mask = nullptr;
      int32_t code = ARGBToBitmap(a->pictures[i], a->keyColor, a->width, a->height, &bitmap, &mask);
      // Returns the first conversion error; frames converted before it keep their bitmaps, and
      // later pictures stay pending.
      if (code != 0) return code;
      a->bitmaps[i] = bitmap;
      a->masks[i] = mask;
      FreeARGB(a->pictures[i]);
      a->pictures[i] = nullptr;
    }
  }
  return 0;
}

int32_t GetAnimFrameImage(zvAnim* a, int32_t index, zvBitmap** bitmap, zvPlane** mask, int* owned) {
  *bitmap = nullptr;
  *mask = nullptr;
  *owned = 0;
  if (index < 0 || index >= a->frameCount) return ZV_ERR_ANIM_FRAME;
  // In-memory frames are lent out with owned at 0 and must not be freed by the caller; a frame
  // whose bitmap is still null is an error.
  if (!a->fromDisk) {
    if (a->bitmaps[index] == nullptr) return ZV_ERR_ANIM_FRAME;
    *bitmap = a->bitmaps[index];
    *mask = a->masks[index];
    return 0;
  }
  zvOwnedARGB pixels(ReadAnimFrame(a->file, index));
  if (!pixels) return ZV_ERR_ANIM_FRAME;
  zvBitmap* b = nullptr;
  zvPlane* m = nullptr;
  int32_t code = ARGBToBitmap(pixels.get(), a->keyColor, a->sourceWidth, a->sourceHeight, &b, &m);
  pixels.reset();
  if (code != 0) return code;
  zvOwnedBitmap frame(b);
  zvOwnedMask frameMask(m);
  // Example: a 320 by 200 source shown at 640 by 400 is scaled; when the sizes match, the decoded
  // frame is handed out as is.
  if (a->width != a->sourceWidth || a->height != a->sourceHeight) {
    zvBitmap* sb = nullptr;
    zvPlane* sm = nullptr;
    code = ScaleImage({.source = b, .sourceMask = m, .sourceWidth = a->sourceWidth,
                       .sourceHeight = a->sourceHeight, .destWidth = a->width, .destHeight = a->height,
                       .smooth = a->smooth, .outBitmap = &sb, .outMask = m != nullptr ? &sm : nullptr});
    // Resetting drops the unscaled bitmap and mask; on a scaling error the holders free whatever
    // the scale produced.
    frame.reset(sb);
    frameMask.reset(sm);
    if (code != 0) return code;
  }
  *bitmap = frame.release();
  *mask = frameMask.release();
  *owned = 1;
  return 0;
}

int32_t CopyAnimFrame(zvAnim* a, int32_t index, zvBitmap** bitmap, zvPlane** mask) {
  zvBitmap* b = nullptr;
  zvPlane* m = nullptr;
  int owned = 0;
  int32_t code = GetAnimFrameImage(a, index, &b, &m, &owned);
  if (code != 0) return code;
  // Decoded frames already belong to the caller; lent in-memory frames are duplicated at the
  // anim's size, so the caller owns the result either way.
  if (owned) {
    *bitmap = b;
    *mask = m;
    return 0;
  }
  return DuplicateImage(b, m, nullptr, a->width, a->height, bitmap, mask, nullptr);
}
