// The views of pixel jobs over locked pictures and their planes.
#include "gfx/pixel_view.h"

void SetPixelView(zvPixelView* view, const zvBitmapLock* source, const zvPlane* sourceMask,
                  const zvPlane* sourceAlpha, int32_t x, int32_t y, const zvBitmapLock* dest, const zvPlane* destMask,
                  const zvPlane* destAlpha) {
  *view = {};
  // Byte offset (y * rowPixels + x) * bytesPerPixel; for example, y 2, x 3, 100 pixels per row and
  // 4 bytes give byte 812.
  view->sourcePixels =
      source->base + ((size_t)y * (size_t)source->rowPixels + (size_t)x) * (size_t)source->bytesPerPixel;
  view->sourceRowPixels = source->rowPixels;
  view->destPixels = dest->base;
  view->destRowPixels = dest->rowPixels;
  if (sourceMask) {
    // Only the row is applied here.
    view->sourceMask = sourceMask->Planes[0] + (size_t)y * (size_t)sourceMask->BytesPerRow;
    view->sourceMaskBytesPerRow = sourceMask->BytesPerRow;
  }
  if (sourceAlpha) {
    // Alpha holds one byte per pixel, so x is added as a byte offset.
    view->sourceAlpha = sourceAlpha->Planes[0] + (size_t)y * (size_t)sourceAlpha->BytesPerRow + (size_t)x;
    view->sourceAlphaBytesPerRow = sourceAlpha->BytesPerRow;
  }
  if (destMask) {
    // Destination planes start at row 0, column 0, like destPixels.
    view->destMask = destMask->Planes[0];
    view->destMaskBytesPerRow = destMask->BytesPerRow;
  }
  if (destAlpha) {
    view->destAlpha = destAlpha->Planes[0];
    view->destAlphaBytesPerRow = destAlpha->BytesPerRow;
  }
}

// Both sides advance by the same bytesPerPixel, so this assumes source and destination share a
// pixel size; null planes are left alone.
void MovePixelViewDown(zvPixelView* view, int32_t rows, int32_t bytesPerPixel) {
  const size_t n = (size_t)rows;
  view->sourcePixels += n * (size_t)view->sourceRowPixels * (size_t)bytesPerPixel;
  view->destPixels += n * (size_t)view->destRowPixels * (size_t)bytesPerPixel;
  if (view->sourceMask) view->sourceMask += n * (size_t)view->sourceMaskBytesPerRow;
  if (view->destMask) view->destMask += n * (size_t)view->destMaskBytesPerRow;
  if (view->sourceAlpha) view->sourceAlpha += n * (size_t)view->sourceAlphaBytesPerRow;
  if (view->destAlpha) view->destAlpha += n * (size_t)view->destAlphaBytesPerRow;
}
