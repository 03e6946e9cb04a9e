// The decoders of picture files that lean on libraries (SDL2_image, libpng,
// libjpeg, libtiff, giflib), and the choice between them and our own readers
// (pictures/). Each reads the picture in an open file from its start.
#pragma once

#include <cstdint>

#include "pictures/picture_decode.h"

// Decodes the picture in an open file (read from its start): 0, 1044 (not a
// picture we can decode), 1000 (out of memory or beyond the bitmap limits).
// With ZV_DECODE_HEADER only the size, depth, palette and flags are filled
// where the format allows it without decoding the pixels.
int32_t DecodePicture(zvChunkFile* file, const char* name, int32_t what, zvDecodedPicture* picture);
// Every format but ILBM and PBM: our readers or the libraries' (picture_sdl.cpp).
int32_t DecodeSdlPicture(zvChunkFile* file, const char* name, int32_t what, zvDecodedPicture* picture);
// Windows icons and cursors (the entry ReadIconEntry picks; one that is a
// PNG file through libpng), after the size peek read the same header: refused
// when not the size the header claimed. 0, 1044 or 1000.
int32_t DecodeIconPicture(zvChunkFile* file, const zvPictureHeader* header, int32_t what, zvDecodedPicture* out);
// TIFF through libtiff, with the colours the file stores beside an
// unassociated alpha and those divided by an associated one; 32-bit float
// samples scaled to 8 bits: 0, 1044 (also for any error the library
// reports) or 1000.
int32_t DecodeTiffPicture(zvChunkFile* file, int64_t allocLimit, int32_t what, zvDecodedPicture* picture);
// JPEG through libjpeg, holding at most memoryLimit bytes: RGB without
// alpha (CMYK converted); 0, 1044 (also for data that ends early or is
// corrupt) or 1000.
int32_t DecodeJpegPicture(zvChunkFile* file, int64_t memoryLimit, int32_t what, zvDecodedPicture* picture);
// PNG through libpng, as SDL2_image read it (pens for palette and grey
// pictures): 0, 1044 (any error libpng reports) or 1000.
int32_t DecodePngPicture(zvChunkFile* file, int32_t what, zvDecodedPicture* picture);
// True when the file is in a format the loader reads (its header tells its
// size; read from its start).
bool IsSdlPictureFile(zvChunkFile* file, const char* name);
