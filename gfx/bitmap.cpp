// Bitmaps in memory: allocation with checked sizes, the screen's format and
// pens, the window view and bitmap locks.
#include "gfx/bitmap.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "base/large_pages.h"
#include "gfx/memory_charge.h"
#include "gfx/pixel_format.h"

static int32_t screenFormat = PIXFMT_BGRA32;
static uint32_t penColors[256] = {0x000000, 0xFFFFFF};
static zvBitmap* windowBitmap = nullptr;
static int32_t windowLeft = 0, windowTop = 0;
// Counted from every thread that draws to the window (frame workers too).
static std::atomic<uint64_t> windowDraws{0};
// The window's drawn area: inclusive corners x1, y1, x2, y2 in 16 bits each
// (sides are at most ZV_BITMAP_MAX_SIDE), so that every thread widens it in
// one compare-and-swap. Nothing drawn: x1 above x2.
static constexpr uint64_t kNothingDrawn = 0xFFFFFFFF00000000ull;
static constexpr uint64_t kAllDrawn = 0x7FFF7FFFull;
// On a cache line of its own: the draw count beside it changes with every
// drawing, while the area mostly holds each drawing already and is only read.
alignas(64) static std::atomic<uint64_t> windowDrawn{kNothingDrawn};

bool BitmapSizeAllowed(int64_t width, int64_t height) {
  if (width < 1 || height < 1) return false;
  if (width > ZV_BITMAP_MAX_SIDE || height > ZV_BITMAP_MAX_SIDE) return false;
  return width * height <= ZV_BITMAP_MAX_PIXELS;
}

static zvBitmap* NewHeader() {
  return (zvBitmap*)calloc(1, sizeof(zvBitmap));
}

// A header with count x size zeroed bytes of its own, charged to the memory
// account first; NULL when the account or the host refuses.
static zvBitmap* NewChargedHeader(size_t count, size_t size, uint8_t** memory) {
  uint64_t bytes = (uint64_t)count * size;
  if (!ChargeMemory(bytes)) return nullptr;
  zvBitmap* bm = NewHeader();
  // A whole-screen picture is first written within one frame: large pages
  // make that a few faults instead of thousands.
  *memory = bm ? (uint8_t*)AllocLargeBlock((size_t)bytes) : nullptr;
  if (!*memory) {
    free(bm);
    ReleaseMemory(bytes);
    return nullptr;
  }
  bm->ChargedBytes = bytes;
  bm->OwnsMemory = 1;
  return bm;
}

static void SetPixelHeader(zvBitmap* bm, int32_t width, int32_t height, int32_t format,
                           int32_t bytesPerRow) {
  bm->Kind = ZV_BITMAP_PIXELS;
  bm->Width = width;
  bm->Height = height;
  bm->Rows = height;
  bm->Format = format;
  bm->BytesPerPixel = PixelFormatBytes(format);
  bm->Depth = PixelFormatDepth(format);
  bm->BytesPerRow = bytesPerRow;
}

zvBitmap* AllocBitmapRows(int32_t width, int32_t height, int32_t format, int32_t rowPixels) {
  int32_t bytes = PixelFormatBytes(format);
  if (bytes == 0 || !BitmapSizeAllowed(width, height)) return nullptr;
  if (rowPixels < width || rowPixels > 2 * ZV_BITMAP_MAX_SIDE) return nullptr;
  int64_t bytesPerRow = (int64_t)rowPixels * bytes;
  uint8_t* memory = nullptr;
  zvBitmap* bm = NewChargedHeader((size_t)height, (size_t)bytesPerRow, &memory);
  if (!bm) return nullptr;
  bm->Planes[0] = memory;
  SetPixelHeader(bm, width, height, format, (int32_t)bytesPerRow);
  return bm;
}

zvBitmap* AllocBitmap(int32_t width, int32_t height, int32_t format) {
  if (!BitmapSizeAllowed(width, height)) return nullptr;
  return AllocBitmapRows(width, height, format, (width + 15) & ~15);
}

