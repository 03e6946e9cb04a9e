// Changing a sprite's frames in place: ScaleSprite and FlipSprite. Neither
// touches a sprite on screen, nor frames that more than one sprite shows.
#include <algorithm>
#include <cstdlib>

#include "base/error_codes.h"
#include "base/owned_memory.h"
#include "gfx/geometry.h"
#include "gfx/image_ops.h"
#include "gfx/plane.h"
#include "gfx/position.h"
#include "libs/shared/scale_args.h"
#include "libs/sprite/sprite_commands.h"
#include "player/runtime.h"

// 1226 on screen, 1218 missing, 1227 when its frames are shared; else 0.
static int32_t PrepareSpriteChange(int32_t id, zvSprite** sprite) {
  // The checks run in order, so a sprite on screen gives 1226 before any other test is made.
  if (SpriteOnScreen(id)) return ZV_ERR_SPRITE_ON_SCREEN;
  zvSprite* s = FindSprite(id);
  if (s == nullptr) return ZV_ERR_NO_SPRITE;
  // Both a sprite that shares frames and a root that others share are refused.
  if (s->linkedSource != nullptr || SpriteIsShared(s)) return ZV_ERR_SPRITE_LINKED;
  *sprite = s;
  return 0;
}

static void FreeFrameSet(int32_t count, zvBitmap** bitmaps, zvPlane** masks, zvPlane** alphas) {
  for (int32_t f = 0; f < count; f++) {
    // Each array may be null after a failed calloc, so it is checked before its entries are read.
    if (bitmaps != nullptr) DisposeBitmap(bitmaps[f]);
    if (masks != nullptr) FreeMaskPlane(masks[f]);
    if (alphas != nullptr) FreePlane(alphas[f]);
  }
  std::free(bitmaps);
  std::free(masks);
  std::free(alphas);
}

// Every frame is scaled into new arrays; only when all succeed do they
// replace the old frames, so a failure leaves the sprite as it was.
static int32_t ScaleFrames(zvSprite* s, int32_t width, int32_t height, int smooth) {
  size_t n = (size_t)s->frameCount;
  // The arrays are zeroed, so slots left unfilled stay null for FreeFrameSet and for frames
  // without a bitmap.
  zvBitmap** bitmaps = (zvBitmap**)std::calloc(n, sizeof(zvBitmap*));
  zvPlane** masks = (zvPlane**)std::calloc(n, sizeof(zvPlane*));
  zvPlane** alphas = (zvPlane**)std::calloc(n, sizeof(zvPlane*));
  // If any array is missing, the loop never runs and all three are freed below.
  int32_t code = bitmaps != nullptr && masks != nullptr && alphas != nullptr ? 0 : ZV_ERR_OUT_OF_MEMORY;
  for (int32_t f = 0; code == 0 && f < s->frameCount; f++) {
    // A frame without a bitmap stays null in the new arrays.
    if (s->frameBitmaps[f] == nullptr) continue;
    const zvPlane* alpha = s->frameAlphas[f];
    code = ScaleImage({.source = s->frameBitmaps[f], .sourceMask = s->frameMasks[f], .sourceAlpha = alpha,
                       .sourceWidth = s->width, .sourceHeight = s->height, .destWidth = width,
                       .destHeight = height,
                       .sourceAlphaBytesPerRow = alpha != nullptr ? alpha->BytesPerRow : s->width,
                       .smooth = smooth, .outBitmap = &bitmaps[f], .outMask = &masks[f], .outAlpha = &alphas[f]});
  }
  if (code != 0) {
    FreeFrameSet(s->frameCount, bitmaps, masks, alphas);
    return code;
  }
  // Only after every frame succeeds are the old frames freed and the new arrays and size put in
  // their place.
  FreeFrameSet(s->frameCount, s->frameBitmaps, s->frameMasks, s->frameAlphas);
  s->frameBitmaps = bitmaps;
  s->frameMasks = masks;
  s->frameAlphas = alphas;
  s->width = width;
  s->height = height;
  return 0;
}

VmCommandResult ScaleSprite(VmThread* L) {
  CheckArgCount(L, 3, 4);
  zvSprite* s = nullptr;
  int32_t code = PrepareSpriteChange(CheckIntArg(L, 1), &s);
  if (code != 0) return code;
  int32_t width, height;
  int smooth;
  if ((code = ReadScaleArgs(L, s->width, s->height, &width, &height, &smooth)) != 0) return code;
  // When the size is unchanged, nothing is rebuilt and 0 is returned.
  if (width == s->width && height == s->height) return 0;
  return ScaleFrames(s, width, height, smooth);
}

VmCommandResult FlipSprite(VmThread* L) {
  CheckArgCount(L, 2, 2);
  int32_t id = CheckIntArg(L, 1);
  // Any nonzero number counts as 1 for mirror.
  int32_t mirror = CheckNumberArg(L, 2) != 0;
  zvSprite* s = nullptr;
  int32_t code = PrepareSpriteChange(id, &s);
  if (code != 0) return code;
  // One row buffer for the widest mask of all frames.
  int32_t rowBytes = 0;
  for (int32_t f = 0; f < s->frameCount; f++) {
    if (s->frameMasks[f] != nullptr) rowBytes = std::max(rowBytes, s->frameMasks[f]->BytesPerRow);
  }
  zvOwnedMemory<uint8_t> row;
  // The row buffer is allocated only when mirroring and at least one frame has a mask.
  if (mirror && rowBytes > 0 && !(row = AllocOwned<uint8_t>((size_t)rowBytes))) return ZV_ERR_OUT_OF_MEMORY;
  for (int32_t f = 0; f < s->frameCount; f++) {
    zvBitmap* bitmap = s->frameBitmaps[f];
    if (bitmap == nullptr) continue;
    zvLockedPixels lock(bitmap);
    // A failed lock stops at that frame, and the frames before it are already flipped.
    if (!lock.lockHandle) return ZV_ERR_LOCK_BITMAP;
    FlipLockedPicture(&lock, s->width, s->height, s->frameMasks[f], s->frameAlphas[f], mirror, row.get());
  }
  return 0;
}
