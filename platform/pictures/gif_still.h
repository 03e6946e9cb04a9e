// Still GIFs through giflib: the file's first image drawn on its logical
// screen, as the first frame of an animation starts, but kept as pens.
#pragma once

#include <cstdint>

#include "platform/files/chunk_file.h"

struct SDL_Surface;

// Reads the GIF in file from its current position: a surface of the logical
// screen's size in 8-bit pens with the first image's colours (its own map,
// else the screen's; the other entries of the 256 white), its transparent
// colour the colour key. Pixels the image does not draw hold the
// transparent pen, or without one the screen's background pen. Only the
// rows that reach the screen are decoded; nothing after them is read.
// NULL with *error 1044 when the file is no GIF, has no colours, or is
// damaged up to those rows; 1000 when memory is short.
SDL_Surface* LoadGifStill(zvChunkFile* file, int32_t* error);
