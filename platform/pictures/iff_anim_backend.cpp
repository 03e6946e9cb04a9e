// The anim-file back end over the player's own IFF ANIM reader.
#include <cstdlib>
#include <cstring>

#include "base/error_codes.h"
#include "pictures/iff_anim.h"
#include "platform/pictures/anim_file.h"
#include "platform/system/error_args.h"

// Opens the named IFF ANIM file and hands its reader over in a new handle, reporting the reader's
// width, height and frame count; returns 0 or the error code.
int32_t ReaderOpenAnimFile(const char* name, zvAnimHandle** handle, int32_t* width,
                           int32_t* height, int32_t* frames) {
  SetErrorArgText(name);
  zvAnimReader* reader = nullptr;
  int32_t rc = OpenIffAnim(name, &reader);
  if (rc != 0) return rc;
  // The reader stays with held until release moves it into the handle, so a failed allocation
  // leaves it to held.
  zvOwnedIffAnim held(reader);
  zvAnimHandle* h = (zvAnimHandle*)std::calloc(1, sizeof(zvAnimHandle));
  if (h == nullptr) return ZV_ERR_OUT_OF_MEMORY;
  h->kind = ZV_ANIM_READER;
  h->reader = held.release();
  *handle = h;
  *width = reader->width;
  *height = reader->height;
  *frames = reader->frameCount;
  return 0;
}

int32_t ReaderIsAnimFile(const char* name) {
  SetErrorArgText(name);
  zvChunkFile* file = OpenChunkFile(name, ZV_FILE_READ);
  if (file == nullptr) return 0;
  // Zero-filled so a file shorter than 12 bytes fails the tag comparisons rather than matching
  // stale bytes.
  uint8_t head[64] = {0};
  int32_t got = ReadChunkFile(file, head, (int32_t)sizeof head);
  CloseChunkFile(file);
  if (got < 0) return 0;
  // The FORM tag is at offset 0 and the form type at offset 8, after the four-byte size.
  return std::memcmp(head, "FORM", 4) == 0 && std::memcmp(head + 8, "ANIM", 4) == 0 ? 1 : 0;
}
