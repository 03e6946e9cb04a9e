// ILBM and PBM bodies: ByteRun1, and planar rows to pens or ARGB words.
#include <cstring>

#include "base/error_codes.h"
#include "pictures/ilbm.h"

// The mask plane is stored as one more plane after the colour planes of each row. PBM bodies never
// carry one.
static bool HasMaskPlane(const zvIlbmPicture* picture) {
  return !picture->isPbm && picture->header.masking == ZV_MASK_PLANE;
}

// Bytes of one unpacked row of the whole picture.
static size_t RowStride(const zvIlbmPicture* picture) {
  const zvBitmapHeader& h = picture->header;
  // PBM rows hold one byte a pixel, padded to an even length: width 5 gives 6 bytes.
  if (picture->isPbm) return (size_t)(h.width + 1) & ~(size_t)1;
  // Each ILBM plane takes IlbmRowBytes(width) bytes of the row, and the mask plane counts as one
  // more plane.
  return (size_t)IlbmRowBytes(h.width) * (size_t)(h.nPlanes + (HasMaskPlane(picture) ? 1 : 0));
}

// This is the size of the buffer UnpackIlbmBody fills: each row's stride times the height.
size_t IlbmUnpackedSize(const zvIlbmPicture* picture) {
  return RowStride(picture) * (size_t)picture->header.height;
}

// A control byte n of 0..127 copies the next n + 1 bytes, -1..-127 repeats the next byte 1 - n
// times, and -128 does nothing. Runs that pass outSize are cut short. The result is the number of
// source bytes read, or -1 when the source ends before outSize bytes are made. For example, FD 41
// gives four bytes of 0x41.
int64_t UnpackByteRun1(const uint8_t* src, size_t srcSize, uint8_t* out, size_t outSize) {
  size_t in = 0, done = 0;
  while (done < outSize) {
    if (in >= srcSize) return -1;
    int8_t n = (int8_t)src[in++];
    if (n >= 0) {
      size_t count = (size_t)n + 1;
      if (in + count > srcSize) return -1;
      if (count > outSize - done) count = outSize - done;
      std::memcpy(out + done, src + in, count);
      in += (size_t)n + 1;
      done += count;
    } else if (n != -128) {
      if (in >= srcSize) return -1;
      size_t count = (size_t)(1 - n);
      if (count > outSize - done) count = outSize - done;
      std::memset(out + done, src[in++], count);
      done += count;
    }
  }
  return (int64_t)in;
}

// out must hold IlbmUnpackedSize bytes. Any compression other than 0 is read as ByteRun1, since
// ParseBitmapHeader admits only 0 and 1. A body too short for the picture gives
// ZV_ERR_CANNOT_LOAD_PICTURE.
int32_t UnpackIlbmBody(const zvIlbmPicture* picture, uint8_t* out) {
  size_t size = IlbmUnpackedSize(picture);
  if (picture->header.compression == 0) {
    if (picture->bodySize < size) return ZV_ERR_CANNOT_LOAD_PICTURE;
    std::memcpy(out, picture->body, size);
    return 0;
  }
  return UnpackByteRun1(picture->body, picture->bodySize, out, size) < 0 ? ZV_ERR_CANNOT_LOAD_PICTURE : 0;
}

// Spread[b] puts bit 7 - c of b into the lowest bit of byte c, so that eight
// plane bytes become eight pixels' values by shifting and adding.
struct SpreadTable {
  uint64_t v[256];
  // For example, b = 0xA0 has bits 7 and 5 set, so v[0xA0] = 0x0000000000010001: bytes 0 and 2
  // hold 1.
  SpreadTable() {
    for (int b = 0; b < 256; b++) {
      uint64_t s = 0;
      for (int c = 0; c < 8; c++) s |= (uint64_t)(b >> (7 - c) & 1) << (8 * c);
      v[b] = s;
    }
  }
};
static const SpreadTable kSpread;

// Eight pixels' values (byte c = pixel c) from up to eight plane rows at
// column byte col; plane i gives bit i.
static inline uint64_t GatherPlanes(const uint8_t* planes, size_t planeStride, int32_t count,
                                    size_t col) {
  uint64_t v = 0;
  // Each spread byte holds 0 or 1, so shifting plane i's value by i and OR-ing it in never carries
  // into the next pixel's byte.
  for (int32_t i = 0; i < count; i++) v |= kSpread.v[planes[(size_t)i * planeStride + col]] << i;
  return v;
}

// This is GatherPlanes unrolled for exactly eight planes.
static inline uint64_t Gather8(const uint8_t* planes, size_t planeStride, size_t col) {
  const uint8_t* p = planes + col;
  return kSpread.v[p[0]] | kSpread.v[p[planeStride]] << 1 | kSpread.v[p[2 * planeStride]] << 2 |
         kSpread.v[p[3 * planeStride]] << 3 | kSpread.v[p[4 * planeStride]] << 4 |
         kSpread.v[p[5 * planeStride]] << 5 | kSpread.v[p[6 * planeStride]] << 6 |
         kSpread.v[p[7 * planeStride]] << 7;
}

