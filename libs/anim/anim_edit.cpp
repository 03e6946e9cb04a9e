// Anims made from other objects and changed in place: CreateAnim, CopyAnim,
// ScaleAnim, FreeAnim, and frames turned into brushes (GetAnimFrame).
#include <cstdlib>

#include "base/error_codes.h"
#include "gfx/image_ops.h"
#include "gfx/plane.h"
#include "gfx/position.h"
#include "gfx/raster.h"
#include "libs/anim/anim_commands.h"
#include "libs/brush/brush_commands.h"
#include "libs/shared/scale_args.h"
#include "objects/draw_target.h"
#include "objects/layer_store.h"

// Cuts the frames out of a brush laid out as a grid. Frames run left to right from x, y, perRow to
// a row, and the grid must lie inside the brush. Each frame gets its own bitmap, plus a mask only
// when the brush has one.
VmCommandResult CreateAnim(VmThread* L) {
  CheckArgCount(L, 5, 8);
  int32_t id = CheckIntArg(L, 1), brushId = CheckIntArg(L, 2);
  int32_t width = CheckIntArg(L, 3), height = CheckIntArg(L, 4), frames = CheckIntArg(L, 5);
  int32_t perRow = GetOptionalIntArg(L, 6, 0), x = GetOptionalIntArg(L, 7, 0), y = GetOptionalIntArg(L, 8, 0);
  const zvBrush* b = FindBrush(brushId);
  if (b == nullptr) return ZV_ERR_NO_BRUSH;
  if (frames < 1 || width < 1 || height < 1) return ZV_ERR_WRONG_USAGE;
  // Zero or a negative count puts every frame in a single row.
  if (perRow < 1) perRow = frames;
  if (x < 0 || y < 0) return ZV_ERR_NEGATIVE_COORDINATES;
  // Rows of the grid, rounded up: 5 frames at 2 a row need (5 + 1) / 2 = 3 rows.
  int64_t rows = ((int64_t)frames + perRow - 1) / perRow;
  // The products are taken in 64 bits so that a large width times perRow cannot wrap past the
  // brush size.
  if ((int64_t)x + (int64_t)width * perRow > b->width || (int64_t)y + (int64_t)height * rows > b->height)
    return ZV_ERR_BRUSH_SIZE_MISMATCH;
  if (b->bitmap == nullptr) return ZV_ERR_WRONG_USAGE;
  // The number is cleared before any frame is built, so a failure further on leaves no anim under
  // id.
  ClearAnimNumber(id);
  zvAnim* a = NewAnim(id, frames, 0);
  if (a == nullptr) return ZV_ERR_OUT_OF_MEMORY;
  a->width = width;
  a->height = height;
  a->keyColor = b->keyColor;
  for (int32_t k = 0; k < frames; k++) {
    // Frame k sits at column k % perRow and row k / perRow. With perRow 2, frame 3 is at x +
    // width, y + height.
    int32_t fx = x + width * (k % perRow), fy = y + height * (k / perRow);
    a->bitmaps[k] = AllocScreenBitmap(width, height);
    if (a->bitmaps[k] == nullptr) {
      // The half-built anim is not linked yet, so destroying it releases every frame made so far.
      DestroyAnim(a);
      return ZV_ERR_OUT_OF_MEMORY;
    }
    BlitBitmap(b->bitmap, fx, fy, a->bitmaps[k], 0, 0, width, height);
    if (b->mask == nullptr) continue;
    a->masks[k] = AllocMaskPlane(a->bitmaps[k], width, height, 1);
    if (a->masks[k] == nullptr) {
      DestroyAnim(a);
      return ZV_ERR_OUT_OF_MEMORY;
    }
    BlitTemplatePen(b->mask, fx, fy, a->masks[k], 0, 0, width, height, 1);
  }
  // The anim is linked only once all its frames exist.
  LinkAnim(a);
  return 0;
}

// A copy onto its own number is refused, because id is cleared before the source's frames are
// read.
VmCommandResult CopyAnim(VmThread* L) {
  CheckArgCount(L, 2, 2);
  int32_t source = CheckIntArg(L, 1), id = CheckIntArg(L, 2);
  if (source == id) return ZV_ERR_WRONG_USAGE;
  zvAnim* s = FindAnim(source);
  if (s == nullptr) return ZV_ERR_NO_ANIM;
  // An anim read from disk keeps a file handle rather than frames in memory, so there is nothing
  // to copy.
  if (s->fromDisk) return ZV_ERR_WRONG_USAGE;
  ClearAnimNumber(id);
  zvAnim* a = NewAnim(id, s->frameCount, 0);
  if (a == nullptr) return ZV_ERR_OUT_OF_MEMORY;
  a->width = s->width;
  a->height = s->height;
  a->keyColor = s->keyColor;
  for (int32_t i = 0; i < s->frameCount; i++) {
    int32_t code = CopyAnimFrame(s, i, &a->bitmaps[i], &a->masks[i]);
    if (code != 0) {
      // A failed copy leaves no anim of the new number.
      DestroyAnim(a);
      return code;
    }
  }
  LinkAnim(a);
  return 0;
}

