// Brush commands that change a brush's pixels in place: TintBrush,
// ReplaceColors, InvertBrush, BrushToGray, MixBrush, FloodFill.
#include <vector>

#include "base/error_codes.h"
#include "gfx/colour_ops.h"
#include "gfx/flood_fill.h"
#include "gfx/image_ops.h"
#include "gfx/pixel_format.h"
#include "gfx/position.h"
#include "libs/brush/brush_commands.h"
#include "player/runtime.h"

// Limits a level to 0..255: -4 gives 0, 300 gives 255, and 128 stays 128.
static int32_t Clamp255(int32_t level) { return level < 0 ? 0 : level > 255 ? 255 : level; }

VmCommandResult TintBrush(VmThread* L) {
  CheckArgCount(L, 3, 3);
  int32_t id = CheckIntArg(L, 1);
  uint32_t colour = (uint32_t)CheckIntArg(L, 2);
  // The tint level is clamped here, so any number the script gives reaches TintImage as 0..255.
  int32_t level = Clamp255(CheckNumberOrPercentArg(L, 3, 255, 0));
  zvBrush* b = nullptr;
  // PrepareBrushChange refuses the active brush and an unknown number, and detaches the brush's
  // picture layers before the pixels change.
  int32_t code = PrepareBrushChange(id, &b);
  if (code != 0) return code;
  TintImage(b->bitmap, 0, 0, b->width, b->height, colour, level);
  return 0;
}

// Counts the pairs of the table at index 2 and reads them. 0, or 1055 for
// an old colour without its new one.
static int32_t ReadColourPairs(VmThread* L, std::vector<int32_t>* pairs) {
  // Slots are read in pairs from index 0: for {a, b, c, d} the pairs are (a, b) and (c, d), and
  // the nil at index 4 ends the loop.
  for (int i = 0;; i += 2) {
    VmRawGetInt(L, 2, i);
    if (VmType(L, -1) == VM_TNIL) {
      VmPop(L, 1);
      return 0;
    }
    double old = CheckNumberField(L, -1, "colortable");
    VmPop(L, 1);
    int32_t oldColour = SaturateToInt32(old);
    // An old colour of -1 ends the list like a nil does, matching the -1 that ReplaceColors
    // appends as the end of the list.
    if (oldColour == -1) return 0;
    VmRawGetInt(L, 2, i + 1);
    if (VmType(L, -1) == VM_TNIL) {
      VmPop(L, 1);
      return ZV_ERR_WRONG_USAGE;
    }
    double replacement = CheckNumberField(L, -1, "colortable");
    VmPop(L, 1);
    pairs->push_back(oldColour);
    pairs->push_back(NumberToIntArg(replacement));
  }
}

VmCommandResult ReplaceColors(VmThread* L) {
  CheckArgCount(L, 2, 2);
  int32_t id = CheckIntArg(L, 1);
  CheckTableArg(L, 2);
  std::vector<int32_t> table;
  int32_t code = ReadColourPairs(L, &table);
  // Reading errors are returned before the brush is touched, and an empty list returns 0 with the
  // brush and its layers left as they were.
  if (code != 0 || table.empty()) return code;
  zvBrush* b = nullptr;
  if ((code = PrepareBrushChange(id, &b)) != 0) return code;
  zvLockedPixels k(b->bitmap);
  if (!k.lockHandle) return ZV_ERR_LOCK_BITMAP;
  // Colours become pixel values in the locked bitmap's format, which is known only after the lock,
  // so the routines compare raw pixels.
  for (int32_t& colour : table) colour = (int32_t)ColorToPixel((uint32_t)colour, k.format);
  // The routines receive no count, so the list is closed with -1.
  table.push_back(-1);
  // Any other pixel size leaves the brush unchanged and still returns 0.
  switch (k.bytesPerPixel) {
    case 4: ReplacePixelColors32(b->width, b->height, table.data(), k.base, k.rowPixels); break;
    case 3: ReplacePixelColors24(b->width, b->height, table.data(), k.base, k.rowPixels); break;
    case 2: ReplacePixelColors16(b->width, b->height, table.data(), k.base, k.rowPixels); break;
    default: break;
  }
  return 0;
}