// Turns column bytes col0 up to col1 of one planar row into pens at x = col * 8, stopping at
// width. planes must be 1..8.
void IlbmPlanarRowToPens(const uint8_t* row, size_t planeStride, int32_t planes, int32_t col0,
                         int32_t col1, int32_t width, uint8_t* pens) {
  for (int32_t col = col0, x = col0 * 8; col < col1 && x < width; col++, x += 8) {
    uint64_t v = planes == 8 ? Gather8(row, planeStride, (size_t)col)
                             : GatherPlanes(row, planeStride, planes, (size_t)col);
    if (width - x >= 8) {
      for (int32_t c = 0; c < 8; c++) pens[x + c] = (uint8_t)(v >> (8 * c));
    } else {
      // The last column of a width that is not a multiple of 8 writes only the pixels that remain:
      // width 10 writes two pens at x = 8.
      for (int32_t c = 0; c < width - x; c++) pens[x + c] = (uint8_t)(v >> (8 * c));
    }
  }
}

// Writes one row of mask bits, at most maskBytesPerRow bytes. It takes the mask plane's bytes when
// there is one; otherwise every bit is set.
static void CopyMaskRow(const zvIlbmPicture* picture, const uint8_t* row, uint8_t* mask,
                        int32_t maskBytesPerRow) {
  int32_t width = picture->header.width, bytes = (width + 7) >> 3;
  if (bytes > maskBytesPerRow) bytes = maskBytesPerRow;
  if (HasMaskPlane(picture)) {
    const uint8_t* plane = row + (size_t)IlbmRowBytes(width) * (size_t)picture->header.nPlanes;
    std::memcpy(mask, plane, (size_t)bytes);
  } else {
    std::memset(mask, 0xFF, (size_t)bytes);
  }
  // Clears the padding bits past width in the last byte, but only when the row was not cut short.
  // For width 10 this is 0xFF00 >> 2, whose low byte 0xC0 keeps two bits.
  if ((width & 7) && bytes == (width + 7) >> 3) mask[bytes - 1] &= (uint8_t)(0xFF00 >> (width & 7));
}

// Writes height rows of pens, pensPerRow bytes apart, from the unpacked body. Only the first eight
// planes count, and mask may be null.
void IlbmBodyToPens(const zvIlbmPicture* picture, const uint8_t* unpacked, uint8_t* pens,
                    int32_t pensPerRow, uint8_t* mask, int32_t maskBytesPerRow) {
  const zvBitmapHeader& h = picture->header;
  size_t stride = RowStride(picture), planeStride = (size_t)IlbmRowBytes(h.width);
  int32_t planes = h.nPlanes > 8 ? 8 : h.nPlanes;
  for (int32_t y = 0; y < h.height; y++) {
    const uint8_t* row = unpacked + (size_t)y * stride;
    uint8_t* out = pens + (size_t)y * (size_t)pensPerRow;
    if (picture->isPbm) {
      // PBM rows are already one byte a pixel; the stride skips the padding byte.
      std::memcpy(out, row, (size_t)h.width);
    } else {
      IlbmPlanarRowToPens(row, planeStride, planes, 0, IlbmRowBytes(h.width), h.width, out);
    }
    if (mask != nullptr) CopyMaskRow(picture, row, mask + (size_t)y * (size_t)maskBytesPerRow, maskBytesPerRow);
  }
}

void IlbmBodyToARGB(const zvIlbmPicture* picture, const uint8_t* unpacked, uint8_t* argb,
                    uint8_t* mask, int32_t maskBytesPerRow) {
  const zvBitmapHeader& h = picture->header;
  size_t stride = RowStride(picture), planeStride = (size_t)IlbmRowBytes(h.width);
  // Planes 0-7 give red, 8-15 green, 16-23 blue and, with 32 planes, 24-31 alpha. A 24-plane
  // picture gets alpha 0.
  bool alpha = h.nPlanes == 32;
  for (int32_t y = 0; y < h.height; y++) {
    const uint8_t* row = unpacked + (size_t)y * stride;
    // Output rows are packed at four bytes a pixel, in the order A, R, G, B.
    uint8_t* out = argb + (size_t)y * (size_t)h.width * 4;
    int32_t x = 0;
    for (size_t col = 0; x < h.width; col++, x += 8) {
      uint64_t r = Gather8(row, planeStride, col);
      uint64_t g = Gather8(row + 8 * planeStride, planeStride, col);
      uint64_t b = Gather8(row + 16 * planeStride, planeStride, col);
      uint64_t a = alpha ? Gather8(row + 24 * planeStride, planeStride, col) : 0;
      int32_t n = h.width - x < 8 ? h.width - x : 8;
      uint8_t* o = out + 4 * (size_t)x;
      for (int32_t c = 0; c < n; c++, o += 4) {
        o[0] = (uint8_t)(a >> (8 * c));
        o[1] = (uint8_t)(r >> (8 * c));
        o[2] = (uint8_t)(g >> (8 * c));
        o[3] = (uint8_t)(b >> (8 * c));
      }
    }
    if (mask != nullptr) CopyMaskRow(picture, row, mask + (size_t)y * (size_t)maskBytesPerRow, maskBytesPerRow);
  }
}
