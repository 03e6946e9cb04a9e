// Mask planes, 8-bit planes and the static mask header.
#include "gfx/plane.h"

#include <cstdlib>

// Shared by MakeStaticMaskBitmap and SetStaticMaskBitmap. Each call rebuilds it from zero, so a
// pointer handed out earlier sees the new header.
static zvPlane staticMask;

zvPlane* AllocMaskPlane(const zvBitmap* model, int32_t width, int32_t height, int clear) {
  // A model's width wins over the width argument, and the clear flag is not passed on.
  if (model) width = model->Width;
  return AllocPlanarBitmap(width, height, 1);
}

void FreeMaskPlane(zvPlane* plane) { DisposeBitmap(plane); }

zvPlane* AllocChunkyPlane(int32_t width, int32_t height, int clear) {
  return AllocChunkyBitmap(width, height);
}

void FreePlane(zvPlane* plane) {
  // Headers from WrapPlane carry Depth 255. Clearing OwnsMemory makes DisposeBitmap free only the
  // header and leave the caller's buffer alone.
  if (plane && plane->Depth == 255) plane->OwnsMemory = 0;
  DisposeBitmap(plane);
}

zvPlane* WrapPlane(uint8_t* data, int32_t width, int32_t height, int32_t bytesPerRow) {
  zvPlane* plane = (zvPlane*)calloc(1, sizeof(zvPlane));
  if (!plane) return nullptr;
  plane->Kind = ZV_BITMAP_CHUNKY;
  plane->Planes[0] = data;
  plane->BytesPerRow = bytesPerRow;
  plane->Depth = 255;
  // The header never reaches past a row or before the memory it was given.
  plane->Width = data && width > 0 && bytesPerRow > 0 ? (width < bytesPerRow ? width : bytesPerRow) : 0;
  plane->Height = data && height > 0 ? height : 0;
  plane->Format = -1;
  return plane;
}

zvPlane* MakeStaticMaskBitmap(uint8_t* data, const zvBitmap* model, int32_t width, int32_t height) {
  if (model) width = model->Width;
  if (width < 0) width = 0;
  if (height < 0) height = 0;
  staticMask = zvPlane{};
  staticMask.Kind = ZV_BITMAP_PLANAR;
  // Rounds each row up to whole 16-bit words: width 17 gives (32 >> 3) & ~1 = 4 bytes, width 16
  // gives 2 and width 0 gives 0.
  staticMask.BytesPerRow = ((width + 15) >> 3) & ~1;
  staticMask.Rows = height;
  staticMask.Depth = 1;
  staticMask.Planes[0] = data;
  // Without data the header reports a 0 x 0 mask, though Rows and BytesPerRow still follow the
  // arguments.
  staticMask.Width = data ? width : 0;
  staticMask.Height = data ? height : 0;
  staticMask.Format = -1;
  return &staticMask;
}

zvPlane* SetStaticMaskBitmap(uint8_t* data, int32_t bytesPerRow, int32_t rows) {
  staticMask = zvPlane{};
  staticMask.Kind = ZV_BITMAP_CHUNKY;
  staticMask.BytesPerRow = bytesPerRow;
  staticMask.Planes[0] = data;
  staticMask.Width = data && bytesPerRow > 0 ? bytesPerRow : 0;
  staticMask.Height = data && rows > 0 ? rows : 0;
  staticMask.Format = -1;
  return &staticMask;
}
