// Brush commands that change a brush's size or shape: ScaleBrush,
// FlipBrush, CropBrush, RotateBrush.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "base/error_codes.h"
#include "base/owned_memory.h"
#include "gfx/geometry.h"
#include "gfx/image_ops.h"
#include "gfx/plane.h"
#include "gfx/position.h"
#include "gfx/raster.h"
#include "libs/brush/brush_commands.h"
#include "libs/shared/scale_args.h"
#include "player/runtime.h"

// Gives the brush new graphics of the new size, freeing the old ones.
static void ReplaceGraphics(zvBrush* b, zvBitmap* bitmap, zvPlane* mask, zvPlane* alpha, int32_t width,
                            int32_t height) {
  DisposeBitmap(b->bitmap);
  FreeMaskPlane(b->mask);
  FreePlane(b->alpha);
  b->bitmap = bitmap;
  b->mask = mask;
  b->alpha = alpha;
  b->width = width;
  b->height = height;
}

// Scales bitmap, mask and alpha of the brush into new ones.
static int32_t ScaleGraphics(const zvBrush* b, int32_t width, int32_t height, int smooth, zvBitmap** bitmap,
                             zvPlane** mask, zvPlane** alpha) {
  *bitmap = nullptr;
  *mask = *alpha = nullptr;
  return ScaleImage({.source = b->bitmap, .sourceMask = b->mask, .sourceAlpha = b->alpha, .sourceWidth = b->width,
                     .sourceHeight = b->height, .destWidth = width, .destHeight = height,
                     .sourceAlphaBytesPerRow = b->width, .smooth = smooth, .outBitmap = bitmap, .outMask = mask,
                     .outAlpha = alpha});
}

static int32_t ScaleBrushTo(zvBrush* b, int32_t width, int32_t height, int smooth) {
  // An unchanged size is a no-op. On failure the brush keeps its old graphics.
  if (width == b->width && height == b->height) return 0;
  zvBitmap* bitmap;
  zvPlane *mask, *alpha;
  int32_t code = ScaleGraphics(b, width, height, smooth, &bitmap, &mask, &alpha);
  if (code != 0) return code;
  ReplaceGraphics(b, bitmap, mask, alpha, width, height);
  return 0;
}

VmCommandResult ScaleBrush(VmThread* L) {
  CheckArgCount(L, 3, 4);
  zvBrush* b = nullptr;
  // PrepareBrushChange runs before the size arguments are read, so layers showing the brush get
  // their own copies first.
  int32_t code = PrepareBrushChange(CheckIntArg(L, 1), &b);
  if (code != 0) return code;
  int32_t width, height;
  int smooth;
  if ((code = ReadScaleArgs(L, b->width, b->height, &width, &height, &smooth)) != 0) return code;
  return ScaleBrushTo(b, width, height, smooth);
}

VmCommandResult FlipBrush(VmThread* L) {
  CheckArgCount(L, 2, 2);
  int32_t id = CheckIntArg(L, 1);
  // Any nonzero number mirrors the brush, and 0 flips it.
  int32_t mirror = CheckNumberArg(L, 2) != 0;
  zvBrush* b = nullptr;
  int32_t code = PrepareBrushChange(id, &b);
  if (code != 0) return code;
  zvLockedPixels lock(b->bitmap);
  if (!lock.lockHandle) return ZV_ERR_LOCK_BITMAP;
  zvOwnedMemory<uint8_t> row;
  // A row buffer of the mask's row length is allocated only for a mirror of a masked brush. In
  // every other case a null buffer is passed.
  if (mirror && b->mask != nullptr) {
    row = AllocOwned<uint8_t>((size_t)b->mask->BytesPerRow);
    if (row == nullptr) return ZV_ERR_OUT_OF_MEMORY;
  }
  FlipLockedPicture(&lock, b->width, b->height, b->mask, b->alpha, mirror, row.get());
  return 0;
}

