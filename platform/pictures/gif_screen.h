// What the GIF readers share (animations in gif_anim.cpp, stills in
// gif_still.cpp): giflib over a zvChunkFile, and drawing an image's rows on
// the logical screen.
#pragma once

#include <gif_lib.h>

#include <cstddef>
#include <cstdint>

#include "platform/files/chunk_file.h"

// No LZW code stands for more than 4096 pixels, and none takes less than 12
// bits once strings are that long: an image promising more pixels than this
// for each byte of its file is damaged.
inline constexpr uint64_t kMostGifPixelsPerByte = 2731;

// giflib reading the file from its current position (the header and the
// screen's colours are read here); NULL when it is no GIF.
GifFileType* OpenGifOnFile(zvChunkFile* file);

// The colours an image's pens stand for: its own map, else the screen's;
// NULL when it has neither.
inline const ColorMapObject* GifImageColours(const GifFileType* gif, const GifImageDesc& image) {
  return image.ColorMap != nullptr ? image.ColorMap : gif->SColorMap;
}

// Draws row y of an image (its pens in row) on a screen of width x height,
// clipped to it: put(x, y, pen) in screen coordinates for every pixel of the
// row that lies on the screen and is drawn. The transparent pen and pens
// past the image's colours are not drawn: what lies below stays.
template <typename Put>
void DrawGifRow(const GifImageDesc& image, int32_t y, const GifByteType* row, int colours, int transparent,
                int32_t width, int32_t height, Put put) {
  int32_t top = image.Top + y;
  if (top < 0 || top >= height) return;
  for (int32_t x = 0; x < image.Width && image.Left + x < width; x++) {
    int pen = row[x];
    if (pen != transparent && pen < colours) put(image.Left + x, top, pen);
  }
}
