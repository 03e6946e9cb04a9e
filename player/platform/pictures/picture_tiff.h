// What the TIFF readers share: the library's handle over a zvChunkFile, a
// record of the errors it reported, and the two readers of its pixels.
#pragma once

#include <tiffio.h>

#include <cstdint>

enum { ZV_TIFF_BAD = 1044, ZV_TIFF_NO_MEMORY = 1000 };

// How a picture's alpha channel is stored, read from its extra samples.
enum zvTiffAlpha { ZV_TIFF_NO_ALPHA = 0, ZV_TIFF_ASSOCIATED = 1, ZV_TIFF_UNASSOCIATED = 2 };

// The colour c (0..65535) stored multiplied by its alpha a (0..65535) as it
// was before: c / a in 16-bit steps, the reciprocal taken first and the
// product rounded, as the reference decoders do; 0 where a is 0.
uint32_t UnpremultiplySample(uint32_t c, uint32_t a);

// Whether the picture's samples are 32-bit floats.
bool IsFloatTiff(TIFF* tiff);
// Reads a picture of 32-bit float samples (grey or RGB, an alpha after them)
// into width x height ARGB words, top row first as the file's orientation
// says: 0 or 1044 (a layout not read, a strip or tile that cannot be
// decoded), 1000 (its buffers cannot be charged). Samples 0..1 are scaled
// to 0..255 (16-bit steps, then the top 8 bits; for the alpha those of the
// transparency); a colour stored with an associated alpha is divided by it.
// Pictures without alpha get alpha 0.
int32_t ReadFloatTiff(TIFF* tiff, uint32_t width, uint32_t height, int32_t alpha, uint8_t* argb);
