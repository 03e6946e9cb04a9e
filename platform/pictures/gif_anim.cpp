// Composing the frames of an animated GIF read by giflib.
#include "platform/pictures/gif_anim.h"

#include <cstdlib>
#include <cstring>

#include "base/error_codes.h"
#include "gfx/argb.h"
#include "gfx/bitmap.h"
#include "gfx/bytes.h"
#include "gfx/memory_charge.h"
#include "platform/pictures/gif_screen.h"

// Also runs on half-built animations while OpenGifAnim fails, because every member is either null
// or zero from calloc until it is set.
void CloseGifAnim(zvGifAnim* a) {
  if (a == nullptr) return;
  int error;
  if (a->gif != nullptr) DGifCloseFile(a->gif, &error);
  ReleaseMemory(a->rasterBytes);
  FreeCharged(a->canvas);
  FreeCharged(a->saved);
  std::free(a);
}

zvGifAnim* OpenGifAnim(zvChunkFile* file, uint64_t rasterBytes, int32_t* errorOut) {
  *errorOut = ZV_ERR_CANNOT_LOAD_ANIM;
  int error = 0;
  // giflib decodes every image at once, one byte a pixel: charged first.
  if (!ChargeMemory(rasterBytes)) {
    *errorOut = ZV_ERR_OUT_OF_MEMORY;
    return nullptr;
  }
  GifFileType* gif = OpenGifOnFile(file);
  zvOwnedGifAnim a(gif != nullptr ? (zvGifAnim*)std::calloc(1, sizeof(zvGifAnim)) : nullptr);
  if (a == nullptr) {
    // No animation exists to own the charge or the giflib file yet, so both are let go of here.
    if (gif != nullptr) DGifCloseFile(gif, &error);
    ReleaseMemory(rasterBytes);
    return nullptr;
  }
  // From here on closing the animation lets go of both.
  a->gif = gif;
  a->rasterBytes = rasterBytes;
  bool ok = DGifSlurp(gif) == GIF_OK && gif->ImageCount >= 1 && BitmapSizeAllowed(gif->SWidth, gif->SHeight);
  if (ok) {
    a->width = gif->SWidth;
    a->height = gif->SHeight;
    a->frames = gif->ImageCount;
    // A composed value of -1 makes the first ComposeTo fill the canvas with the background before
    // drawing.
    a->composed = -1;
    const ColorMapObject* map = gif->SColorMap;
    // Without a screen colour map, or with an index outside it, the background stays 0 from
    // calloc.
    if (map != nullptr && gif->SBackGroundColor >= 0 && gif->SBackGroundColor < map->ColorCount) {
      const GifColorType& c = map->Colors[gif->SBackGroundColor];
      a->background = (uint32_t)c.Red << 16 | (uint32_t)c.Green << 8 | c.Blue;
    }
    size_t pixels = (size_t)a->width * (size_t)a->height;
    a->canvas = (uint32_t*)AllocCharged(pixels * sizeof(uint32_t));
    a->saved = a->canvas != nullptr ? (uint32_t*)AllocCharged(pixels * sizeof(uint32_t)) : nullptr;
    ok = a->canvas != nullptr && a->saved != nullptr;
    if (!ok) *errorOut = ZV_ERR_OUT_OF_MEMORY;
  }
  if (!ok) return nullptr;
  return a.release();
}

static void FillRect(zvGifAnim* a, const GifImageDesc& d, uint32_t colour) {
  // Clips only at the screen's right and bottom edges.
  for (int32_t y = d.Top; y < d.Top + d.Height && y < a->height; y++)
    for (int32_t x = d.Left; x < d.Left + d.Width && x < a->width; x++)
      a->canvas[(size_t)y * a->width + x] = colour;
}

static GraphicsControlBlock Control(const zvGifAnim* a, int32_t i) {
  // The defaults apply to an image without its own graphics control block: no disposal and no
  // transparent pen.
  GraphicsControlBlock gcb = {DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
  DGifSavedExtensionToGCB(a->gif, i, &gcb);
  return gcb;
}

// Draws image i over the canvas, clipped to the screen; transparent pixels
// and pens outside the colour map leave the canvas as it is.
static void DrawImage(zvGifAnim* a, int32_t i) {
  const SavedImage& image = a->gif->SavedImages[i];
  const GifImageDesc& d = image.ImageDesc;
  const ColorMapObject* map = GifImageColours(a->gif, d);
  // An image with no colour map or no pixels is skipped and leaves the canvas unchanged.
  if (map == nullptr || image.RasterBits == nullptr) return;
  int transparent = Control(a, i).TransparentColor;
  for (int32_t y = 0; y < d.Height && d.Top + y < a->height; y++) {
    // Rows in the raster are Width bytes apart, so row y starts y * Width bytes in.
    DrawGifRow(d, y, image.RasterBits + (size_t)y * (size_t)d.Width, map->ColorCount, transparent, a->width,
               a->height, [&](int32_t x, int32_t top, int pen) {
                 const GifColorType& c = map->Colors[pen];
                 a->canvas[(size_t)top * (size_t)a->width + (size_t)x] =
                     (uint32_t)c.Red << 16 | (uint32_t)c.Green << 8 | c.Blue;
               });
  }
}

static void Reset(zvGifAnim* a) {
  for (size_t i = 0; i < (size_t)a->width * (size_t)a->height; i++) a->canvas[i] = a->background;
  a->composed = -1;
}

// Composes the canvas up to frame n, from the start when n lies behind it.
static void ComposeTo(zvGifAnim* a, int32_t n) {
  // Frames only compose forward. If frame 5 is shown and frame 3 is asked for, the canvas is reset
  // and frames 0 to 3 are drawn again. Asking for frame 5 again draws nothing.
  if (n < a->composed || a->composed < 0) Reset(a);
  size_t bytes = (size_t)a->width * (size_t)a->height * sizeof(uint32_t);
  while (a->composed < n) {
    int32_t prev = a->composed, next = prev + 1;
    if (prev >= 0) {
      // The previous frame's disposal, before the next frame is drawn.
      int mode = Control(a, prev).DisposalMode;
      if (mode == DISPOSE_BACKGROUND) FillRect(a, a->gif->SavedImages[prev].ImageDesc, a->background);
      else if (mode == DISPOSE_PREVIOUS) std::memcpy(a->canvas, a->saved, bytes);
    }
    if (Control(a, next).DisposalMode == DISPOSE_PREVIOUS) std::memcpy(a->saved, a->canvas, bytes);
    DrawImage(a, next);
    a->composed = next;
  }
}

uint8_t* ReadGifAnimFrame(zvGifAnim* a, int32_t n) {
  if (a == nullptr || n < 0 || n >= a->frames) return nullptr;
  // The array is allocated before composing, so a failed allocation leaves the canvas and composed
  // unchanged.
  uint8_t* argb = AllocARGB(a->width, a->height);
  if (argb == nullptr) return nullptr;
  ComposeTo(a, n);
  // Each 0xRRGGBB word is stored big-endian, so its top byte, the alpha, is 0.
  for (size_t i = 0; i < (size_t)a->width * (size_t)a->height; i++) StoreBE32(argb + 4 * i, a->canvas[i]);
  return argb;
}
