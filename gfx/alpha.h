// Mask and alpha compositing: drawing a bitmap through its alpha channel,
// drawing a colour or texture through a coverage plane, combining alpha
// planes, writing alpha through masks, alpha to mask bits, scaling planes;
// and the two settings that say what drawing into a mask or an alpha
// channel writes.
#pragma once

#include <cstdint>

#include "gfx/bitmap.h"
#include "gfx/clip.h"

// What drawing into a mask target does: 0 (MASKVISIBLE) sets bits,
// 1 (MASKINVISIBLE) clears them.
extern int32_t MaskMode;
// What drawing into an alpha-channel target writes: 0..255, or -1
// (VANILLACOPY: the source's own alpha).
extern int32_t AlphaIntensity;

enum : int32_t {
  MASKVISIBLE = 0,
  MASKINVISIBLE = 1,
  VANILLACOPY = -1
};

struct zvAlphaBitMapJob {
  const uint8_t* sourcePixels;
  int32_t sourceX, sourceY;
  int32_t alphaX, alphaY;
  int32_t sourceRowPixels;
  uint8_t* destPixels;
  int32_t destX, destY;
  int32_t destRowPixels;
  int32_t width, height;
  const uint8_t* alpha;
  int32_t alphaBytesPerRow;
  int32_t format;
};

// Per pixel of alpha a: 0 leaves the destination, 255 copies the source word,
// else each channel d + ((s - d) * a >> 8) (32-bit: alpha byte 0).
void AlphaBitMapPixels32(const zvAlphaBitMapJob* job);
void AlphaBitMapPixels24(const zvAlphaBitMapJob* job);
void AlphaBitMapPixels16(const zvAlphaBitMapJob* job);

// Draws the source rectangle through its alpha plane (same coordinates as the
// source), clipped to source, alpha plane and destination. A NULL destination
// prints "ERROR! BLTALPHABITMAP() CALLED WITH DST=NULL!".
void BltAlphaBitMap(const zvBitmap* source, int32_t sx, int32_t sy, zvBitmap* destination, int32_t dx,
                    int32_t dy, int32_t width, int32_t height, const zvPlane* alpha);

struct zvAlphaChannelJob {
  int32_t sourceX, sourceY;
  uint8_t* destPixels;
  int32_t destX, destY;
  int32_t destRowPixels;
  int32_t width, height;
  const uint8_t* coverage;
  uint8_t* destAlpha;
  int32_t coverageBytesPerRow;
  int32_t destAlphaBytesPerRow;
  int32_t format;
  uint32_t colour;  // 0xRRGGBB (each member takes the channels it needs)
  int32_t mode;
  int32_t intensity;
  const uint16_t* coverage16;
  int32_t coverage16Stride;
  const uint8_t* texturePixels;
  int32_t textureRowPixels;
};

void AlphaChannelPixels32(const zvAlphaChannelJob* job);
void AlphaChannelPixels24(const zvAlphaChannelJob* job);
void AlphaChannelPixels16(const zvAlphaChannelJob* job);

// What BltAlphaChannel draws: the area of the coverage, in the colour or
// with a texture's pixel at the same source position; mode 0 solid, 1
// blend, 2 blend and merge into the destination alpha plane, 3 the 16-bit
// coverage array (coverage16Stride values a row) with alpha merge.
// intensity 0..255 scales what is merged into destAlpha.
struct zvAlphaChannelSpec {
  const zvPlane* coverage = nullptr;
  zvBitmap* destination = nullptr;
  zvBlitArea area = {};
  uint32_t colour = 0;
  int32_t mode = 0;
  zvPlane* destAlpha = nullptr;
  int32_t intensity = 255;
  const uint16_t* coverage16 = nullptr;
  int32_t coverage16Stride = 0;
  const zvBitmap* texture = nullptr;
};

// Draws a colour, or a texture's pixel, through a coverage plane. A NULL
// destination prints "ERROR! BLTALPHACHANNEL() CALLED WITH DST=NULL!".
void BltAlphaChannel(const zvAlphaChannelSpec& spec);

struct zvAlphaCombineJob {
  const uint8_t* source;
  int32_t sourceX, sourceY;
  uint8_t* dest;
  int32_t destX, destY;
  int32_t width, height;
  int32_t sourceBytesPerRow, destBytesPerRow;
  int32_t mode, value;
};

// d = s (0), s where s != 0 (1), 255 - s where s != 0 (2), 255 where s != 0
// (3), value * s / 255 where s != 0 (4), 255 - s where s and d != 0 (5),
// value where s != 0 (6); other modes act as 0.
void CombineAlphaPlanes(const zvAlphaCombineJob* job);
// The same for the area of two 8-bit planes.
struct zvAlphaCombineSpec {
  const zvPlane* source = nullptr;
  zvPlane* destination = nullptr;
  zvBlitArea area = {};
  int32_t mode = 0, value = 0;
};
void CombineAlpha(const zvAlphaCombineSpec& spec);

struct zvMaskFillJob {
  const uint8_t* mask;
  int32_t maskX, maskY;
  int32_t maskBytesPerRow;
  uint8_t* dest;
  int32_t destX, destY;
  int32_t destBytesPerRow;
  int32_t width, height;
  int32_t value;
};

// Where the mask bit is set, the destination byte becomes the value's low byte.
void FillPlaneThroughMask(const zvMaskFillJob* job);
void FillAlphaThroughMask(const zvPlane* mask, int32_t mx, int32_t my, zvPlane* destination, int32_t dx,
                          int32_t dy, int32_t width, int32_t height, int32_t value);
// Every byte of the rectangle becomes the value's low byte.
void FillPlaneRect(uint8_t* plane, int32_t x, int32_t y, int32_t width, int32_t height,
                   int32_t bytesPerRow, int32_t value);
void FillAlphaRect(zvPlane* plane, int32_t x, int32_t y, int32_t width, int32_t height, int32_t value);

struct zvAlphaMaskRect {
  int32_t sourceX, sourceY, destX, destY, width, height;
};
// Mask bits from alpha bytes: mode 0 sets the bit where alpha is 255 and
// clears it elsewhere, mode 1 the opposite, other modes clear.
void AlphaToMaskBits(const uint8_t* alpha, uint8_t* mask, int32_t alphaBytesPerRow,
                     int32_t maskBytesPerRow, int32_t mode, const zvAlphaMaskRect* rect);

// destination[i] = level * source[i] / 255 over width x height packed bytes
// (level limited to 0..255).
void ScaleAlphaPlane(const uint8_t* source, uint8_t* destination, int32_t level, int32_t width,
                     int32_t height);
