// Choosing a picture's decoder: IFF ILBM and PBM are ours, everything else
// goes to the library decoders (picture_sdl.cpp).
#include <cstring>

#include "pictures/ilbm.h"
#include "pictures/picture_decode.h"
#include "platform/pictures/picture_decoders.h"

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
