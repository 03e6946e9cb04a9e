// The clip-region list.
#include "objects/clip_region.h"

#include <cstdlib>

#include "base/error_codes.h"
#include "gfx/plane.h"
#include "gfx/position.h"
#include "gfx/raster.h"
#include "objects/draw_target.h"
#include "objects/sprite_store.h"
#include "player/broker.h"
#include "player/runtime.h"

// Regions in creation order: CreateClipRegionRecord appends at the tail and RemoveClipRegion
// unlinks. Each id appears at most once, because creating a region first removes any region with
// that id.
zvClipRegion* ClipRegionList = nullptr;
// Allocated at ZV_BLIT_SCRATCH_START bytes when the first SHAPE region is created, and freed only
// by FreeClipRegions.
uint8_t* BlitScratch = nullptr;
uint32_t BlitScratchSize = 0;

// Linear search from the head; the first region with the id wins.
zvClipRegion* FindClipRegion(int32_t id) {
  for (zvClipRegion* r = ClipRegionList; r != nullptr; r = r->next) {
    if (r->id == id) return r;
  }
  SetErrorArgNumber(id);
  return nullptr;
}

static void ClearRegionFrom(zvBGPic* record, const zvClipRegion* region) {
  if (record != nullptr && record->clipRegion == region) record->clipRegion = nullptr;
}

// Walks a pointer to the link rather than to the node, so unlinking the head and unlinking an
// inner region are the same assignment.
int32_t RemoveClipRegion(int32_t id) {
  zvClipRegion** link = &ClipRegionList;
  while (*link != nullptr && (*link)->id != id) link = &(*link)->next;
  zvClipRegion* r = *link;
  if (r == nullptr) {
    SetErrorArgNumber(id);
    return ZV_ERR_NO_CLIP_REGION;
  }
  *link = r->next;
  // No record may keep pointing at the freed region: not the current target,
  // nor a picture or brush that was the target when the region was set.
  ClearRegionFrom(CurrentTarget, r);
  for (zvBGPic* p = BGPicList; p != nullptr; p = p->next) ClearRegionFrom(p, r);
  for (zvBrush* b = BrushList; b != nullptr; b = b->next) ClearRegionFrom(b->targetRecord, r);
  ClearRegionFrom(DoubleBufferRecord, r);
  // Sprites shown under a region are drawn without one from now on.
  RefreshClippedSprites();
  FreeMaskPlane(r->mask);
  std::free(r);
  return 0;
}

static int32_t TargetWidth() { return CurrentTarget != nullptr ? CurrentTarget->width : 0; }
static int32_t TargetHeight() { return CurrentTarget != nullptr ? CurrentTarget->height : 0; }

