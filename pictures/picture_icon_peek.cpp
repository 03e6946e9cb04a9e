// The directory of a Windows icon or cursor: the entry that is read, and the
// size the size peek claims for it.
#include <cstring>

#include "gfx/bytes.h"
#include "pictures/picture_peek.h"
#include "pictures/picture_readers.h"

// Chooses the directory entry with the most colours, counting 0 as 256; the first entry wins a
// tie. A PNG image gives its IHDR size at 32 bits. Otherwise the image must have a 40-byte,
// uncompressed header of 1, 4, 8, 24 or 32 bits.
bool ReadIconEntry(zvChunkFile* file, zvIconEntry* entry) {
  uint8_t head[6];
  if (!ReadPictureBytes(file, 0, head, sizeof head)) return false;
  uint32_t type = LoadLE16(head + 2), count = LoadLE16(head + 4);
  // The reserved word must be 0, the type 1 (icon) or 2 (cursor), and there must be at least one
  // entry.
  if (LoadLE16(head) != 0 || (type != 1 && type != 2) || count == 0) return false;
  int32_t most = 0;
  for (uint32_t i = 0; i < count; i++) {
    uint8_t e[16];
    if (!ReadPictureBytes(file, 6 + 16 * (int64_t)i, e, sizeof e)) return false;
    int32_t colours = e[2] == 0 ? 256 : e[2];
    if (colours > most) {
      most = colours;
      entry->bytes = LoadPeekLE32(e + 8);
      entry->offset = LoadPeekLE32(e + 12);
    }
  }
  uint8_t b[40];
  if (!ReadPictureBytes(file, entry->offset, b, 24)) return false;
  // A PNG image has its 8-byte signature, then IHDR as the first chunk type at offset 12, with
  // width and height big-endian at 16 and 20.
  entry->png = std::memcmp(b, "\x89PNG\r\n\x1a\n", 8) == 0 && std::memcmp(b + 12, "IHDR", 4) == 0;
  if (entry->png) {
    entry->bitCount = 32;
    entry->colours = 0;
    entry->width = LoadBE32(b + 16);
    entry->height = LoadBE32(b + 20);
    return true;
  }
  if (!ReadPictureBytes(file, entry->offset, b, sizeof b) || LoadPeekLE32(b) != 40) return false;
  int32_t width = (int32_t)LoadPeekLE32(b + 4), height = (int32_t)LoadPeekLE32(b + 8);
  uint32_t bits = LoadLE16(b + 14), compression = LoadPeekLE32(b + 16), used = LoadPeekLE32(b + 32);
  if (width < 0 || height < 0 || compression != 0) return false;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return false;
  entry->bitCount = (int32_t)bits;
  entry->colours = 0;
  if (bits <= 8) {
    if (used > 256) return false;
    // A used count of 0 means the full 1 << bits colours.
    entry->colours = used == 0 ? 1 << bits : (int32_t)used;
  }
  entry->width = width;
  // The header's height covers both the colour image and the AND mask, so the picture is half of
  // it.
  entry->height = height / 2;
  return true;
}


bool PeekIcon(zvChunkFile* file, const uint8_t* head, zvPictureHeader* header) {
  zvIconEntry entry;
  if (!ReadIconEntry(file, &entry)) return false;
  // ReadIconEntry admits only types 1 and 2, so anything that is not 1 (ICO) is CUR.
  return ClaimPicture(header, LoadLE16(head + 2) == 1 ? ZV_FORMAT_ICO : ZV_FORMAT_CUR, entry.width, entry.height);
}
