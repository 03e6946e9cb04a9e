// A picture as its decoder gives it, and our readers' side of picture files
// (ILBM, the size peeks), before the loading rules (palette
// override, colour key, alpha plane) are applied: pens and a palette for
// pictures of up to 8 planes, ARGB words for deeper ones.
#pragma once

#include <cstdint>

#include "platform/files/chunk_file.h"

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

// Frees the pens and the words of a decoded picture.
void FreeDecodedPicture(zvDecodedPicture* picture);

// The ILBM and PBM reader, over bytes in memory.
int32_t DecodeIlbmPicture(const uint8_t* data, size_t size, int32_t what, zvDecodedPicture* picture);
// The same over a whole file, read into memory first.
int32_t DecodeIlbmFile(zvChunkFile* file, int32_t what, zvDecodedPicture* picture);

// The formats whose size the header tells before anything is decoded: the
// only ones handed to a decoder. (XCF is not among them: its decoder takes
// counts deeper in the file for allocations it does not check.)
enum zvPictureFormat : int32_t {
  ZV_FORMAT_UNKNOWN = 0,
  ZV_FORMAT_PNG, ZV_FORMAT_GIF, ZV_FORMAT_BMP, ZV_FORMAT_ICO, ZV_FORMAT_CUR, ZV_FORMAT_JPEG,
  ZV_FORMAT_TGA, ZV_FORMAT_PCX, ZV_FORMAT_TIFF, ZV_FORMAT_QOI, ZV_FORMAT_WEBP,
  ZV_FORMAT_PNM, ZV_FORMAT_XPM, ZV_FORMAT_XV,
  ZV_FORMAT_ILBM  // IFF ILBM and PBM: decoded by the ILBM reader whatever the file's name
};

// What a picture's header claims.
struct zvPictureHeader {
  int32_t format;        // zvPictureFormat
  int64_t width, height; // the largest the decoder can make of the header
  int64_t tableBytes;    // what the decoder allocates beside its pixels (colour tables)
};

// Reads the header of the picture in file with bounded reads: the format (TGA,
// which has no signature, only with tga) and the size it claims. False for a
// format not listed or a header cut short or malformed. Leaves the file at
// its start.
bool PeekPictureHeader(zvChunkFile* file, bool tga, zvPictureHeader* header);
// The text formats (PNM, XPM, XV), from the file's first bytes in head.
bool PeekTextPictureHeader(zvChunkFile* file, const uint8_t* head, zvPictureHeader* header);
// The most pixels one byte of a file of the format can stand for; 0 when
// there is no such bound.
int64_t MostPixelsPerByte(int32_t format);
