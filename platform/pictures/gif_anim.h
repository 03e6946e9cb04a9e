// Animated GIFs for the animation datatype, read with giflib over a
// zvChunkFile: every frame composed on the logical screen as viewers show
// it (transparent pixels keep what lies below; each frame's disposal of
// leave, restore to background or restore to previous applied before the
// next one), delivered as ARGB words with alpha 0.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/files/chunk_file.h"

struct GifFileType;

struct zvGifAnim {
  GifFileType* gif;
  int32_t width, height;  // the logical screen
  int32_t frames;
  int32_t composed;       // the frame the canvas shows, or -1
  uint32_t background;    // 0xRRGGBB
  uint32_t* canvas;       // width x height 0xRRGGBB
  uint32_t* saved;        // the canvas before a frame that restores to previous
  uint64_t rasterBytes;   // what giflib's decoded images were charged for
};

// Reads the whole GIF from the file's current position: NULL when it is no
// GIF, is damaged, has no image, or its screen lies beyond the bitmap limits
// (*error 1063), or when its decoded images (rasterBytes, one byte a pixel)
// or its canvases do not fit the memory budget (*error 1000).
zvGifAnim* OpenGifAnim(zvChunkFile* file, uint64_t rasterBytes, int32_t* error);
void CloseGifAnim(zvGifAnim* anim);
// An animation held by a scope, closed on every way out of it unless
// release() hands it on first.
struct zvCloseGifAnim {
  void operator()(zvGifAnim* anim) const { CloseGifAnim(anim); }
};
using zvOwnedGifAnim = std::unique_ptr<zvGifAnim, zvCloseGifAnim>;
// Frame n (0 .. frames - 1) as a new ARGB array (FreeARGB), or NULL.
uint8_t* ReadGifAnimFrame(zvGifAnim* anim, int32_t n);
