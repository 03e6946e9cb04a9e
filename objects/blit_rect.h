// The one rectangle copy through which pictures reach the drawing target or
// the display: clipping, the target's clip region (box or shape), the
// display's back store, and the primitive for the source (plain, 1-bit mask,
// 8-bit alpha) and the target kind (pixels, a brush's mask, its alpha).
#pragma once

#include <cstdint>

#include "gfx/bitmap.h"
#include "gfx/clip.h"

enum : int32_t {
  BLIT_NOCLIP = 1,        // ignore the target's clip region
  BLIT_NOSPRITES = 2,     // no sprite pass
  BLIT_BACKSTORE = 4,     // display drawing with layers off goes via DisplayBackStore
  BLIT_LAYERREDRAW = 8,   // display drawing with layers on is a redraw from the layers
  BLIT_PIXELS = 0x10      // draw pixels even while a mask or alpha channel is selected
};

// One rectangle copy: the area of the source to the destination (null: the
// display window), with BLIT_* flags, through the source's 1-bit mask or
// 8-bit alpha plane when one is given.
struct zvBlitSpec {
  const zvBitmap* source = nullptr;
  zvBitmap* destination = nullptr;
  zvBlitArea area = {};
  int32_t flags = 0;
  const zvPlane* mask = nullptr;
  const zvPlane* alpha = nullptr;
};

// Draws the rectangle. The destination size bounds it unless the target has
// a clip region. Never fails; an empty or invalid rectangle draws nothing.
void BlitRect(const zvBlitSpec& spec);

// Whether display blits (destination null, flags 0, BLIT_NOSPRITES at most)
// go straight to the window's pixels as things stand: there is a window, the
// target shows no sprite, its clip region has no shape and the target takes
// pixels. Such blits of rectangles that share no row of the window may then
// run at the same time on several threads.
bool DisplayBlitsShareable();

// The combined mask of a blit of the source rectangle (sx, sy, width x
// height) to (dx, dy) through a shaped region at (rx, ry): for alpha sources
// bytes (source alpha where the region bit is set, else 0) in rows of
// scratchBytesPerRow; otherwise bits (region AND source mask, or the region
// alone) in mask rows of scratchBytesPerRow.
struct zvClipMaskSpec {
  uint8_t* scratch = nullptr;
  int32_t scratchBytesPerRow = 0;
  const zvPlane* region = nullptr;
  int32_t rx = 0, ry = 0, sx = 0, sy = 0, dx = 0, dy = 0, width = 0, height = 0;
  const zvPlane* sourceMask = nullptr;
  const zvPlane* sourceAlpha = nullptr;
};
// Fills the scratch rows sy .. sy + height - 1 with it.
void CombineClipMask(const zvClipMaskSpec& spec);
