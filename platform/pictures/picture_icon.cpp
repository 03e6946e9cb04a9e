// Windows icons and cursors: one entry of the directory, its bitmap read
// bottom row first, then its AND mask. An entry of 32 bits a pixel keeps the
// alpha it stores; the AND mask makes the alpha of the others (and of a
// 32-bit entry whose alpha bytes are all 0, which the system draws through
// its mask too). An entry that is a PNG file goes to libpng's simplified
// reader, which keeps its errors to itself. Always 32-bit ARGB.
#include <png.h>

#include <cstring>

#include "base/error_codes.h"
#include "gfx/argb.h"
#include "gfx/bytes.h"
#include "gfx/memory_charge.h"
#include "pictures/picture_peek.h"
#include "pictures/picture_readers.h"
#include "platform/pictures/picture_decoders.h"

namespace {

// Bytes in a row of bits bits a pixel, padded to 32 bits.
int64_t RowBytes(int64_t width, int32_t bits) { return (width * bits + 31) / 32 * 4; }

struct IconReader {
  zvChunkFile* file;
  const zvIconEntry* entry;
  int32_t width, height;
  uint8_t* row;  // one row of the bitmap or the mask
};

// The colour rows into argb (alpha 255; a 32-bit entry's own alpha); whether
// any alpha byte was other than 0. False when the file ends first.
bool ReadColours(IconReader* r, const uint32_t* palette, uint8_t* argb, bool* anyAlpha) {
  int32_t bits = r->entry->bitCount;
  int32_t n = (int32_t)RowBytes(r->width, bits);
  *anyAlpha = false;
  for (int32_t y = r->height - 1; y >= 0; y--) {
    if (ReadChunkFileBuffered(r->file, r->row, n) != n) return false;
    uint8_t* out = argb + (size_t)y * (size_t)r->width * 4;
    for (int32_t x = 0; x < r->width; x++) {
      uint32_t v;
      const uint8_t* p = r->row + (size_t)x * (size_t)bits / 8;
      switch (bits) {
        case 32:
          v = (uint32_t)p[3] << 24 | (uint32_t)p[2] << 16 | (uint32_t)p[1] << 8 | p[0];
          *anyAlpha |= p[3] != 0;
          break;
        case 24: v = 0xFF000000u | (uint32_t)p[2] << 16 | (uint32_t)p[1] << 8 | p[0]; break;
        case 8: v = palette[p[0]]; break;
        case 4: v = palette[p[0] >> (x & 1 ? 0 : 4) & 0xF]; break;
        default: v = palette[p[0] >> (7 - (x & 7)) & 1]; break;
      }
      StoreBE32(out + 4 * (size_t)x, v);
    }
  }
  return true;
}

// Alpha 0 where the AND mask's bit is set, 255 elsewhere.
bool ReadMask(IconReader* r, uint8_t* argb) {
  int32_t n = (int32_t)RowBytes(r->width, 1);
  for (int32_t y = r->height - 1; y >= 0; y--) {
    if (ReadChunkFileBuffered(r->file, r->row, n) != n) return false;
    uint8_t* out = argb + (size_t)y * (size_t)r->width * 4;
    for (int32_t x = 0; x < r->width; x++) out[4 * x] = r->row[x >> 3] >> (7 - (x & 7)) & 1 ? 0 : 255;
  }
  return true;
}

// The palette after the bitmap header, as opaque ARGB.
bool ReadPalette(IconReader* r, uint32_t* palette) {
  std::memset(palette, 0, 256 * sizeof *palette);
  if (r->entry->bitCount > 8) return true;
  uint8_t bytes[256 * 4];
  int32_t n = r->entry->colours * 4;
  if (ReadChunkFileBuffered(r->file, bytes, n) != n) return false;
  for (int32_t i = 0; i < r->entry->colours; i++)
    palette[i] = 0xFF000000u | (uint32_t)bytes[4 * i + 2] << 16 | (uint32_t)bytes[4 * i + 1] << 8 | bytes[4 * i];
  return true;
}

int32_t ReadBitmap(IconReader* r, zvDecodedPicture* out) {
  uint32_t palette[256];
  if (SeekChunkFile(r->file, (int32_t)(r->entry->offset + 40), 1) < 0 || !ReadPalette(r, palette))
    return ZV_ERR_CANNOT_LOAD_PICTURE;
  uint8_t* argb = AllocARGB(r->width, r->height);
  if (argb == nullptr) return ZV_ERR_OUT_OF_MEMORY;
  bool anyAlpha;
  bool read = ReadColours(r, palette, argb, &anyAlpha);
  if (read && (r->entry->bitCount != 32 || !anyAlpha)) read = ReadMask(r, argb);
  if (!read) {
    FreeARGB(argb);
    return ZV_ERR_CANNOT_LOAD_PICTURE;
  }
  out->argb = argb;
  return 0;
}

// A PNG entry, read whole into charged memory and decoded straight into the
// ARGB words; what libpng holds while it reads (a row or two, and the
// whole picture for an interlaced one) is charged as 8 bytes a pixel. An
// entry promising more pixels than its bytes can give is refused as a PNG
// file is, and so is one whose picture is not the entry's size.
int32_t ReadPng(zvChunkFile* file, const zvIconEntry* entry, zvDecodedPicture* out) {
  uint64_t decoder = 8 * (uint64_t)entry->width * (uint64_t)entry->height;
  if (entry->bytes > file->size - entry->offset || entry->bytes > INT32_MAX) return ZV_ERR_CANNOT_LOAD_PICTURE;
  if (entry->bytes * MostPixelsPerByte(ZV_FORMAT_PNG) < entry->width * entry->height) return ZV_ERR_CANNOT_LOAD_PICTURE;
  if (!ChargeMemory(decoder)) return ZV_ERR_OUT_OF_MEMORY;
  uint8_t* bytes = (uint8_t*)AllocCharged((uint64_t)entry->bytes);
  int32_t rc = bytes == nullptr ? ZV_ERR_OUT_OF_MEMORY : ZV_ERR_CANNOT_LOAD_PICTURE;
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (bytes != nullptr && ReadPictureBytes(file, entry->offset, bytes, (int32_t)entry->bytes) &&
      png_image_begin_read_from_memory(&image, bytes, (size_t)entry->bytes) != 0) {
    if ((int64_t)image.width == out->width && (int64_t)image.height == out->height) {
      image.format = PNG_FORMAT_ARGB;
      out->argb = AllocARGB(out->width, out->height);
      if (out->argb == nullptr) rc = ZV_ERR_OUT_OF_MEMORY;
      else if (png_image_finish_read(&image, nullptr, out->argb, 0, nullptr) != 0) rc = 0;
    }
    png_image_free(&image);
  }
  if (rc != 0) {
    FreeARGB(out->argb);
    out->argb = nullptr;
  }
  FreeCharged(bytes);
  ReleaseMemory(decoder);
  return rc;
}

}  // namespace

int32_t DecodeIconPicture(zvChunkFile* file, const zvPictureHeader* claimed, int32_t what, zvDecodedPicture* out) {
  zvIconEntry entry;
  if (!ReadIconEntry(file, &entry) || entry.width != claimed->width || entry.height != claimed->height)
    return ZV_ERR_CANNOT_LOAD_PICTURE;
  out->width = (int32_t)entry.width;
  out->height = (int32_t)entry.height;
  out->depth = 32;
  out->hasAlpha = 1;
  if (what == ZV_DECODE_HEADER) return 0;
  if (entry.png) return ReadPng(file, &entry, out);
  IconReader r{file, &entry, out->width, out->height, nullptr};
  r.row = (uint8_t*)AllocCharged((uint64_t)RowBytes(entry.width, entry.bitCount));
  if (r.row == nullptr) return ZV_ERR_OUT_OF_MEMORY;
  int32_t rc = ReadBitmap(&r, out);
  FreeCharged(r.row);
  return rc;
}
