// The size a picture's header claims, read before a decoder allocates for
// it. The formats whose size stands at a fixed place are read here; the
// walkers are in picture_walk_peek.cpp, the text formats in
// picture_text_peek.cpp.
#include <cstring>

#include "gfx/bytes.h"
#include "pictures/ilbm.h"
#include "pictures/picture_peek.h"

namespace {

uint32_t LoadLE24(const uint8_t* p) { return (uint32_t)p[2] << 16 | LoadLE16(p); }

bool PeekPng(const uint8_t* head, zvPictureHeader* header) {
  if (std::memcmp(head, "\x89PNG\r\n\x1a\n", 8) != 0 || std::memcmp(head + 12, "IHDR", 4) != 0) return false;
  return ClaimPicture(header, ZV_FORMAT_PNG, LoadBE32(head + 16), LoadBE32(head + 20));
}

bool PeekBmp(const uint8_t* head, zvPictureHeader* header) {
  if (head[0] != 'B' || head[1] != 'M') return false;
  if (LoadPeekLE32(head + 14) == 12)
    return ClaimPicture(header, ZV_FORMAT_BMP, LoadLE16(head + 18), LoadLE16(head + 20));
  int32_t width = (int32_t)LoadPeekLE32(head + 18), height = (int32_t)LoadPeekLE32(head + 22);
  return ClaimPicture(header, ZV_FORMAT_BMP, width < 0 ? -(int64_t)width : width,
                      height < 0 ? -(int64_t)height : height);
}

bool PeekQoi(const uint8_t* head, zvPictureHeader* header) {
  if (std::memcmp(head, "qoif", 4) != 0) return false;
  return ClaimPicture(header, ZV_FORMAT_QOI, LoadBE32(head + 4), LoadBE32(head + 8));
}

// The first chunk after "WEBP": a lossy frame, a lossless one, or the
// extended header with the canvas.
bool PeekWebp(const uint8_t* head, zvPictureHeader* header) {
  if (std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WEBPVP8", 7) != 0) return false;
  const uint8_t* data = head + 20;
  switch (head[15]) {
    case ' ':
      if (data[3] != 0x9D || data[4] != 0x01 || data[5] != 0x2A) return false;
      return ClaimPicture(header, ZV_FORMAT_WEBP, LoadLE16(data + 6) & 0x3FFF, LoadLE16(data + 8) & 0x3FFF);
    case 'L': {
      if (data[0] != 0x2F) return false;
      uint32_t bits = LoadPeekLE32(data + 1);
      return ClaimPicture(header, ZV_FORMAT_WEBP, (bits & 0x3FFF) + 1, (bits >> 14 & 0x3FFF) + 1);
    }
    case 'X':
      return ClaimPicture(header, ZV_FORMAT_WEBP, (int64_t)LoadLE24(data + 4) + 1,
                          (int64_t)LoadLE24(data + 7) + 1);
    default: return false;
  }
}

// An IFF picture goes to the ILBM reader whatever its name, and its size is
// the one that reader finds (the BMHD wherever it stands in the FORM, of
// whatever length): the claim comes from the decoder's own reading.
bool PeekIlbm(zvChunkFile* file, zvPictureHeader* header) {
  zvDecodedPicture picture;
  std::memset(&picture, 0, sizeof picture);
  const int32_t rc = DecodeIlbmFile(file, ZV_DECODE_HEADER, &picture);
  FreeDecodedPicture(&picture);
  return rc == 0 && ClaimPicture(header, ZV_FORMAT_ILBM, picture.width, picture.height);
}

bool PeekTga(const uint8_t* head, zvPictureHeader* header) {
  return ClaimPicture(header, ZV_FORMAT_TGA, LoadLE16(head + 12), LoadLE16(head + 14));
}

}  // namespace

bool ReadPictureBytes(zvChunkFile* file, int64_t offset, uint8_t* out, int32_t n) {
  if (offset < 0 || offset > INT32_MAX) return false;
  if (SeekChunkFile(file, (int32_t)offset, 1) < 0) return false;
  return ReadChunkFileBuffered(file, out, n) == n;
}

bool PeekPictureHeader(zvChunkFile* file, bool tga, zvPictureHeader* header) {
  *header = {ZV_FORMAT_UNKNOWN, 0, 0, 0};
  uint8_t head[32] = {};
  if (SeekChunkFile(file, 0, 1) < 0 || ReadChunkFileBuffered(file, head, sizeof head) < 0) return false;
  // An IFF picture is read as its decoder reads it; otherwise a file named
  // as TGA is one (TGA has no signature, so its name decides).
  bool known;
  if (file->size >= 12 && IsIlbmData(head, sizeof head))
    known = PeekIlbm(file, header);
  else
    known = (tga && PeekTga(head, header)) || PeekPng(head, header) || PeekGif(file, head, header) ||
            PeekBmp(head, header) || PeekJpeg(file, head, header) || PeekIcon(file, head, header) ||
            PeekPcx(file, head, header) || PeekTiff(file, head, header) || PeekQoi(head, header) ||
            PeekWebp(head, header) || PeekTextPictureHeader(file, head, header);
  SeekChunkFile(file, 0, 1);
  if (!known) *header = {ZV_FORMAT_UNKNOWN, 0, 0, 0};
  return known;
}

// Runs, skips and the best deflate can do; the readers of the other formats
// either have no bound (a TIFF's strips may share their bytes, a truncated
// QOI repeats its last pixel, a GIF's screen is its background colour where
// no image covers it: the GIF reader bounds its image) or have not been
// given one.
int64_t MostPixelsPerByte(int32_t format) {
  switch (format) {
    case ZV_FORMAT_PNG: return 8256;      // deflate's 1032:1, eight pixels a byte
    case ZV_FORMAT_BMP: return 16384;     // RLE skips of 255 x 255 in 4 bytes
    case ZV_FORMAT_JPEG: return 1 << 20;  // progressive runs of empty blocks
    case ZV_FORMAT_TGA: return 128;       // 128-pixel runs
    case ZV_FORMAT_PCX: return 256;       // runs of 63 bytes of 8 pixels in 2 bytes
    case ZV_FORMAT_PNM: return 8;         // one bit a pixel
    case ZV_FORMAT_XV: return 1;          // one byte a pixel
    case ZV_FORMAT_XPM: return 1;         // at least a character a pixel
    default: return 0;
  }
}