// The size is checked, then the corner is resolved and must lie inside the brush, and the size is
// clipped to what remains. Example: on a 100x80 brush, x 70 with width 50 gives width 30. New
// graphics are built before any old ones are freed.
VmCommandResult CropBrush(VmThread* L) {
  CheckArgCount(L, 5, 5);
  int32_t id = CheckIntArg(L, 1), x = CheckIntArg(L, 2), y = CheckIntArg(L, 3);
  int32_t width = CheckIntArg(L, 4), height = CheckIntArg(L, 5);
  if (width < 1 || height < 1) return ZV_ERR_SIZE_BELOW_ONE;
  zvBrush* b = nullptr;
  int32_t code = PrepareBrushChange(id, &b);
  if (code != 0) return code;
  x = ResolveX(x, width, b->width);
  y = ResolveY(y, height, b->height);
  if ((code = CheckInside(x, b->width)) != 0 || (code = CheckInside(y, b->height)) != 0) return code;
  if (width > b->width - x) width = b->width - x;
  if (height > b->height - y) height = b->height - y;
  zvOwnedBitmap bitmap(AllocScreenBitmap(width, height));
  zvOwnedMask mask(bitmap && b->mask != nullptr ? AllocMaskPlane(bitmap.get(), width, height, 1) : nullptr);
  zvOwnedPlane alpha(b->alpha != nullptr ? AllocChunkyPlane(width, height, 1) : nullptr);
  if (!bitmap || (b->mask != nullptr && !mask) || (b->alpha != nullptr && !alpha)) return ZV_ERR_OUT_OF_MEMORY;
  BlitBitmap(b->bitmap, x, y, bitmap.get(), 0, 0, width, height);
  for (int32_t row = 0; row < height; row++) {
    if (mask) {
      const uint8_t* from = b->mask->Planes[0] + (size_t)(y + row) * b->mask->BytesPerRow;
      uint8_t* to = mask->Planes[0] + (size_t)row * mask->BytesPerRow;
      // The mask is copied bit by bit because x need not fall on a byte boundary.
      for (int32_t col = 0; col < width; col++) SetMaskBit(to, col, MaskBit(from, x + col));
    }
    if (alpha)
      std::memcpy(alpha->Planes[0] + (size_t)row * alpha->BytesPerRow,
                  b->alpha->Planes[0] + (size_t)(y + row) * b->alpha->BytesPerRow + x, (size_t)width);
  }
  ReplaceGraphics(b, bitmap.release(), mask.release(), alpha.release(), width, height);
  return 0;
}

// The rotated picture's size: twice the largest reach of the corners.
static int32_t RotatedExtent(double a, double b, double c, double d) {
  double m = std::fabs(a + b);
  m = std::fmax(m, std::fabs(a - b));
  m = std::fmax(m, std::fabs(c - d));
  m = std::fmax(m, std::fabs(-a - b));
  double half = std::ceil(m);
  // Beyond any bitmap's side: the allocation that follows refuses it.
  if (half > double(ZV_BITMAP_MAX_SIDE)) half = ZV_BITMAP_MAX_SIDE;
  return 2 * (int32_t)(half < 1 ? 1 : half);
}

// Graphics made by a rotation, freed unless handed on: the bitmap with a
// mask or an alpha channel, width x height.
struct RotatedGraphics {
  zvOwnedBitmap bitmap;
  zvOwnedMask mask;
  zvOwnedPlane alpha;
  int32_t width = 0, height = 0;
};

