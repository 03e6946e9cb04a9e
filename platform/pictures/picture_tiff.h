// What the TIFF readers share: the library's handle over a zvChunkFile, a
// record of the errors it reported, and the two readers of its pixels.
#pragma once

#include <tiffio.h>

#include <cstdint>

// How a picture's alpha channel is stored, read from its extra samples.
enum zvTiffAlpha { ZV_TIFF_NO_ALPHA = 0, ZV_TIFF_ASSOCIATED = 1, ZV_TIFF_UNASSOCIATED = 2 };

// The colour c (0..65535) stored multiplied by its alpha a (0..65535) as it
// was before: c / a in 16-bit steps, the reciprocal taken first and the
// product rounded, as the reference decoders do; 0 where a is 0.
uint32_t UnpremultiplySample(uint32_t c, uint32_t a);

// Whether the picture's samples are read here: 32-bit floats, or 16-bit
// grey or RGB integers with an associated alpha (alpha: a zvTiffAlpha).
bool ReadsOwnSamples(TIFF* tiff, int32_t alpha);
// Reads such a picture (grey or RGB, an alpha after them) into width x
// height ARGB words, top row first as the file's orientation says: 0 or 1044
// (a layout not read, a strip or tile that cannot be decoded), 1000 (its
// buffers cannot be charged). Float samples 0..1 are scaled to 16-bit steps;
// a colour stored with an associated alpha is divided by it; 8 bits are the
// top 8 (for the alpha those of the transparency). Pictures without alpha
// get alpha 0.
int32_t ReadTiffSamples(TIFF* tiff, uint32_t width, uint32_t height, int32_t alpha, uint8_t* argb);
