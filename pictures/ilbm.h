// IFF ILBM and PBM pictures from memory: the FORM's chunks (BMHD, CMAP, CAMG,
// BODY), ByteRun1 bodies, planar rows to pens or ARGB words, the display
// palette of extra-halfbrite pictures and the HAM code. The picture loader
// and the IFF ANIM reader share it; nothing here touches files.
//
// Every size is checked before anything is allocated and every read is
// bounded by the data: malformed input gives 1044, a picture beyond the
// bitmap limits 1000.
#pragma once

#include <cstddef>
#include <cstdint>

enum zvIlbmMasking : int32_t {
  ZV_MASK_NONE = 0,
  ZV_MASK_PLANE = 1,        // a mask plane follows the bit planes of every row
  ZV_MASK_TRANSPARENT = 2,  // transparentColor is the see-through pen
  ZV_MASK_LASSO = 3
};

enum : uint32_t {
  ZV_CAMG_EHB = 0x80,  // extra halfbrite: pens 32..63 are pens 0..31 at half brightness
  ZV_CAMG_HAM = 0x800  // hold and modify
};

// The BMHD chunk.
struct zvBitmapHeader {
  int32_t width, height;  // 1..ZV_BITMAP_MAX_SIDE once parsed
  int32_t x, y;
  int32_t nPlanes;        // 1..8, 24 or 32
  int32_t masking;        // zvIlbmMasking
  int32_t compression;    // 0 none, 1 ByteRun1
  int32_t transparentColor;
  int32_t xAspect, yAspect, pageWidth, pageHeight;
};

struct zvIlbmPicture {
  zvBitmapHeader header;
  int32_t isPbm;           // FORM PBM: one byte per pixel, rows of even length
  uint32_t camg;           // 0 when there is no CAMG chunk
  int32_t numColors;       // CMAP entries, at most 256
  uint32_t palette[256];   // 0xRRGGBB; entries past numColors are 0
  const uint8_t* body;     // the BODY's bytes inside the caller's data
  size_t bodySize;
};

// Reads the 20 bytes of a BMHD and checks them: 0, 1044 or 1000.
int32_t ParseBitmapHeader(const uint8_t* data, size_t size, zvBitmapHeader* header);
// Reads a CMAP's entries (at most 256) into palette; returns their number.
int32_t ParseColorMap(const uint8_t* data, size_t size, uint32_t* palette);

// Walks a whole FORM ILBM or FORM PBM: 0, 1044 or 1000. The picture points
// into data, which must outlive it.
int32_t ParseIlbm(const uint8_t* data, size_t size, zvIlbmPicture* picture);
// True when the data starts like a FORM ILBM or FORM PBM.
bool IsIlbmData(const uint8_t* data, size_t size);

// 8 for HAM pictures of 8 planes, 6 for other HAM pictures, otherwise 0.
int32_t IlbmHamCode(const zvIlbmPicture* picture);
// The palette the pens are shown through: the CMAP, and for an
// extra-halfbrite picture entries 32..63 made from 0..31 halved.
void IlbmDisplayPalette(const zvIlbmPicture* picture, uint32_t* palette);

// Bytes of one plane row: the width in whole 16-bit words.
inline int32_t IlbmRowBytes(int32_t width) { return ((width + 15) >> 4) * 2; }
// The unpacked body's bytes: for ILBM every row holds nPlanes plane rows and
// the mask row (masking 1); for PBM every row is the width rounded up to even.
size_t IlbmUnpackedSize(const zvIlbmPicture* picture);
// Unpacks the BODY (stored or ByteRun1) into out (IlbmUnpackedSize bytes):
// 0, or 1044 when the body ends before the picture is complete. Runs are one
// stream over the whole body, so a run may cross the end of a row.
int32_t UnpackIlbmBody(const zvIlbmPicture* picture, uint8_t* out);
// Decompresses ByteRun1 from src until outSize bytes of out are filled (a
// run that passes the end is cut there); returns the source bytes used, or
// -1 when the source ends first. A count byte of -128 is skipped.
int64_t UnpackByteRun1(const uint8_t* src, size_t srcSize, uint8_t* out, size_t outSize);

// Pens of the pixels in byte columns [col0, col1) of one row of planar data
// (up to 8 planes, planeStride bytes apart), written to pens[x] for every
// pixel x of those columns that lies below width.
void IlbmPlanarRowToPens(const uint8_t* row, size_t planeStride, int32_t planes, int32_t col0,
                         int32_t col1, int32_t width, uint8_t* pens);
// Turns an unpacked body (of up to 8 planes, or PBM) into pens, one byte per
// pixel in rows of pensPerRow bytes. With a mask buffer (1-bit rows of
// maskBytesPerRow, leftmost pixel in the top bit) the mask plane of masking 1
// is copied into it (all set for pictures without one).
void IlbmBodyToPens(const zvIlbmPicture* picture, const uint8_t* unpacked, uint8_t* pens,
                    int32_t pensPerRow, uint8_t* mask, int32_t maskBytesPerRow);
// Turns an unpacked body of 24 or 32 planes into ARGB words (bytes A, R, G,
// B; rows of width words): planes 0-7 red, 8-15 green, 16-23 blue, 24-31
// alpha; 24-plane pictures carry alpha 0. The mask as for IlbmBodyToPens.
void IlbmBodyToARGB(const zvIlbmPicture* picture, const uint8_t* unpacked, uint8_t* argb,
                    uint8_t* mask, int32_t maskBytesPerRow);