// Rotates the graphics (bitmap, mask, alpha of width x height) by the angle in
// radians at scale s into new ones.
static int32_t RotateGraphics(zvBitmap* bitmap, const zvPlane* mask, const zvPlane* alpha, int32_t width,
                              int32_t height, double angle, double s, int smooth, RotatedGraphics* out) {
  double halfW = (double)(width / 2), halfH = (double)(height / 2);
  double sc = s * std::cos(angle), ss = s * std::sin(angle);
  int32_t dw = RotatedExtent(sc * halfW, ss * halfH, ss * halfH, sc * halfW);
  int32_t dh = RotatedExtent(ss * halfW, sc * halfH, sc * halfH, ss * halfW);
  RotatedGraphics made;
  made.bitmap.reset(AllocScreenBitmap(dw, dh));
  if (made.bitmap && alpha != nullptr) made.alpha.reset(AllocChunkyPlane(dw, dh, 1));
  if (made.bitmap && alpha == nullptr) made.mask.reset(AllocMaskPlane(made.bitmap.get(), dw, dh, 1));
  if (!made.bitmap || (!made.alpha && !made.mask)) return ZV_ERR_OUT_OF_MEMORY;
  zvLockedPixels from(bitmap), to(made.bitmap.get());
  if (!from.lockHandle || !to.lockHandle) return ZV_ERR_LOCK_BITMAP;
  // The steps are the cosine and sine multiplied by 65536/s. For example, at scale 1 and 90
  // degrees, cosineStep is about 0 and sineStep is 65536.
  double k = 65536.0 / (s * s);
  zvRotateJob job{};
  SetPixelView(&job, &from, mask, alpha, 0, 0, &to, made.mask.get(), made.alpha.get());
  job.sourceWidth = width;
  job.sourceHeight = height;
  job.destWidth = dw;
  job.destHeight = dh;
  job.interpolate = smooth;
  job.format = from.format;
  job.bytesPerPixel = from.bytesPerPixel;
  job.cosineStep = (int32_t)(k * sc);
  job.sineStep = (int32_t)(k * ss);
  RotatePixels(&job);
  made.width = dw;
  made.height = dh;
  *out = std::move(made);
  return 0;
}

// The result is at least 1. Example: a scale of 0.001 on a side of 300 gives 0.3, which becomes 1.
static int32_t ScaledSide(double scale, int32_t side) {
  int32_t n = SaturateToInt32(scale * side);
  return n < 1 ? 1 : n;
}

VmCommandResult RotateBrush(VmThread* L) {
  CheckArgCount(L, 2, 5);
  int32_t id = CheckIntArg(L, 1);
  // The angle is cut to an integer and reduced modulo 360, so it keeps its sign. For example, -450
  // becomes -90.
  int32_t degrees = SaturateToInt32(CheckNumberArg(L, 2)) % 360;
  double scaleX = GetOptionalNumberArg(L, 3, 1), scaleY = GetOptionalNumberArg(L, 4, 1);
  int smooth = GetOptionalIntArg(L, 5, 0) != 0;
  // The negated comparison also catches NaN, which, like anything below 0.001, is raised to 0.001.
  if (!(scaleX >= 0.001)) scaleX = 0.001;
  if (!(scaleY >= 0.001)) scaleY = 0.001;
  zvBrush* b = nullptr;
  int32_t code = PrepareBrushChange(id, &b);
  if (code != 0) return code;
  int32_t sw = ScaledSide(scaleX, b->width), sh = ScaledSide(scaleY, b->height);
  // A multiple of 360 degrees only scales the brush.
  if (degrees == 0) return ScaleBrushTo(b, sw, sh, smooth);
  double s = scaleX;
  zvBitmap* bitmap = b->bitmap;
  zvPlane* mask = b->mask;
  zvPlane* alpha = b->alpha;
  int32_t width = b->width, height = b->height;
  // A picture scaled first is freed once it is rotated.
  zvOwnedBitmap scaledBitmap;
  zvOwnedMask scaledMask;
  zvOwnedPlane scaledAlpha;
  // For scales that differ by more than 0.001, the brush is scaled to sw x sh first and then
  // rotated at scale 1. Otherwise the rotation applies scaleX itself.
  if (std::fabs(scaleX - scaleY) > 0.001) {
    s = 1;
    if ((code = ScaleGraphics(b, sw, sh, smooth, &bitmap, &mask, &alpha)) != 0) return code;
    scaledBitmap.reset(bitmap);
    scaledMask.reset(mask);
    scaledAlpha.reset(alpha);
    width = sw;
    height = sh;
  }
  RotatedGraphics rotated;
  // The constant converts degrees to radians.
  code = RotateGraphics(bitmap, mask, alpha, width, height, degrees * 0.017453292519943295, s, smooth, &rotated);
  if (code != 0) return code;
  // The scaled intermediates, if any, are freed by their owners when the function returns, after
  // the rotated graphics have replaced the brush's own.
  ReplaceGraphics(b, rotated.bitmap.release(), rotated.mask.release(), rotated.alpha.release(), rotated.width,
                  rotated.height);
  return 0;
}
