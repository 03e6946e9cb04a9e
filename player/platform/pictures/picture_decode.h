// A picture as its decoder gives it, before the loading rules (palette
// override, colour key, alpha plane) are applied: pens and a palette for
// pictures of up to 8 planes, ARGB words for deeper ones.
#pragma once

#include <cstdint>

#include "player/platform/files/chunk_file.h"

struct zvDecodedPicture {
  int32_t width, height;
  int32_t depth;             // 1..8 planes, or 24 / 32
  int32_t ham;               // 0, 6 or 8
  int32_t masking;           // 2: transparentColor is a see-through pen
  int32_t transparentColor;
  int32_t hasAlpha;          // 1 yes, 0 no, -1 the decoder cannot tell
  int32_t numColors;
  uint32_t palette[256];     // 0xRRGGBB, 0 past numColors
  uint8_t* pens;             // width x height bytes (depth <= 8), AllocCharged
  uint8_t* argb;             // width x height ARGB words (depth > 8), AllocARGB
};

enum zvDecodeWhat { ZV_DECODE_HEADER = 0, ZV_DECODE_PIXELS = 1 };

// Decodes the picture in an open file (read from its start): 0, 1044 (not a
// picture we can decode), 1000 (out of memory or beyond the bitmap limits).
// With ZV_DECODE_HEADER only the size, depth, palette and flags are filled
// where the format allows it without decoding the pixels.
int32_t DecodePicture(zvChunkFile* file, const char* name, int32_t what, zvDecodedPicture* picture);
void FreeDecodedPicture(zvDecodedPicture* picture);

// The back ends.
int32_t DecodeIlbmPicture(const uint8_t* data, size_t size, int32_t what, zvDecodedPicture* picture);
int32_t DecodeSdlPicture(zvChunkFile* file, const char* name, int32_t what, zvDecodedPicture* picture);
// The size the header of a PNG, GIF, BMP, JPEG or (with tga) TGA file
// claims; false for other formats or a header cut short. Leaves the file at
// its start.
bool PeekPictureSize(zvChunkFile* file, bool tga, int64_t* width, int64_t* height);
// True when SDL2_image knows the format of the file (read from its start).
bool IsSdlPictureFile(zvChunkFile* file, const char* name);
