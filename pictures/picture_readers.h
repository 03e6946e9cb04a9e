// Our own readers of PCX, PNM (P1-P6, and PAM: P7) and XPM, and the
// directory of Windows icons and cursors.
// Each reads the picture in an open file from its start, after its size peek
// has read the same header (as header) and the size was checked: the reader
// refuses a picture that is not the size its header claimed. Every read is
// bounded by the file, every allocation is charged to the memory budget as
// it is made. 0, 1044 (damaged or a kind we do not read) or 1000 (out of
// memory).
#pragma once

#include <cstdint>

#include "pictures/picture_decode.h"

int32_t DecodePcxPicture(zvChunkFile* file, const zvPictureHeader* header, int32_t what, zvDecodedPicture* out);
int32_t DecodePnmPicture(zvChunkFile* file, const zvPictureHeader* header, int32_t what, zvDecodedPicture* out);
int32_t DecodeXpmPicture(zvChunkFile* file, const zvPictureHeader* header, int32_t what, zvDecodedPicture* out);

// Width x height pens, charged; NULL when refused.
uint8_t* AllocPens(int32_t width, int32_t height);
// Finishes a paletted picture from its pens: the depth is that of the pens
// in use (and of the see-through pen), at most that of numColors. With
// ZV_DECODE_HEADER the pens are freed, else the picture keeps them.
void TakeDecodedPens(uint8_t* pens, int32_t what, zvDecodedPicture* out);
// The number of 8-bit steps a sample of 0..maxval stands for, rounded as
// netpbm rounds: (sample x 255 + maxval / 2) / maxval.
inline uint8_t ScaleSample(uint32_t sample, uint32_t maxval) {
  return (uint8_t)((sample * 255u + maxval / 2) / maxval);
}

// A PNM header: the kind (1..7 for P1..P7), the size, the largest sample
// (1 for bitmaps), the samples a pixel (1 or 3; a PAM's 1 to 4), whether
// the last of them is an alpha (a PAM's tuple types ending in "_ALPHA"),
// and the offset of the raster.
struct zvPnmHeader {
  int32_t kind;
  int64_t width, height;
  int32_t maxval;
  int32_t depth;
  int32_t alpha;
  int64_t rasterAt;
};
// Reads it from the file's start: numbers between white space and comments
// ('#' to the end of the line), the largest sample 1..65535, the one white
// space that ends a header; the file is left after it. A PAM ("P7" and a
// line feed) has lines of a keyword and its value up to "ENDHDR", blank
// lines and comments between them: WIDTH, HEIGHT, DEPTH and MAXVAL (each
// required, a later line replacing an earlier), and TUPLTYPE, which must be
// BLACKANDWHITE or GRAYSCALE at depth 1, their "_ALPHA" forms at depth 2,
// RGB at 3 or RGB_ALPHA at 4. False when malformed or of another kind.
bool ReadPnmHeader(zvChunkFile* file, zvPnmHeader* header);

// A PCX header (the file's first 128 bytes) of a layout we read: 1 bit a
// pixel in 1..4 planes, 2 or 4 bits in 1 plane (packed pens), or 8 bits in
// 1 (pens) or 3 planes (RGB).
struct zvPcxHeader {
  int32_t version, encoding;  // encoding 1: run-length rows
  int32_t bitsPerPixel, planes, bytesPerLine;
  int64_t width, height;      // from the signed corners; 0 or less for none
  uint8_t palette[48];        // 16 RGB entries
};
bool ReadPcxHeader(zvChunkFile* file, zvPcxHeader* header);

// The entry of an icon or cursor directory that is read: the one of the most
// colours (0 counts as 256), the first of equals; its bitmap header (40
// bytes, uncompressed, 1, 4, 8, 24 or 32 bits a pixel; the height counts the
// AND mask too), or a PNG file's header.
struct zvIconEntry {
  int64_t offset;  // of the bitmap header or the PNG file
  int64_t bytes;   // the entry's size in the directory
  int32_t png;     // 1: a PNG file
  int32_t bitCount, colours;
  int64_t width, height;
};
bool ReadIconEntry(zvChunkFile* file, zvIconEntry* entry);

// An XPM's values string: size, colours and characters a pixel (a hot spot
// and extensions may follow).
struct zvXpmHeader {
  int64_t width, height, colours, perPixel;
};
// Reads it from the file's start ("/* XPM */", then the first quoted string
// outside comments); the file is left after it. False when malformed.
bool ReadXpmHeader(zvChunkFile* file, zvXpmHeader* header);