typedef void (*PixelRoutine)(uint8_t* pixels, int32_t width, int32_t height, int32_t format, int32_t rowPixels);

// The one-argument commands share this: it prepares and locks the brush, then runs the routine
// that fits the bitmap's pixel size.
static VmCommandResult RunPixelRoutine(VmThread* L, PixelRoutine r32, PixelRoutine r24, PixelRoutine r16) {
  CheckArgCount(L, 1, 1);
  zvBrush* b = nullptr;
  int32_t code = PrepareBrushChange(CheckIntArg(L, 1), &b);
  if (code != 0) return code;
  zvLockedPixels k(b->bitmap);
  if (!k.lockHandle) return ZV_ERR_LOCK_BITMAP;
  // Only 4 and 3 bytes are tested, so every other size gets the 16-bit routine.
  PixelRoutine r = k.bytesPerPixel == 4 ? r32 : k.bytesPerPixel == 3 ? r24 : r16;
  r(k.base, b->width, b->height, k.format, k.rowPixels);
  return 0;
}

VmCommandResult InvertBrush(VmThread* L) {
  return RunPixelRoutine(L, InvertPixels32, InvertPixels24, InvertPixels16);
}

VmCommandResult BrushToGray(VmThread* L) { return RunPixelRoutine(L, GrayPixels32, GrayPixels24, GrayPixels16); }

VmCommandResult MixBrush(VmThread* L) {
  CheckArgCount(L, 3, 3);
  int32_t id = CheckIntArg(L, 1), otherId = CheckIntArg(L, 2);
  int32_t level = Clamp255(CheckNumberOrPercentArg(L, 3, 255, 0));
  zvBrush* b = nullptr;
  int32_t code = PrepareBrushChange(id, &b);
  if (code != 0) return code;
  // The second brush is only read, so it is looked up without the active test or the layer detach
  // that the changed brush gets.
  const zvBrush* o = FindBrush(otherId);
  if (o == nullptr) return ZV_ERR_NO_BRUSH;
  // Only the overlap is mixed: a 320x200 brush with a 100x300 source mixes 100x200.
  int32_t w = b->width < o->width ? b->width : o->width, h = b->height < o->height ? b->height : o->height;
  // The alpha plane's size is given as the source's full size, not the clipped w and h.
  return MixImage({.destination = b->bitmap, .source = o->bitmap, .sourceMask = o->mask, .width = w, .height = h,
                   .level = level, .sourceAlpha = o->alpha, .alphaWidth = o->width, .alphaHeight = o->height});
}

VmCommandResult FloodFill(VmThread* L) {
  CheckArgCount(L, 3, 5);
  int32_t id = CheckIntArg(L, 1), x = CheckIntArg(L, 2), y = CheckIntArg(L, 3);
  uint32_t border = (uint32_t)GetOptionalIntArg(L, 4, 0), fill = (uint32_t)GetOptionalIntArg(L, 5, 0);
  zvBrush* b = nullptr;
  int32_t code = PrepareBrushChange(id, &b);
  if (code != 0) return code;
  // Coordinates are resolved against the brush's size before the range test, so CheckInside sees
  // the final position.
  x = ResolveX(x, 1, b->width);
  y = ResolveY(y, 1, b->height);
  // With a width of 100, x = 99 passes, x = 100 gives the range error, and x = -1 gives the
  // negative-coordinates error.
  if ((code = CheckInside(x, b->width)) != 0 || (code = CheckInside(y, b->height)) != 0) return code;
  zvLockedPixels k(b->bitmap);
  if (!k.lockHandle) return ZV_ERR_LOCK_BITMAP;
  // Border and fill, both 0 when left out, are converted to the bitmap's pixel format, like the
  // colours in ReplaceColors.
  zvFloodFillJob job{k.base, b->width, b->height, k.rowPixels, ColorToPixel(border, k.format),
                     ColorToPixel(fill, k.format), 0, 0};
  // Other pixel sizes fill nothing and still return 0.
  switch (k.bytesPerPixel) {
    case 4: FloodFillPixels32(&job, x, y); break;
    case 3: FloodFillPixels24(&job, x, y); break;
    case 2: FloodFillPixels16(&job, x, y); break;
    default: break;
  }
  return 0;
}
