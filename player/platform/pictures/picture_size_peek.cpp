// The size a picture's header claims, read before a loader allocates for it:
// PNG, GIF (the first image), BMP, JPEG (the first frame header) and TGA.
#include <cstring>

#include "gfx/bytes.h"
#include "player/platform/pictures/picture_decode.h"

namespace {

// Reads n bytes at offset; false when the file ends first.
bool ReadAt(zvChunkFile* file, int64_t offset, uint8_t* out, int32_t n) {
  if (offset < 0 || offset > INT32_MAX) return false;
  if (SeekChunkFile(file, (int32_t)offset, 1) < 0) return false;
  return ReadChunkFileBuffered(file, out, n) == n;
}

bool PeekPng(zvChunkFile* file, const uint8_t* head, int64_t* w, int64_t* h) {
  if (std::memcmp(head, "\x89PNG\r\n\x1a\n", 8) != 0 || std::memcmp(head + 12, "IHDR", 4) != 0) return false;
  *w = LoadBE32(head + 16);
  *h = LoadBE32(head + 20);
  (void)file;
  return true;
}

// Walks the blocks up to the first image descriptor.
bool PeekGif(zvChunkFile* file, const uint8_t* head, int64_t* w, int64_t* h) {
  if (std::memcmp(head, "GIF87a", 6) != 0 && std::memcmp(head, "GIF89a", 6) != 0) return false;
  int64_t at = 13;
  if (head[10] & 0x80) at += 3 * (2 << (head[10] & 7));
  for (int blocks = 0; blocks < 4096; blocks++) {
    uint8_t b[10];
    if (!ReadAt(file, at, b, 1)) return false;
    if (b[0] == 0x2C) {
      if (!ReadAt(file, at, b, 10)) return false;
      *w = LoadLE16(b + 5);
      *h = LoadLE16(b + 7);
      return true;
    }
    if (b[0] != 0x21) return false;
    at += 2;  // introducer and label, then sub-blocks up to an empty one
    for (;;) {
      if (!ReadAt(file, at, b, 1)) return false;
      at += 1 + b[0];
      if (b[0] == 0) break;
    }
  }
  return false;
}

bool PeekBmp(const uint8_t* head, int64_t* w, int64_t* h) {
  if (head[0] != 'B' || head[1] != 'M') return false;
  uint32_t dib = LoadLE16(head + 14) | LoadLE16(head + 16) << 16;
  if (dib == 12) {
    *w = LoadLE16(head + 18);
    *h = LoadLE16(head + 20);
    return true;
  }
  int32_t width = (int32_t)(LoadLE16(head + 18) | LoadLE16(head + 20) << 16);
  int32_t height = (int32_t)(LoadLE16(head + 22) | LoadLE16(head + 24) << 16);
  *w = width < 0 ? -(int64_t)width : width;
  *h = height < 0 ? -(int64_t)height : height;
  return true;
}

// Walks the markers up to the first frame header (SOF0..SOF15 but DHT, JPG, DAC).
bool PeekJpeg(zvChunkFile* file, const uint8_t* head, int64_t* w, int64_t* h) {
  if (head[0] != 0xFF || head[1] != 0xD8) return false;
  int64_t at = 2;
  for (int markers = 0; markers < 4096; markers++) {
    uint8_t m[9];
    if (!ReadAt(file, at, m, 4) || m[0] != 0xFF) return false;
    if (m[1] == 0xFF) {
      at++;
      continue;
    }
    uint32_t kind = m[1];
    if (kind >= 0xC0 && kind <= 0xCF && kind != 0xC4 && kind != 0xC8 && kind != 0xCC) {
      if (!ReadAt(file, at, m, 9)) return false;
      *h = LoadBE16(m + 5);
      *w = LoadBE16(m + 7);
      return true;
    }
    at += 2 + LoadBE16(m + 2);
  }
  return false;
}

}  // namespace

bool PeekPictureSize(zvChunkFile* file, bool tga, int64_t* width, int64_t* height) {
  uint8_t head[26];
  if (!ReadAt(file, 0, head, sizeof head)) return false;
  bool known = PeekPng(file, head, width, height) || PeekGif(file, head, width, height) ||
               PeekBmp(head, width, height) || PeekJpeg(file, head, width, height);
  if (!known && tga) {
    *width = LoadLE16(head + 12);
    *height = LoadLE16(head + 14);
    known = true;
  }
  SeekChunkFile(file, 0, 1);
  return known;
}
