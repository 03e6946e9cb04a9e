// The background-picture list.
#include <cstdlib>

#include "base/error_codes.h"
#include "gfx/argb.h"
#include "gfx/plane.h"
#include "objects/bgpic_button.h"
#include "objects/draw_target.h"
#include "objects/store.h"
#include "objects/layer_store.h"
#include "objects/sprite_store.h"
#include "player/runtime.h"

// Pictures are appended at the tail, so the list is in creation order.
zvBGPic* BGPicList = nullptr;

// Returns the first picture with the number. A miss records the id as the numeric error argument.
zvBGPic* FindBGPic(int32_t id) {
  for (zvBGPic* p = BGPicList; p != nullptr; p = p->next) {
    if (p->id == id) return p;
  }
  SetErrorArgNumber(id);
  return nullptr;
}

// Takes ownership of the picture, bitmap, palette and mask. Every failure path frees them,
// including the reserved ZV_FREED_BGPIC_ID, which is refused as wrong usage.
int32_t AddBGPicRecord(int32_t id, int32_t width, int32_t height, uint8_t* deferredPicture,
                       zvBitmap* bitmap, uint32_t* palette, int32_t keyColor, zvPlane* mask) {
  zvBGPic* p = id == ZV_FREED_BGPIC_ID ? nullptr : (zvBGPic*)std::calloc(1, sizeof(zvBGPic));
  if (p == nullptr) {
    FreeARGB(deferredPicture);
    DisposeBitmap(bitmap);
    std::free(palette);
    FreeMaskPlane(mask);
    return id == ZV_FREED_BGPIC_ID ? int32_t(ZV_ERR_WRONG_USAGE) : int32_t(ZV_ERR_OUT_OF_MEMORY);
  }
  p->id = id;
  p->width = width;
  p->height = height;
  p->deferredPicture = deferredPicture;
  p->bitmap = bitmap;
  p->palette = palette;
  p->keyColor = keyColor;
  p->mask = mask;
  // No existing id is checked for, so with a duplicate number FindBGPic keeps finding the older
  // record.
  zvBGPic** link = &BGPicList;
  while (*link != nullptr) link = &(*link)->next;
  *link = p;
  return 0;
}

// Frees what the picture holds but not the record itself, and does not unlink it. The pointers are
// left null. handOver is only passed on to FreeBGPicLayers.
void FreeBGPicRecord(zvBGPic* p, int handOver) {
  // The button nodes and the sprite instances go with the picture.
  FreeBGPicLayers(p, handOver);
  FreeSpriteInstances(p);
  ForgetTargetRecord(p);
  while (p->buttons != nullptr) {
    zvBGPicButton* next = p->buttons->next;
    std::free(p->buttons);
    p->buttons = next;
  }
  FreeARGB(p->deferredPicture);
  DisposeBitmap(p->bitmap);
  DisposeBitmap(p->unscaledBitmap);
  std::free(p->palette);
  FreeMaskPlane(p->mask);
  FreeMaskPlane(p->unscaledMask);
  p->deferredPicture = nullptr;
  p->bitmap = p->unscaledBitmap = nullptr;
  p->palette = nullptr;
  p->mask = p->unscaledMask = nullptr;
}

// Does nothing when the picture is not in the list.
static void UnlinkBGPic(zvBGPic* p) {
  for (zvBGPic** link = &BGPicList; *link != nullptr; link = &(*link)->next) {
    if (*link == p) {
      *link = p->next;
      return;
    }
  }
}

// The order of checks matters. The selected target is refused, and linked layers are detached
// first; if that fails, the picture stays.
int32_t FreeBGPicById(int32_t id) {
  // The selected picture receives the script's drawings: it stays.
  if (DrawTarget.targetKind == OBJ_BGPIC && CurrentTarget != nullptr && CurrentTarget->id == id) {
    return ZV_ERR_ACTIVE_BGPIC;
  }
  // Layers that show a part of the picture keep copies of it.
  if (FindBGPic(id) != nullptr) {
    int32_t code = DetachLinkedLayers(OBJ_BGPIC, id);
    if (code != 0) return code;
  }
  // The picture on display is not freed. It is renumbered to ZV_FREED_BGPIC_ID, which frees its
  // number for reuse while the display keeps it.
  if (CurrentTarget != nullptr && id == DrawTarget.displayedBGPicId) {
    if (id == ZV_FREED_BGPIC_ID) return ZV_ERR_WRONG_USAGE;
    zvBGPic* shown = FindBGPic(id);
    if (shown == nullptr) return ZV_ERR_NO_BGPIC;
    shown->id = ZV_FREED_BGPIC_ID;
    DrawTarget.displayedBGPicId = ZV_FREED_BGPIC_ID;
    return 0;
  }
  zvBGPic* p = FindBGPic(id);
  if (p == nullptr) return ZV_ERR_NO_BGPIC;
  UnlinkBGPic(p);
  FreeBGPicRecord(p, 1);
  std::free(p);
  return 0;
}

// Turns each kept ARGB picture into a bitmap. The key colour makes a mask only when none exists.
// The first error stops the pass: earlier pictures stay converted, and the failing one keeps its
// ARGB picture.
int32_t RealizeDeferredBGPics() {
  for (zvBGPic* p = BGPicList; p != nullptr; p = p->next) {
    if (p->deferredPicture == nullptr) continue;
    zvBitmap* bitmap = nullptr;
    zvPlane* mask = nullptr;
    bool wantMask = p->keyColor != -1 && p->mask == nullptr;
    int32_t code = ARGBToBitmap(p->deferredPicture, wantMask ? p->keyColor : -1, p->width, p->height,
                                &bitmap, wantMask ? &mask : nullptr);
    if (code != 0) return code;
    DisposeBitmap(p->bitmap);
    p->bitmap = bitmap;
    if (mask != nullptr) p->mask = mask;
    FreeARGB(p->deferredPicture);
    p->deferredPicture = nullptr;
  }
  return 0;
}

// Frees every record, the renumbered displayed one included, with handOver 0.
void FreeAllBGPics() {
  while (BGPicList != nullptr) {
    zvBGPic* p = BGPicList;
    BGPicList = p->next;
    FreeBGPicRecord(p, 0);
    std::free(p);
  }
}
