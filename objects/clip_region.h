// Clip regions: numbered rectangles, optionally shaped by a brush's mask,
// that bound every drawing into the target they are set on.
#pragma once

#include <cstdint>

#include "gfx/bitmap.h"

struct VmThread;

enum : int32_t {
  ZV_REGION_BOX = 14,
  ZV_REGION_SHAPE = 28,
  ZV_BLIT_SCRATCH_START = 240000
};

struct zvClipRegion {
  zvClipRegion* next;
  int32_t id;
  int32_t x, y;  // never negative
  int32_t width, height;
  zvPlane* mask;  // SHAPE regions: 1-bit, width x height; owned
  int32_t maskBytesPerRow;
};

extern zvClipRegion* ClipRegionList;
// The combined clip mask of a blit through a shaped region; only grows.
extern uint8_t* BlitScratch;
extern uint32_t BlitScratchSize;

// Null with the id as the numeric error argument when there is none.
zvClipRegion* FindClipRegion(int32_t id);
// CreateClipRegion's core. BOX takes x, y, width, height; SHAPE the brush's
// mask at x, y (width and height unused). x and y may be position constants.
int32_t CreateClipRegionRecord(int32_t id, int32_t type, int32_t x, int32_t y, int32_t width,
                               int32_t height, int32_t brushId);
// SetClipRegion's core: id below 1 removes the target's region.
int32_t SetClipRegionById(VmThread* L, int32_t id);
// Unlinks and frees the region, clearing it from every record that points
// at it. 0 or 1214.
int32_t RemoveClipRegion(int32_t id);
// Every region and the scratch buffer (the graphics library's clean-up).
void FreeClipRegions();
