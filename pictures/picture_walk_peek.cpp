// The picture headers found by walking the file: GIF's blocks up to the
// first image, JPEG's markers up to the first frame, a TIFF's first
// directory. Every walk is bounded in steps as well as by the file.
#include <cstring>

#include "gfx/bytes.h"
#include "pictures/picture_peek.h"

// A GIF is read as its first image on the logical screen: the screen's size,
// once the walk has found that image's descriptor.
bool PeekGif(zvChunkFile* file, const uint8_t* head, zvPictureHeader* header) {
  if (std::memcmp(head, "GIF87a", 6) != 0 && std::memcmp(head, "GIF89a", 6) != 0) return false;
  int64_t at = 13;
  if (head[10] & 0x80) at += 3 * (2 << (head[10] & 7));
  for (int blocks = 0; blocks < 4096; blocks++) {
    uint8_t b[10];
    if (!ReadPictureBytes(file, at, b, 1)) return false;
    if (b[0] == 0x2C) {
      if (!ReadPictureBytes(file, at, b, 10)) return false;
      return ClaimPicture(header, ZV_FORMAT_GIF, LoadLE16(head + 6), LoadLE16(head + 8));
    }
    if (b[0] != 0x21) return false;
    at += 2;  // introducer and label, then sub-blocks up to an empty one
    for (;;) {
      if (!ReadPictureBytes(file, at, b, 1)) return false;
      at += 1 + b[0];
      if (b[0] == 0) break;
    }
  }
  return false;
}

// Walks the markers up to the first frame header (SOF0..SOF15 but DHT, JPG, DAC).
bool PeekJpeg(zvChunkFile* file, const uint8_t* head, zvPictureHeader* header) {
  if (head[0] != 0xFF || head[1] != 0xD8) return false;
  int64_t at = 2;
  for (int markers = 0; markers < 4096; markers++) {
    uint8_t m[9];
    if (!ReadPictureBytes(file, at, m, 4) || m[0] != 0xFF) return false;
    if (m[1] == 0xFF) {
      at++;
      continue;
    }
    uint32_t kind = m[1];
    if (kind >= 0xC0 && kind <= 0xCF && kind != 0xC4 && kind != 0xC8 && kind != 0xCC) {
      if (!ReadPictureBytes(file, at, m, 9)) return false;
      return ClaimPicture(header, ZV_FORMAT_JPEG, LoadBE16(m + 7), LoadBE16(m + 5));
    }
    at += 2 + LoadBE16(m + 2);
  }
  return false;
}

namespace {

struct TiffOrder {
  bool big;  // "MM": big-endian
  uint32_t U16(const uint8_t* p) const { return big ? LoadBE16(p) : LoadLE16(p); }
  uint32_t U32(const uint8_t* p) const { return big ? LoadBE32(p) : LoadPeekLE32(p); }
};

// The value of a width or length entry as the TIFF library reads it: one
// value of an integer type, stored in the entry; -1 when it is not that.
int64_t TiffSize(const TiffOrder& order, const uint8_t* entry) {
  if (order.U32(entry + 4) != 1) return -1;
  const uint8_t* v = entry + 8;
  switch (order.U16(entry + 2)) {
    case 1: return v[0];                   // BYTE
    case 6: return (int8_t)v[0];           // SBYTE
    case 3: return order.U16(v);           // SHORT
    case 8: return (int16_t)order.U16(v);  // SSHORT
    case 4: return order.U32(v);           // LONG
    case 9: return (int32_t)order.U32(v);  // SLONG
    default: return -1;
  }
}

}  // namespace

// A classic TIFF's first directory: its width and length entries (the
// largest, should either come twice). Without both it is not read.
bool PeekTiff(zvChunkFile* file, const uint8_t* head, zvPictureHeader* header) {
  TiffOrder order;
  if (std::memcmp(head, "II*\0", 4) == 0)
    order.big = false;
  else if (std::memcmp(head, "MM\0*", 4) == 0)
    order.big = true;
  else
    return false;
  int64_t at = order.U32(head + 4);
  uint8_t count[2];
  if (!ReadPictureBytes(file, at, count, 2)) return false;
  int64_t width = -1, height = -1;
  for (uint32_t i = 0, n = order.U16(count); i < n; i++) {
    uint8_t entry[12];
    if (!ReadPictureBytes(file, at + 2 + 12 * (int64_t)i, entry, sizeof entry)) return false;
    uint32_t tag = order.U16(entry);
    if (tag != 256 && tag != 257) continue;
    int64_t value = TiffSize(order, entry);
    if (value < 0) return false;
    int64_t& size = tag == 256 ? width : height;
    if (value > size) size = value;
  }
  if (width < 0 || height < 0) return false;
  return ClaimPicture(header, ZV_FORMAT_TIFF, width, height);
}
