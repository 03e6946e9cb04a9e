// Fuzz target: any bytes as a picture file, its header read as the picture
// loader reads it before any decoder runs (byte 0, when odd, names the file
// as a TGA; the rest is the file). What the header reader says must hold
// together: a known format with a size of at least 0, the file back at its
// start; and a picture small enough to decode here must come out of its
// decoder no larger than its header claimed, since that claim is what the
// memory budget was charged.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_files.h"
#include "pictures/picture_decode.h"
#include "platform/files/chunk_file.h"
#include "platform/pictures/picture_decoders.h"

static FuzzFile PictureFile = {-1, {}};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  bool tga = data[0] & 1;
  if (!OpenFuzzFile(&PictureFile, "picture") || !SetFuzzFileBytes(&PictureFile, data + 1, size - 1)) return 0;
  zvChunkFile* file = OpenChunkFile(PictureFile.path, ZV_FILE_READ);
  if (file == nullptr) return 0;
  zvPictureHeader header;
  bool known = PeekPictureHeader(file, tga, &header);
  if (file->position != 0) FuzzFail("the header reader left the file away from its start");
  if (!known) {
    if (header.format != ZV_FORMAT_UNKNOWN) FuzzFail("an unknown picture with a format");
  } else {
    if (header.format <= ZV_FORMAT_UNKNOWN || header.format > ZV_FORMAT_ILBM) FuzzFail("a format out of range");
    if (header.width < 0 || header.height < 0 || header.tableBytes < 0) FuzzFail("a negative claim");
    if (header.width <= (1 << 14) && header.height <= (1 << 14) && header.width * header.height <= (1 << 14)) {
      zvDecodedPicture picture;
      if (DecodePicture(file, tga ? "fuzz.tga" : "fuzz", ZV_DECODE_PIXELS, &picture) == 0) {
        if (picture.width > header.width || picture.height > header.height)
          FuzzFail("a picture larger than its header claimed");
        FreeDecodedPicture(&picture);
      }
    }
  }
  CloseChunkFile(file);
  return 0;
}
