// ILBM and PBM pictures for the picture loader.
#include <cstdlib>
#include <cstring>

#include "base/error_codes.h"
#include "gfx/argb.h"
#include "gfx/memory_charge.h"
#include "pictures/ilbm.h"
#include "pictures/picture_decode.h"

// Header fields and palette are filled in both modes. Only ZV_DECODE_PIXELS unpacks the body, into
// pens for up to 8 planes or into ARGB words for 24 and 32. The caller frees these with
// FreeDecodedPicture.
int32_t DecodeIlbmPicture(const uint8_t* data, size_t size, int32_t what, zvDecodedPicture* out) {
  zvIlbmPicture picture;
  int32_t rc = ParseIlbm(data, size, &picture);
  if (rc != 0) return rc;
  const zvBitmapHeader& h = picture.header;
  out->width = h.width;
  out->height = h.height;
  out->depth = h.nPlanes;
  out->ham = IlbmHamCode(&picture);
  out->masking = h.masking;
  out->transparentColor = h.transparentColor;
  out->hasAlpha = h.nPlanes == 32 ? 1 : 0;
  out->numColors = picture.numColors;
  IlbmDisplayPalette(&picture, out->palette);
  // The header-only path allocates nothing.
  if (what == ZV_DECODE_HEADER) return 0;

  uint8_t* unpacked = (uint8_t*)AllocCharged(IlbmUnpackedSize(&picture));
  if (unpacked == nullptr) return ZV_ERR_OUT_OF_MEMORY;
  rc = UnpackIlbmBody(&picture, unpacked);
  if (rc == 0 && h.nPlanes <= 8) {
    out->pens = (uint8_t*)AllocCharged((uint64_t)h.width * (uint64_t)h.height);
    if (out->pens == nullptr) rc = ZV_ERR_OUT_OF_MEMORY;
    else IlbmBodyToPens(&picture, unpacked, out->pens, h.width, nullptr, 0);
  } else if (rc == 0) {
    out->argb = AllocARGB(h.width, h.height);
    if (out->argb == nullptr) rc = ZV_ERR_OUT_OF_MEMORY;
    else IlbmBodyToARGB(&picture, unpacked, out->argb, nullptr, 0);
  }
  // Once allocated, the unpacked body is freed on every path, whether pixels were made or an error
  // was returned.
  FreeCharged(unpacked);
  return rc;
}

// No IFF picture the bitmap limits allow needs a file this large.
static const int32_t kMaxIlbmFile = 1 << 30;

int32_t DecodeIlbmFile(zvChunkFile* file, int32_t what, zvDecodedPicture* out) {
  // Larger files are refused as out of memory before anything is allocated.
  if (file->size > kMaxIlbmFile) return ZV_ERR_OUT_OF_MEMORY;
  size_t size = (size_t)file->size;
  uint8_t* data = (uint8_t*)AllocCharged(size);
  if (data == nullptr) return ZV_ERR_OUT_OF_MEMORY;
  int32_t rc = ZV_ERR_CANNOT_LOAD_PICTURE;
  // A failed seek or a short read gives cannot load.
  if (SeekChunkFile(file, 0, 1) >= 0 && ReadChunkFile(file, data, (int32_t)size) == (int32_t)size)
    rc = DecodeIlbmPicture(data, size, what, out);
  FreeCharged(data);
  return rc;
}
