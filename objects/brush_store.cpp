// The brush list.
#include <cstdlib>

#include "base/error_codes.h"
#include "gfx/argb.h"
#include "gfx/colour_ops.h"
#include "gfx/plane.h"
#include "objects/draw_target.h"
#include "objects/store.h"
#include "player/runtime.h"

zvBrush* BrushList = nullptr;

// Returns the first brush with the number. A miss records the id as the numeric error argument.
zvBrush* FindBrush(int32_t id) {
  for (zvBrush* b = BrushList; b != nullptr; b = b->next) {
    if (b->id == id) return b;
  }
  SetErrorArgNumber(id);
  return nullptr;
}

// TileBrush's look-up of a brush by number.
static int LookupBrushImage(int32_t id, zvBitmap** bitmap, int32_t* width, int32_t* height) {
  const zvBrush* b = FindBrush(id);
  if (b == nullptr || b->bitmap == nullptr) return 0;
  *bitmap = b->bitmap;
  *width = b->width;
  *height = b->height;
  return 1;
}

int32_t AddBrushRecord(int32_t id, int32_t width, int32_t height, uint8_t* deferredPicture,
                       zvBitmap* bitmap, int32_t keyColor, zvPlane* mask, zvPlane* alpha) {
  // The look-up is installed again on every add, so TileBrush can resolve brush numbers once any
  // brush has been added.
  TileBrushLookup = LookupBrushImage;
  // The brush takes ownership of the picture, bitmap, mask and alpha plane; on allocation failure
  // all of them are freed.
  zvBrush* b = (zvBrush*)std::calloc(1, sizeof(zvBrush));
  if (b == nullptr) {
    FreeARGB(deferredPicture);
    DisposeBitmap(bitmap);
    FreeMaskPlane(mask);
    FreePlane(alpha);
    return ZV_ERR_OUT_OF_MEMORY;
  }
  b->id = id;
  b->width = width;
  b->height = height;
  b->deferredPicture = deferredPicture;
  b->bitmap = bitmap;
  b->keyColor = keyColor;
  b->mask = mask;
  b->alpha = alpha;
  zvBrush** link = &BrushList;
  while (*link != nullptr) link = &(*link)->next;
  *link = b;
  return 0;
}

// Frees the brush's images and its target record and nulls each pointer, but leaves the record
// linked.
void FreeBrushResources(zvBrush* b) {
  FreeARGB(b->deferredPicture);
  DisposeBitmap(b->bitmap);
  FreeMaskPlane(b->mask);
  FreePlane(b->alpha);
  ForgetTargetRecord(b->targetRecord);
  std::free(b->targetRecord);
  b->deferredPicture = nullptr;
  b->bitmap = nullptr;
  b->mask = nullptr;
  b->alpha = nullptr;
  b->targetRecord = nullptr;
}

static void UnlinkBrush(zvBrush* b) {
  for (zvBrush** link = &BrushList; *link != nullptr; link = &(*link)->next) {
    if (*link == b) {
      *link = b->next;
      return;
    }
  }
}

// The active brush is refused; a missing number gives ZV_ERR_NO_BRUSH.
int32_t FreeBrushById(int32_t id) {
  if (IsActiveBrush(id)) return ZV_ERR_ACTIVE_BRUSH;
  zvBrush* b = FindBrush(id);
  if (b == nullptr) return ZV_ERR_NO_BRUSH;
  UnlinkBrush(b);
  FreeBrushResources(b);
  std::free(b);
  return 0;
}

// The first conversion error stops the pass. Earlier brushes stay converted, and the failing brush
// keeps its ARGB picture.
int32_t RealizeDeferredBrushes() {
  for (zvBrush* b = BrushList; b != nullptr; b = b->next) {
    if (b->deferredPicture == nullptr) continue;
    zvBitmap* bitmap = nullptr;
    zvPlane* mask = nullptr;
    // A brush with an alpha channel or a mask of its own keeps it; the key
    // makes the mask only where none exists yet.
    bool wantMask = b->keyColor != -1 && b->mask == nullptr && b->alpha == nullptr;
    int32_t code = ARGBToBitmap(b->deferredPicture, wantMask ? b->keyColor : -1, b->width, b->height,
                                &bitmap, wantMask ? &mask : nullptr);
    if (code != 0) return code;
    DisposeBitmap(b->bitmap);
    b->bitmap = bitmap;
    if (mask != nullptr) b->mask = mask;
    FreeARGB(b->deferredPicture);
    b->deferredPicture = nullptr;
  }
  return 0;
}

// Each brush is unlinked from the head before being freed. FreeDoubleBuffer runs once the list is
// empty.
void FreeAllBrushes() {
  while (BrushList != nullptr) {
    zvBrush* b = BrushList;
    BrushList = b->next;
    FreeBrushResources(b);
    std::free(b);
  }
  FreeDoubleBuffer();
}
