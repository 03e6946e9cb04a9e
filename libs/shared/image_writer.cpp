// SaveImageFile: the BMP writer and the hand-over to the PNG writer.
#include "libs/shared/image_writer.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "base/error_codes.h"
#include "gfx/argb.h"
#include "gfx/plane.h"
#include "platform/files/chunk_file.h"
#include "platform/files/replace_file.h"
#include "platform/pictures/png_save.h"
#include "player/runtime.h"

// The header is the 14-byte file header followed by the 40-byte info header.
enum { BMP_HEADER_SIZE = 54 };

static void PutLE32(uint8_t* p, uint32_t v) {
  p[0] = (uint8_t)v;
  p[1] = (uint8_t)(v >> 8);
  p[2] = (uint8_t)(v >> 16);
  p[3] = (uint8_t)(v >> 24);
}

static void MakeBMPHeader(uint8_t* h, int32_t width, int32_t height, uint32_t rowBytes) {
  std::memset(h, 0, BMP_HEADER_SIZE);
  h[0] = 'B';
  h[1] = 'M';
  // The file size is height times padded row plus header. For example, width 3 gives rowBytes 12
  // (9 padded to 12), and height 2 gives 2 * 12 + 54 = 78.
  PutLE32(h + 2, (uint32_t)height * rowBytes + BMP_HEADER_SIZE);
  // This is the offset of the pixel data, right after the header.
  PutLE32(h + 10, BMP_HEADER_SIZE);
  PutLE32(h + 14, 40);
  PutLE32(h + 18, (uint32_t)width);
  // A positive height means bottom-up rows, which is the order WriteBMP writes them in.
  PutLE32(h + 22, (uint32_t)height);
  // The image has one plane at 24 bits per pixel, and compression and the remaining fields stay 0
  // from the memset.
  h[26] = 1;
  h[28] = 24;
}

// Writes the whole file into the open replacement file; false on any failed write.
static bool WriteBMP(zvChunkFile* file, const uint8_t* argb, int32_t width, int32_t height, uint8_t* row,
                     uint32_t rowBytes) {
  uint8_t header[BMP_HEADER_SIZE];
  MakeBMPHeader(header, width, height, rowBytes);
  if (WriteChunkFileBuffered(file, header, BMP_HEADER_SIZE) != BMP_HEADER_SIZE) return false;
  // The row is zeroed once, so the padding bytes past width * 3 stay 0 in every row written.
  std::memset(row, 0, rowBytes);
  // The last source row is written first to match the bottom-up layout.
  for (int32_t y = height - 1; y >= 0; y--) {
    const uint8_t* p = argb + (size_t)y * (size_t)width * 4;
    for (int32_t x = 0; x < width; x++, p += 4) {
      // The source bytes are A, R, G, B and BMP wants B, G, R, so alpha is dropped.
      row[3 * x] = p[3];
      row[3 * x + 1] = p[2];
      row[3 * x + 2] = p[1];
    }
    if (WriteChunkFileBuffered(file, row, (int32_t)rowBytes) != (int32_t)rowBytes) return false;
  }
  return true;
}

int32_t SaveBMPFile(const char* name, const uint8_t* argb, int32_t width, int32_t height) {
  SetErrorArgText(name);
  // The name is set as the error text first, so each error below refers to this file.
  if (argb == nullptr || !BitmapSizeAllowed(width, height)) return ZV_ERR_CANNOT_WRITE_FILE;
  uint32_t rowBytes = (uint32_t)BMPRowBytes(width);
  zvReplacement file;
  // The data goes into a replacement file that is committed over the target only after every write
  // succeeds, and every failure path discards it.
  if (!CreateReplacementFile(name, &file)) return ZV_ERR_CANNOT_WRITE_FILE;
  uint8_t* row = (uint8_t*)std::malloc(rowBytes);
  if (row == nullptr) {
    DiscardReplacementFile(&file);
    return ZV_ERR_OUT_OF_MEMORY;
  }
  bool ok = WriteBMP(file.file, argb, width, height, row, rowBytes);
  std::free(row);
  if (!ok) {
    DiscardReplacementFile(&file);
    return ZV_ERR_CANNOT_WRITE_FILE;
  }
  return CommitReplacementFile(&file) ? 0 : ZV_ERR_CANNOT_WRITE_FILE;
}

int32_t SaveImageFile(int32_t format, const zvBitmap* bitmap, int32_t width, int32_t height, const char* name,
                      const zvPlane* mask, uint32_t transparentColour, const zvPlane* alpha) {
  // Only 0 (BMP) and 1 (PNG) are accepted.
  if (format != 0 && format != 1) return ZV_ERR_WRONG_USAGE;
  uint8_t* argb = ReadBitmapARGB(bitmap, width, height);
  if (argb == nullptr) return ZV_ERR_OUT_OF_MEMORY;
  for (int32_t y = 0; y < height; y++) {
    // A mask or alpha plane smaller than the bitmap affects only the rows and columns it covers.
    const uint8_t* m = mask != nullptr && y < mask->Height ? mask->Planes[0] + (size_t)y * mask->BytesPerRow : nullptr;
    const uint8_t* a = alpha != nullptr && y < alpha->Height ? alpha->Planes[0] + (size_t)y * alpha->BytesPerRow : nullptr;
    for (int32_t x = 0; x < width; x++) {
      size_t i = (size_t)y * (size_t)width + (size_t)x;
      // A clear mask bit replaces the whole ARGB word with the transparent colour.
      if (m != nullptr && x < mask->Width && !MaskBit(m, x)) SetARGBWord(argb, i, transparentColour);
      if (a != nullptr && x < alpha->Width) {
        // Alpha 0 gives the transparent colour's RGB with alpha 0. Otherwise the pixel keeps its
        // RGB and takes the plane's byte as alpha, so 0x80 gives 0x80RRGGBB. This runs after the
        // mask, so a masked pixel keeps the transparent RGB but gets the plane's alpha.
        uint32_t v = a[x] == 0 ? (transparentColour & 0xFFFFFF) : (ARGBWord(argb, i) & 0xFFFFFF) | (uint32_t)a[x] << 24;
        SetARGBWord(argb, i, v);
      }
    }
  }
  int32_t code = format == 1 ? SavePNGAlpha(name, argb, width, height, alpha != nullptr)
                             : SaveBMPFile(name, argb, width, height);
  // The ARGB copy is freed whatever the writer returned.
  FreeARGB(argb);
  return code;
}
