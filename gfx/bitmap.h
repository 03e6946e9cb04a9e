// Our own bitmaps in memory: pixel bitmaps in any PixelFormat with padded
// rows, planar bitmaps (a 1-bit mask is a planar bitmap of depth 1) and 8-bit
// planes; the screen's format, its pens and the window view; bitmap locks.
//
// Every size is checked in 64-bit before anything is allocated: at most
// ZV_BITMAP_MAX_SIDE per side and ZV_BITMAP_MAX_PIXELS pixels. Beyond that,
// or past what the memory account grants (gfx/memory_charge.h), an
// allocation fails (NULL), and callers report 1000 "Out of memory!".
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

enum : int32_t {
  ZV_BITMAP_MAX_SIDE = 32767,
  ZV_BITMAP_MAX_PIXELS = 1 << 28
};

enum zvBitmapKind : int32_t {
  ZV_BITMAP_PIXELS = 0,  // a picture in a PixelFormat
  ZV_BITMAP_PLANAR = 1,  // 1..8 bit planes (depth 1: a mask; set bit = opaque)
  ZV_BITMAP_CHUNKY = 2   // one byte per pixel: alpha channel, coverage or pens
};

// One header for every bitmap of the player. The first four fields are those
// of a plane header: a 1-bit mask has Depth 1, BytesPerRow in whole 16-bit
// words and Rows = height; an 8-bit plane has BytesPerRow = width and Rows and
// Depth 0, or Depth 255 when the header does not own the plane memory.
// A pixel bitmap has Depth 15, 16, 24 or 32 and Planes[0] as its first pixel.
// Width and Height are always the real size: every operation clips to them.
struct zvBitmap {
  int32_t BytesPerRow;
  int32_t Rows;
  int32_t Depth;
  uint8_t* Planes[8];
  int32_t Kind;           // zvBitmapKind
  int32_t Width;
  int32_t Height;
  int32_t Format;         // PixelFormat of a pixel bitmap, -1 otherwise
  int32_t BytesPerPixel;  // 2, 3 or 4 for pixel bitmaps, 0 otherwise
  int32_t OwnsMemory;     // 1 when disposing frees the plane or pixel memory
  uint64_t ChargedBytes;  // what the memory account was charged for it (gfx/memory_charge.h)
};

// A single plane is a bitmap header too.
typedef zvBitmap zvPlane;

// True when width x height is an allowed size (both at least 1).
bool BitmapSizeAllowed(int64_t width, int64_t height);

// A zeroed pixel bitmap; rows are padded to a multiple of 16 pixels.
zvBitmap* AllocBitmap(int32_t width, int32_t height, int32_t format);
// The same with rows of the given length in pixels (at least the width).
zvBitmap* AllocBitmapRows(int32_t width, int32_t height, int32_t format, int32_t rowPixels);
// A header around pixel memory the caller keeps (bytes per row a multiple of
// the bytes per pixel and at least width x bytes per pixel).
zvBitmap* WrapBitmap(uint8_t* memory, int32_t width, int32_t height, int32_t format,
                     int32_t bytesPerRow);
// A zeroed planar bitmap of 1..8 planes, rows in whole 16-bit words.
zvBitmap* AllocPlanarBitmap(int32_t width, int32_t height, int32_t depth);
// A zeroed 8-bit plane: one byte per pixel, BytesPerRow = width.
zvBitmap* AllocChunkyBitmap(int32_t width, int32_t height);
// Frees a bitmap of any kind (its memory only when it owns it); NULL is allowed.
void DisposeBitmap(zvBitmap* bitmap);
// A bitmap held by a scope, disposed of on every way out of it unless
// release() hands it on first.
struct zvDisposeBitmap {
  void operator()(zvBitmap* bitmap) const { DisposeBitmap(bitmap); }
};
using zvOwnedBitmap = std::unique_ptr<zvBitmap, zvDisposeBitmap>;

// The host screen: its PixelFormat (initially BGRA32), set by the display host.
void SetScreenPixelFormat(int32_t format);
int32_t ScreenPixelFormat();
// Off-screen bitmaps in the screen's format; NULL when the size is not allowed
// or memory is short.
zvBitmap* AllocScreenBitmap(int32_t width, int32_t height);
zvBitmap* AllocFriendBitmap(int32_t width, int32_t height);

// The screen's pens: pen n stands for a 0xRRGGBB colour when drawn into a
// pixel bitmap. Pen 0 is black and pen 1 white until the display host sets them.
void SetPenColor(int32_t pen, uint32_t colour);
uint32_t PenColor(int32_t pen);

// The window view: operations that draw into "no bitmap" draw into this
// bitmap, with the offsets added to every coordinate; without one they draw
// nothing. Set by the display host.
void SetWindowBitmap(zvBitmap* bitmap, int32_t left, int32_t top);
zvBitmap* WindowBitmap(int32_t* left, int32_t* top);
// The bitmap a drawing goes to: the destination itself, or for NULL the window
// view with its offsets added to x and y (NULL when there is no window).
zvBitmap* DrawDestination(zvBitmap* destination, int64_t* x, int64_t* y);
// The same, for a drawing that stays inside width x height at x, y (before
// the offsets are added): only that part of the window counts as drawn.
// DrawDestination counts the whole window as drawn.
zvBitmap* DrawDestinationArea(zvBitmap* destination, int64_t* x, int64_t* y, int64_t width, int64_t height);
// How often a drawing went to the window view: the display host presents the
// window again when this has changed.
uint64_t WindowDrawCount();
// The part of the window view drawn into since the last take, which it
// empties: one rectangle that holds every drawing (any thread may draw), cut
// to the window bitmap; width 0 when nothing was drawn. A new window bitmap
// counts as drawn whole.
struct zvDrawnArea {
  int32_t x, y, width, height;
};
zvDrawnArea TakeWindowDrawnArea();

// A pixel bitmap locked for direct access.
struct zvBitmapLock {
  uint8_t* base;           // first byte of the top row
  uintptr_t lockHandle;    // 0 when not locked
  int32_t format;          // PixelFormat
  int32_t bytesPerPixel;   // 2, 3 or 4
  int32_t rowPixels;       // row stride in pixels (bytes per row / bytes per pixel)
  int32_t height;          // rows
  int32_t width;           // pixels per row that belong to the picture
};

// Fills the lock and returns its handle; 0 for NULL or for a bitmap that is
// not a pixel bitmap.
uintptr_t LockBitmapPixels(zvBitmap* bitmap, zvBitmapLock* lock);
void UnlockBitmapPixels(zvBitmapLock* lock);

// A bitmap's pixels locked for as long as the guard lives: it is the lock
// (lockHandle 0 when the bitmap could not be locked), released on every way
// out of the scope.
struct zvLockedPixels : zvBitmapLock {
  explicit zvLockedPixels(zvBitmap* bitmap) { LockBitmapPixels(bitmap, this); }
  ~zvLockedPixels() {
    if (lockHandle != 0) UnlockBitmapPixels(this);
  }
  zvLockedPixels(const zvLockedPixels&) = delete;
  zvLockedPixels& operator=(const zvLockedPixels&) = delete;
};

// Address of pixel (x, y) of a pixel bitmap (no checks).
inline uint8_t* BitmapPixel(const zvBitmap* bm, int32_t x, int32_t y) {
  return bm->Planes[0] + (size_t)y * (size_t)bm->BytesPerRow + (size_t)x * (size_t)bm->BytesPerPixel;
}

// The one line a drawing operation prints when it is given no destination.
void PrintNullDestination(const char* line);