// Replaces any region with the same id right away, so a call that later fails still leaves the old
// region removed.
int32_t CreateClipRegionRecord(int32_t id, int32_t type, int32_t x, int32_t y, int32_t width,
                               int32_t height, int32_t brushId) {
  // A missing id is the normal case here, so the error code is ignored (the error argument is
  // still set).
  RemoveClipRegion(id);
  const zvBrush* brush = nullptr;
  switch (type) {
    case ZV_REGION_BOX: break;
    case ZV_REGION_SHAPE:
      brush = FindBrush(brushId);
      if (brush == nullptr) return ZV_ERR_NO_BRUSH;
      if (brush->mask == nullptr) return ZV_ERR_NO_MASK;
      // A SHAPE region always takes the brush's size; the width and height arguments are
      // overwritten.
      width = brush->width;
      height = brush->height;
      break;
    default: return ZV_ERR_WRONG_USAGE;
  }
  // Constants resolve against the target's full size, never its region.
  int64_t rx = ResolveX(x, width, TargetWidth());
  int64_t ry = ResolveY(y, height, TargetHeight());
  // Rejects a region lying wholly left of or above the target, e.g. width 10 at rx -12 gives -2.
  // At rx -9 it keeps one column.
  if (width + rx < 1 || height + ry < 1) return ZV_ERR_WRONG_USAGE;
  // A box given no size (or less) is an empty region: nothing drawn through
  // it reaches the target.
  if (width < 0) width = 0;
  if (height < 0) height = 0;
  int32_t offsetX = 0, offsetY = 0;
  // Clips a negative origin to 0, e.g. rx -3, width 20 gives offsetX 3, width 17, x 0. This keeps
  // the header's rule that x and y are never negative.
  if (rx < 0) {
    offsetX = (int32_t)-rx;
    width = (int32_t)(width + rx);
    rx = 0;
  }
  if (ry < 0) {
    offsetY = (int32_t)-ry;
    height = (int32_t)(height + ry);
    ry = 0;
  }
  zvOwnedMask mask;
  if (brush != nullptr) {
    // The plane has the clipped size and stays in zvOwnedMask until the record takes it with
    // release().
    mask.reset(AllocMaskPlane(nullptr, width, height, 1));
    if (mask == nullptr) return ZV_ERR_OUT_OF_MEMORY;
    // Copies the brush mask from offsetX, offsetY, so the part cut off at the left and top is
    // dropped.
    BlitTemplatePen(brush->mask, offsetX, offsetY, mask.get(), 0, 0, width, height, 1);
    if (BlitScratch == nullptr) {
      BlitScratch = (uint8_t*)std::malloc(ZV_BLIT_SCRATCH_START);
      if (BlitScratch == nullptr) return ZV_ERR_OUT_OF_MEMORY;
      BlitScratchSize = ZV_BLIT_SCRATCH_START;
    }
  }
  zvClipRegion* r = (zvClipRegion*)std::calloc(1, sizeof(zvClipRegion));
  if (r == nullptr) return ZV_ERR_OUT_OF_MEMORY;
  r->id = id;
  r->x = (int32_t)rx;
  r->y = (int32_t)ry;
  r->width = width;
  r->height = height;
  // 0 for BOX regions, which have no mask.
  r->maskBytesPerRow = mask != nullptr ? mask->BytesPerRow : 0;
  r->mask = mask.release();
  zvClipRegion** link = &ClipRegionList;
  while (*link != nullptr) link = &(*link)->next;
  *link = r;
  return 0;
}

// Refused with no target, while layers are on or the target holds layers, and while a mask or
// alpha channel is selected.
int32_t SetClipRegionById(VmThread* L, int32_t id) {
  zvBGPic* t = CurrentTarget;
  if (t == nullptr) return ZV_ERR_WRONG_USAGE;
  if (DrawTarget.layersOn || t->layers.count > 0) return ZV_ERR_LAYERS_ON;
  if (DrawTarget.targetKind == OBJ_ALPHACHANNEL || DrawTarget.targetKind == OBJ_MASK) return ZV_ERR_WRONG_USAGE;
  int32_t left = 0, right = t->width - 1;
  if (id < 1) {
    t->clipRegion = nullptr;
  } else {
    zvClipRegion* r = FindClipRegion(id);
    if (r == nullptr) return ZV_ERR_NO_CLIP_REGION;
    // The region must lie inside the target, e.g. x 300 with width 100 on a 320-wide target gives
    // 400 > 320, so it is refused.
    if ((int64_t)r->x + r->width > t->width || (int64_t)r->y + r->height > t->height) return ZV_ERR_REGION_TOO_BIG;
    t->clipRegion = r;
    left = r->x;
    right = r->x + r->width - 1;
  }
  // The cursor goes to the region's left column on row 0, and the margins span the region's
  // columns. With id below 1 they span 0 to width - 1.
  SetAttributes(L, {{ZVA_CURSOR_X, left},
                    {ZVA_CURSOR_Y, 0},
                    {ZVA_LEFT_MARGIN, left},
                    {ZVA_RIGHT_MARGIN, right}});
  return 0;
}

void FreeClipRegions() {
  while (ClipRegionList != nullptr) RemoveClipRegion(ClipRegionList->id);
  std::free(BlitScratch);
  BlitScratch = nullptr;
  BlitScratchSize = 0;
}