// Releases the first count bitmaps and masks of two arrays. It serves both the anim's old frames
// and the new frames of a failed scale.
static void FreeFrames(int32_t count, zvBitmap** bitmaps, zvPlane** masks) {
  for (int32_t i = 0; i < count; i++) {
    DisposeBitmap(bitmaps[i]);
    FreeMaskPlane(masks[i]);
  }
}

// Every frame is scaled into new bitmaps first; they replace the old ones
// only when all succeeded, so that a failure leaves the anim as it was.
static int32_t ScaleAnimFrames(zvAnim* a, int32_t width, int32_t height, int smooth) {
  size_t n = (size_t)a->frameCount;
  // The arrays are zero-filled, so frames that are skipped or never reached stay null.
  zvBitmap** bitmaps = (zvBitmap**)std::calloc(n, sizeof(zvBitmap*));
  zvPlane** masks = (zvPlane**)std::calloc(n, sizeof(zvPlane*));
  // When either array is missing, code is already set and no frame is scaled.
  int32_t code = bitmaps != nullptr && masks != nullptr ? 0 : ZV_ERR_OUT_OF_MEMORY;
  for (int32_t i = 0; code == 0 && i < a->frameCount; i++) {
    if (a->bitmaps[i] == nullptr) continue;
    code = ScaleImage({.source = a->bitmaps[i], .sourceMask = a->masks[i], .sourceWidth = a->width,
                       .sourceHeight = a->height, .destWidth = width, .destHeight = height, .smooth = smooth,
                       .outBitmap = &bitmaps[i], .outMask = a->masks[i] != nullptr ? &masks[i] : nullptr});
  }
  if (code == 0) {
    // The old frames are released, and the scaled ones take their slots.
    FreeFrames(a->frameCount, a->bitmaps, a->masks);
    for (int32_t i = 0; i < a->frameCount; i++) {
      a->bitmaps[i] = bitmaps[i];
      a->masks[i] = masks[i];
    }
  } else if (bitmaps != nullptr && masks != nullptr) {
    FreeFrames(a->frameCount, bitmaps, masks);
  }
  std::free(bitmaps);
  std::free(masks);
  return code;
}

// Detaches any layers linked to the anim, then reads the new size in terms of the current one. An
// unchanged size returns without touching the smooth flag. An anim read from disk has no frames in
// memory, so for it only the size and the flag change.
VmCommandResult ScaleAnim(VmThread* L) {
  CheckArgCount(L, 3, 4);
  zvAnim* a = FindAnim(CheckIntArg(L, 1));
  if (a == nullptr) return ZV_ERR_NO_ANIM;
  int32_t code = DetachLinkedLayers(OBJ_ANIM, a->id);
  if (code != 0) return code;
  int32_t width, height;
  int smooth;
  if ((code = ReadScaleArgs(L, a->width, a->height, &width, &height, &smooth)) != 0) return code;
  if (width < 1 || height < 1) return ZV_ERR_WRONG_USAGE;
  if (width == a->width && height == a->height) return 0;
  if (!a->fromDisk && (code = ScaleAnimFrames(a, width, height, smooth)) != 0) return code;
  a->smooth = smooth;
  a->width = width;
  a->height = height;
  return 0;
}

// The anim is destroyed only if its linked layers could be detached; otherwise it stays as it was.
VmCommandResult FreeAnim(VmThread* L) {
  CheckArgCount(L, 1, 1);
  int32_t id = CheckIntArg(L, 1);
  zvAnim* a = FindAnim(id);
  if (a == nullptr) return ZV_ERR_NO_ANIM;
  int32_t code = DetachLinkedLayers(OBJ_ANIM, id);
  if (code != 0) return code;
  DestroyAnim(a);
  return 0;
}

// Arguments are the brush number, a frame counted from 1, and the anim number. The brush takes the
// anim's size and key colour.
VmCommandResult GetAnimFrame(VmThread* L) {
  CheckArgCount(L, 3, 3);
  int32_t id = CheckIntArg(L, 1), frame = CheckIntArg(L, 2), animId = CheckIntArg(L, 3);
  zvAnim* a = FindAnim(animId);
  if (a == nullptr) return ZV_ERR_NO_ANIM;
  if (frame < 1 || frame > a->frameCount) return ZV_ERR_FRAME_RANGE;
  int32_t code = ClearBrushNumber(id);
  if (code != 0) return code;
  zvBitmap* bitmap = nullptr;
  zvPlane* mask = nullptr;
  // Frames are stored from 0, hence frame - 1.
  if ((code = CopyAnimFrame(a, frame - 1, &bitmap, &mask)) != 0) return code;
  return AddBrushRecord(id, a->width, a->height, nullptr, bitmap, a->keyColor, mask, nullptr);
}