zvBitmap* WrapBitmap(uint8_t* memory, int32_t width, int32_t height, int32_t format,
                     int32_t bytesPerRow) {
  int32_t bytes = PixelFormatBytes(format);
  if (!memory || bytes == 0 || !BitmapSizeAllowed(width, height)) return nullptr;
  if (bytesPerRow % bytes != 0 || (int64_t)bytesPerRow < (int64_t)width * bytes) return nullptr;
  zvBitmap* bm = NewHeader();
  if (!bm) return nullptr;
  bm->Planes[0] = memory;
  SetPixelHeader(bm, width, height, format, bytesPerRow);
  return bm;
}

// A zeroed plane bitmap: `planes` planes of bytesPerRow x height bytes each.
static zvBitmap* AllocPlanes(int32_t kind, int32_t width, int32_t height, int32_t planes, int32_t bytesPerRow) {
  size_t planeBytes = (size_t)bytesPerRow * (size_t)height;
  uint8_t* memory = nullptr;
  zvBitmap* bm = NewChargedHeader((size_t)planes, planeBytes, &memory);
  if (!bm) return nullptr;
  for (int32_t i = 0; i < planes; i++) bm->Planes[i] = memory + (size_t)i * planeBytes;
  bm->Kind = kind;
  bm->BytesPerRow = bytesPerRow;
  bm->Width = width;
  bm->Height = height;
  bm->Format = -1;
  return bm;
}

zvBitmap* AllocPlanarBitmap(int32_t width, int32_t height, int32_t depth) {
  if (depth < 1 || depth > 8 || !BitmapSizeAllowed(width, height)) return nullptr;
  zvBitmap* bm = AllocPlanes(ZV_BITMAP_PLANAR, width, height, depth, ((width + 15) >> 3) & ~1);
  if (bm) {
    bm->Rows = height;
    bm->Depth = depth;
  }
  return bm;
}

zvBitmap* AllocChunkyBitmap(int32_t width, int32_t height) {
  if (!BitmapSizeAllowed(width, height)) return nullptr;
  return AllocPlanes(ZV_BITMAP_CHUNKY, width, height, 1, width);
}

void DisposeBitmap(zvBitmap* bm) {
  if (!bm) return;
  if (bm == windowBitmap) windowBitmap = nullptr;
  if (bm->OwnsMemory) {
    FreeLargeBlock(bm->Planes[0], (size_t)bm->ChargedBytes);
    ReleaseMemory(bm->ChargedBytes);
  }
  free(bm);
}

void SetScreenPixelFormat(int32_t format) {
  if (PixelFormatBytes(format) != 0) screenFormat = format;
}

int32_t ScreenPixelFormat() { return screenFormat; }

zvBitmap* AllocScreenBitmap(int32_t width, int32_t height) {
  return AllocBitmap(width, height, screenFormat);
}

zvBitmap* AllocFriendBitmap(int32_t width, int32_t height) {
  return AllocBitmap(width, height, screenFormat);
}

void SetPenColor(int32_t pen, uint32_t colour) {
  penColors[pen & 0xFF] = colour & 0xFFFFFF;
}

uint32_t PenColor(int32_t pen) { return penColors[pen & 0xFF]; }

void SetWindowBitmap(zvBitmap* bitmap, int32_t left, int32_t top) {
  windowBitmap = bitmap;
  windowLeft = left;
  windowTop = top;
  windowDrawn.store(kAllDrawn, std::memory_order_relaxed);
}

uint64_t WindowDrawCount() { return windowDraws.load(std::memory_order_relaxed); }

zvBitmap* WindowBitmap(int32_t* left, int32_t* top) {
  *left = windowLeft;
  *top = windowTop;
  return windowBitmap;
}

