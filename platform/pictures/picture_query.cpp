// IsPictureFile and QueryPictureInfo: what a file is, without keeping its pixels.
#include <cstring>

#include "base/error_codes.h"
#include "pictures/ilbm.h"
#include "pictures/picture_decode.h"
#include "platform/pictures/picture_decoders.h"
#include "platform/pictures/picture_load.h"
#include "platform/system/error_args.h"

bool IsPictureFile(const char* name) {
  SetErrorArgText(name);
  zvChunkFile* file = OpenChunkFile(name, ZV_FILE_READ);
  if (file == nullptr) return false;
  uint8_t start[12];
  // Twelve bytes is the amount given to IsIlbmData. A shorter file, or one that is not ILBM, is
  // then tried against the library formats instead of being refused here.
  bool known = ReadChunkFile(file, start, sizeof start) == (int32_t)sizeof start &&
               IsIlbmData(start, sizeof start);
  if (!known) known = IsSdlPictureFile(file, name);
  CloseChunkFile(file);
  return known;
}

int32_t QueryPictureInfo(const char* name, zvPictureInfo* info) {
  SetErrorArgText(name);
  zvChunkFile* file = OpenChunkFile(name, ZV_FILE_READ);
  if (file == nullptr) return ZV_ERR_CANNOT_READ_FILE;
  zvDecodedPicture picture;
  // ZV_DECODE_HEADER asks only for the size, depth and alpha. Pixel buffers are skipped or freed,
  // and a nonzero code returns before info is touched.
  int32_t rc = DecodePicture(file, name, ZV_DECODE_HEADER, &picture);
  CloseChunkFile(file);
  if (rc != 0) return rc;
  FreeDecodedPicture(&picture);
  info->width = picture.width;
  info->height = picture.height;
  info->depth = picture.depth;
  // Any positive hasAlpha is reported as 1, so callers see only 0 or 1.
  info->hasAlpha = picture.hasAlpha > 0 ? 1 : 0;
  return 0;
}
