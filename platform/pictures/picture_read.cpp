// Choosing a picture's decoder: IFF ILBM and PBM are ours, everything else
// goes to the library decoders (picture_sdl.cpp).
#include <cstdlib>
#include <cstring>

#include "base/error_codes.h"
#include "gfx/argb.h"
#include "gfx/memory_charge.h"
#include "platform/pictures/ilbm.h"
#include "platform/pictures/picture_decode.h"

// No IFF picture the bitmap limits allow needs a file this large.
static const int32_t kMaxIlbmFile = 1 << 30;

int32_t DecodeIlbmFile(zvChunkFile* file, int32_t what, zvDecodedPicture* out) {
  if (file->size > kMaxIlbmFile) return ZV_ERR_OUT_OF_MEMORY;
  size_t size = (size_t)file->size;
  uint8_t* data = (uint8_t*)AllocCharged(size);
  if (data == nullptr) return ZV_ERR_OUT_OF_MEMORY;
  int32_t rc = ZV_ERR_CANNOT_LOAD_PICTURE;
  if (SeekChunkFile(file, 0, 1) >= 0 && ReadChunkFile(file, data, (int32_t)size) == (int32_t)size)
    rc = DecodeIlbmPicture(data, size, what, out);
  FreeCharged(data);
  return rc;
}

int32_t DecodePicture(zvChunkFile* file, const char* name, int32_t what, zvDecodedPicture* out) {
  std::memset(out, 0, sizeof *out);
  uint8_t start[12];
  int32_t got = SeekChunkFile(file, 0, 1) < 0 ? -1 : ReadChunkFile(file, start, sizeof start);
  int32_t rc;
  if (got == (int32_t)sizeof start && IsIlbmData(start, sizeof start)) rc = DecodeIlbmFile(file, what, out);
  else rc = DecodeSdlPicture(file, name, what, out);
  if (rc != 0) FreeDecodedPicture(out);
  return rc;
}

void FreeDecodedPicture(zvDecodedPicture* picture) {
  FreeCharged(picture->pens);
  FreeARGB(picture->argb);
  picture->pens = nullptr;
  picture->argb = nullptr;
}