zvDrawnArea TakeWindowDrawnArea() {
  uint64_t a = windowDrawn.exchange(kNothingDrawn, std::memory_order_relaxed);
  int32_t x1 = int32_t(a >> 48), y1 = int32_t((a >> 32) & 0xFFFF), x2 = int32_t((a >> 16) & 0xFFFF),
          y2 = int32_t(a & 0xFFFF);
  const zvBitmap* w = windowBitmap;
  if (w == nullptr) return zvDrawnArea{0, 0, 0, 0};
  if (x2 >= w->Width) x2 = w->Width - 1;
  if (y2 >= w->Height) y2 = w->Height - 1;
  if (x1 > x2 || y1 > y2) return zvDrawnArea{0, 0, 0, 0};
  return zvDrawnArea{x1, y1, x2 - x1 + 1, y2 - y1 + 1};
}

// Widens the drawn area by the part of x, y, width x height (window bitmap
// coordinates) that lies on the window bitmap.
static void NoteWindowDrawn(int64_t x, int64_t y, int64_t width, int64_t height) {
  int64_t x1 = x < 0 ? 0 : x, y1 = y < 0 ? 0 : y;
  int64_t x2 = x + width - 1, y2 = y + height - 1;
  if (x2 >= windowBitmap->Width) x2 = windowBitmap->Width - 1;
  if (y2 >= windowBitmap->Height) y2 = windowBitmap->Height - 1;
  if (width <= 0 || height <= 0 || x1 > x2 || y1 > y2) return;
  uint64_t old = windowDrawn.load(std::memory_order_relaxed), wider;
  do {
    uint64_t ox1 = old >> 48, oy1 = (old >> 32) & 0xFFFF, ox2 = (old >> 16) & 0xFFFF, oy2 = old & 0xFFFF;
    if (uint64_t(x1) < ox1) ox1 = uint64_t(x1);
    if (uint64_t(y1) < oy1) oy1 = uint64_t(y1);
    if (uint64_t(x2) > ox2) ox2 = uint64_t(x2);
    if (uint64_t(y2) > oy2) oy2 = uint64_t(y2);
    wider = ox1 << 48 | oy1 << 32 | ox2 << 16 | oy2;
    if (wider == old) return;
  } while (!windowDrawn.compare_exchange_weak(old, wider, std::memory_order_relaxed));
}

zvBitmap* DrawDestinationArea(zvBitmap* destination, int64_t* x, int64_t* y, int64_t width, int64_t height) {
  if (destination) return destination;
  if (!windowBitmap) return nullptr;
  windowDraws.fetch_add(1, std::memory_order_relaxed);
  *x += windowLeft;
  *y += windowTop;
  NoteWindowDrawn(*x, *y, width, height);
  return windowBitmap;
}

zvBitmap* DrawDestination(zvBitmap* destination, int64_t* x, int64_t* y) {
  if (destination) return destination;
  if (!windowBitmap) return nullptr;
  windowDrawn.store(kAllDrawn, std::memory_order_relaxed);
  windowDraws.fetch_add(1, std::memory_order_relaxed);
  *x += windowLeft;
  *y += windowTop;
  return windowBitmap;
}

uintptr_t LockBitmapPixels(zvBitmap* bm, zvBitmapLock* lock) {
  lock->lockHandle = 0;
  if (!bm || bm->Kind != ZV_BITMAP_PIXELS || !bm->Planes[0]) return 0;
  lock->base = bm->Planes[0];
  lock->format = bm->Format;
  lock->bytesPerPixel = bm->BytesPerPixel;
  lock->rowPixels = bm->BytesPerRow / bm->BytesPerPixel;
  lock->height = bm->Height;
  lock->width = bm->Width;
  lock->lockHandle = (uintptr_t)bm;
  return lock->lockHandle;
}

void UnlockBitmapPixels(zvBitmapLock* lock) {
  lock->lockHandle = 0;
}

void PrintNullDestination(const char* line) {
  fputs(line, stdout);
  fflush(stdout);
}
