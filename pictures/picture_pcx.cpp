// ZSoft PCX pictures: versions 0 to 5, stored or run-length rows (a run may
// cross from one plane's line or row into the next). 1-bit planes, and one
// plane of packed 2- or 4-bit pixels (the leftmost in the top bits), give
// pens of up to 16 colours from the header's palette, 8-bit pens take the
// 256-colour palette at the end of the file (a grey ramp without one), three
// 8-bit planes are RGB. Only the width's pixels of a line are shown, never
// its padding.
#include <cstring>

#include "base/error_codes.h"
#include "gfx/argb.h"
#include "gfx/bytes.h"
#include "gfx/memory_charge.h"
#include "pictures/picture_peek.h"
#include "pictures/picture_readers.h"

namespace {

// The lines of one row, all planes, from the stored or run-length data.
struct PcxRows {
  zvChunkFile* file;
  int32_t encoding;
  int32_t run, value;  // what is left of the current run
  bool Next(uint8_t* line, int32_t n) {
    if (encoding == 0) return ReadChunkFileBuffered(file, line, n) == n;
    for (int32_t i = 0; i < n;) {
      if (run == 0) {
        int32_t c = GetChunkFileByte(file);
        if (c < 0) return false;
        run = 1;
        if ((c & 0xC0) == 0xC0) {
          run = c & 0x3F;
          c = GetChunkFileByte(file);
          if (c < 0) return false;
        }
        value = c;
        continue;
      }
      int32_t take = run < n - i ? run : n - i;
      std::memset(line + i, value, (size_t)take);
      i += take;
      run -= take;
    }
    return true;
  }
};

// The 256-colour palette: marker 12 and 768 bytes at the end of the file.
void ReadEndPalette(zvChunkFile* file, zvDecodedPicture* out) {
  uint8_t end[769];
  out->numColors = 256;
  if (file->size >= 128 + 769 && ReadPictureBytes(file, file->size - 769, end, sizeof end) && end[0] == 12) {
    for (int i = 0; i < 256; i++) out->palette[i] = LoadBE24(end + 1 + 3 * i);
  } else {
    for (uint32_t i = 0; i < 256; i++) out->palette[i] = i * 0x010101u;
  }
}

// The header's palette; a 2-colour picture whose two entries are alike is
// black on white (a writer that leaves the palette empty).
void HeaderPalette(const zvPcxHeader* h, zvDecodedPicture* out) {
  out->numColors = 1 << (h->planes * h->bitsPerPixel);
  for (int i = 0; i < out->numColors; i++) out->palette[i] = LoadBE24(h->palette + 3 * i);
  if (out->numColors == 2 && out->palette[0] == out->palette[1]) {
    out->palette[0] = 0x000000;
    out->palette[1] = 0xFFFFFF;
  }
}

int32_t DecodePens(const zvPcxHeader* h, PcxRows* rows, uint8_t* line, int32_t what, zvDecodedPicture* out) {
  int32_t w = out->width, bpl = h->bytesPerLine;
  uint8_t* pens = AllocPens(w, out->height);
  if (pens == nullptr) return ZV_ERR_OUT_OF_MEMORY;
  for (int32_t y = 0; y < out->height; y++) {
    if (!rows->Next(line, bpl * h->planes)) {
      FreeCharged(pens);
      return ZV_ERR_CANNOT_LOAD_PICTURE;
    }
    uint8_t* row = pens + (size_t)y * (size_t)w;
    if (h->bitsPerPixel == 8) {
      std::memcpy(row, line, (size_t)w);
      continue;
    }
    if (h->bitsPerPixel > 1) {  // packed: 2 or 4 bits a pixel, one plane
      int32_t bits = h->bitsPerPixel, perByte = 8 / bits, mask = (1 << bits) - 1;
      for (int32_t x = 0; x < w; x++) row[x] = (uint8_t)(line[x / perByte] >> (8 - bits * (x % perByte + 1)) & mask);
      continue;
    }
    for (int32_t x = 0; x < w; x++) {
      int32_t pen = 0;
      for (int32_t p = 0; p < h->planes; p++) pen |= (line[p * bpl + (x >> 3)] >> (7 - (x & 7)) & 1) << p;
      row[x] = (uint8_t)pen;
    }
  }
  if (h->bitsPerPixel == 8) ReadEndPalette(rows->file, out);
  else HeaderPalette(h, out);
  TakeDecodedPens(pens, what, out);
  return 0;
}

int32_t DecodeRgb(const zvPcxHeader* h, PcxRows* rows, uint8_t* line, int32_t what, zvDecodedPicture* out) {
  out->depth = 24;
  out->hasAlpha = 0;
  if (what == ZV_DECODE_HEADER) return 0;
  int32_t w = out->width, bpl = h->bytesPerLine;
  uint8_t* argb = AllocARGB(w, out->height);
  if (argb == nullptr) return ZV_ERR_OUT_OF_MEMORY;
  for (int32_t y = 0; y < out->height; y++) {
    if (!rows->Next(line, bpl * 3)) {
      FreeARGB(argb);
      return ZV_ERR_CANNOT_LOAD_PICTURE;
    }
    uint8_t* row = argb + (size_t)y * (size_t)w * 4;
    for (int32_t x = 0; x < w; x++)
      StoreBE32(row + 4 * (size_t)x, (uint32_t)line[x] << 16 | (uint32_t)line[bpl + x] << 8 | line[2 * bpl + x]);
  }
  out->argb = argb;
  return 0;
}

}  // namespace

