// Walking an IFF FORM ILBM or PBM and reading its BMHD, CMAP and CAMG.
#include "pictures/ilbm.h"

#include <cstring>

#include "base/error_codes.h"
#include "gfx/bitmap.h"
#include "gfx/bytes.h"

// Chunk and form IDs are four bytes, compared with no terminator.
static bool IsId(const uint8_t* p, const char* id) { return std::memcmp(p, id, 4) == 0; }

// Needs the FORM ID at offset 0 and the form type ILBM or PBM at offset 8.
bool IsIlbmData(const uint8_t* data, size_t size) {
  return size >= 12 && IsId(data, "FORM") && (IsId(data + 8, "ILBM") || IsId(data + 8, "PBM "));
}

// A PBM must have 8 planes; an ILBM may have 1..8, 24 or 32.
static bool PlaneCountAllowed(int32_t planes, bool pbm) {
  if (pbm) return planes == 8;
  return (planes >= 1 && planes <= 8) || planes == 24 || planes == 32;
}

// Reads the 20-byte big-endian BMHD; byte 11 is skipped. A size BitmapSizeAllowed refuses is
// reported as out of memory; other bad headers give cannot load.
int32_t ParseBitmapHeader(const uint8_t* data, size_t size, zvBitmapHeader* h) {
  if (size < 20) return ZV_ERR_CANNOT_LOAD_PICTURE;
  h->width = (int32_t)LoadBE16(data);
  h->height = (int32_t)LoadBE16(data + 2);
  h->x = (int16_t)LoadBE16(data + 4);
  h->y = (int16_t)LoadBE16(data + 6);
  h->nPlanes = data[8];
  h->masking = data[9];
  h->compression = data[10];
  h->transparentColor = (int32_t)LoadBE16(data + 12);
  h->xAspect = data[14];
  h->yAspect = data[15];
  h->pageWidth = (int16_t)LoadBE16(data + 16);
  h->pageHeight = (int16_t)LoadBE16(data + 18);
  if (h->width == 0 || h->height == 0) return ZV_ERR_CANNOT_LOAD_PICTURE;
  if (h->compression > 1 || h->masking > ZV_MASK_LASSO) return ZV_ERR_CANNOT_LOAD_PICTURE;
  if (!BitmapSizeAllowed(h->width, h->height)) return ZV_ERR_OUT_OF_MEMORY;
  return 0;
}

// Takes one entry per whole three bytes, at most 256: a 50-byte CMAP gives 16 colours and its last
// two bytes are ignored.
int32_t ParseColorMap(const uint8_t* data, size_t size, uint32_t* palette) {
  size_t n = size / 3;
  if (n > 256) n = 256;
  for (size_t i = 0; i < n; i++) palette[i] = LoadBE24(data + 3 * i);
  return (int32_t)n;
}

// The body must be able to fill the picture: stored bodies byte for byte,
// ByteRun1 bodies at most 128 bytes from every two.
static bool BodyCanFill(const zvIlbmPicture* picture) {
  uint64_t need = IlbmUnpackedSize(picture);
  uint64_t have = picture->bodySize;
  // A ByteRun1 body makes at most 64 output bytes per input byte, the 128-from-two of the comment
  // above.
  return picture->header.compression == 0 ? have >= need : have * 64 >= need;
}

int32_t ParseIlbm(const uint8_t* data, size_t size, zvIlbmPicture* picture) {
  // Zeroing leaves numColors, camg and body at zero or null when their chunks are absent.
  std::memset(picture, 0, sizeof *picture);
  if (!IsIlbmData(data, size)) return ZV_ERR_CANNOT_LOAD_PICTURE;
  picture->isPbm = IsId(data + 8, "PBM ");
  // A FORM that claims more than the data holds is read as far as it goes;
  // every chunk inside must still be whole.
  uint64_t end = 8 + (uint64_t)LoadBE32(data + 4);
  if (end > size) end = size;
  bool haveHeader = false, haveBody = false;
  uint64_t at = 12;
  // The walk stops when fewer than the 8 bytes of a chunk header remain.
  while (at + 8 <= end) {
    const uint8_t* chunk = data + at;
    uint64_t length = LoadBE32(chunk + 4);
    if (at + 8 + length > end) return ZV_ERR_CANNOT_LOAD_PICTURE;
    const uint8_t* body = chunk + 8;
    if (IsId(chunk, "BMHD")) {
      int32_t rc = ParseBitmapHeader(body, length, &picture->header);
      if (rc != 0) return rc;
      haveHeader = true;
    } else if (IsId(chunk, "CMAP")) {
      // A later CMAP replaces an earlier one, so entries past its count are cleared first.
      std::memset(picture->palette, 0, sizeof picture->palette);
      picture->numColors = ParseColorMap(body, length, picture->palette);
    } else if (IsId(chunk, "CAMG")) {
      if (length < 4) return ZV_ERR_CANNOT_LOAD_PICTURE;
      picture->camg = LoadBE32(body);
    } else if (IsId(chunk, "BODY") && !haveBody) {
      picture->body = body;
      picture->bodySize = length;
      haveBody = true;
    }
    // Chunks are padded to an even length, and the pad byte is not counted in length.
    at += 8 + length + (length & 1);
  }
  if (!haveHeader || !haveBody) return ZV_ERR_CANNOT_LOAD_PICTURE;
  const zvBitmapHeader& h = picture->header;
  if (!PlaneCountAllowed(h.nPlanes, picture->isPbm)) return ZV_ERR_CANNOT_LOAD_PICTURE;
  // A see-through pen the picture cannot have is refused.
  if (h.masking == ZV_MASK_TRANSPARENT && h.nPlanes <= 8 && h.transparentColor >= (1 << h.nPlanes))
    return ZV_ERR_CANNOT_LOAD_PICTURE;
  if (!BodyCanFill(picture)) return ZV_ERR_CANNOT_LOAD_PICTURE;
  return 0;
}

// Gives 0 for a non-HAM picture. A HAM picture gives 8 with 8 planes and 6 with any other depth up
// to 8.
int32_t IlbmHamCode(const zvIlbmPicture* picture) {
  if (!(picture->camg & ZV_CAMG_HAM) || picture->header.nPlanes > 8 || picture->isPbm) return 0;
  return picture->header.nPlanes == 8 ? 8 : 6;
}

void IlbmDisplayPalette(const zvIlbmPicture* picture, uint32_t* palette) {
  std::memcpy(palette, picture->palette, sizeof picture->palette);
  // With EHB, entries 32..63 become halves of 0..31. The mask clears the bits shifted across
  // channels, so 0xFF8040 gives 0x7F4020.
  if ((picture->camg & ZV_CAMG_EHB) && IlbmHamCode(picture) == 0 && picture->header.nPlanes <= 8)
    for (int i = 0; i < 32; i++) palette[32 + i] = palette[i] >> 1 & 0x7F7F7F;
}