bool ReadPcxHeader(zvChunkFile* file, zvPcxHeader* h) {
  uint8_t b[128];
  if (!ReadPictureBytes(file, 0, b, sizeof b)) return false;
  if (b[0] != 10 || b[1] > 5 || b[1] == 1 || b[2] > 1) return false;
  h->version = b[1];
  h->encoding = b[2];
  h->bitsPerPixel = b[3];
  h->planes = b[65];
  h->bytesPerLine = (int16_t)LoadLE16(b + 66);
  h->width = (int64_t)(int16_t)LoadLE16(b + 8) - (int16_t)LoadLE16(b + 4) + 1;
  h->height = (int64_t)(int16_t)LoadLE16(b + 10) - (int16_t)LoadLE16(b + 6) + 1;
  std::memcpy(h->palette, b + 16, sizeof h->palette);
  bool planar = h->bitsPerPixel == 1 && h->planes >= 1 && h->planes <= 4;
  bool packed = (h->bitsPerPixel == 2 || h->bitsPerPixel == 4) && h->planes == 1;
  bool bytes = h->bitsPerPixel == 8 && (h->planes == 1 || h->planes == 3);
  if (!planar && !packed && !bytes) return false;
  // Each plane's line holds the width's pixels.
  int64_t least = (h->width * h->bitsPerPixel + 7) / 8;
  return h->bytesPerLine > 0 && h->bytesPerLine >= least;
}

bool PeekPcx(zvChunkFile* file, const uint8_t* head, zvPictureHeader* header) {
  if (head[0] != 10) return false;
  zvPcxHeader h;
  if (!ReadPcxHeader(file, &h)) return false;
  return ClaimPicture(header, ZV_FORMAT_PCX, h.width < 0 ? 0 : h.width, h.height < 0 ? 0 : h.height);
}

int32_t DecodePcxPicture(zvChunkFile* file, const zvPictureHeader* claimed, int32_t what, zvDecodedPicture* out) {
  zvPcxHeader h;
  if (!ReadPcxHeader(file, &h) || h.width != claimed->width || h.height != claimed->height) return ZV_ERR_CANNOT_LOAD_PICTURE;
  out->width = (int32_t)h.width;
  out->height = (int32_t)h.height;
  bool rgb = h.bitsPerPixel == 8 && h.planes == 3;
  if (rgb && what == ZV_DECODE_HEADER) {
    out->depth = 24;
    return 0;
  }
  uint8_t* line = (uint8_t*)AllocCharged((uint64_t)h.bytesPerLine * (uint64_t)h.planes);
  if (line == nullptr) return ZV_ERR_OUT_OF_MEMORY;
  PcxRows rows{file, h.encoding, 0, 0};
  int32_t rc = SeekChunkFile(file, 128, 1) < 0 ? ZV_ERR_CANNOT_LOAD_PICTURE
               : rgb     ? DecodeRgb(&h, &rows, line, what, out)
                         : DecodePens(&h, &rows, line, what, out);
  FreeCharged(line);
  return rc;
}
