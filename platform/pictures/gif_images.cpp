// Counting a GIF's images by walking its blocks, bounded by the file.
#include <cstring>

#include "platform/pictures/animation_datatype.h"

static bool Read(zvChunkFile* file, uint8_t* out, int32_t n) {
  return ReadChunkFileBuffered(file, out, n) == n;
}

// Skips a chain of data sub-blocks up to its zero-length terminator.
static bool SkipSubBlocks(zvChunkFile* file) {
  for (;;) {
    int32_t length = GetChunkFileByte(file);
    if (length < 0) return false;
    if (length == 0) return true;
    uint8_t skip[255];
    if (!Read(file, skip, length)) return false;
  }
}

static bool SkipColorTable(zvChunkFile* file, uint8_t flags) {
  if (!(flags & 0x80)) return true;
  uint8_t table[768];
  return Read(file, table, 3 * (2 << (flags & 7)));
}

int32_t CountGifImages(zvChunkFile* file, int32_t limit, int32_t* width, int32_t* height, uint64_t* imagePixels) {
  uint8_t head[13];
  if (!Read(file, head, 13)) return -1;
  if (std::memcmp(head, "GIF87a", 6) != 0 && std::memcmp(head, "GIF89a", 6) != 0) return -1;
  *width = head[6] | head[7] << 8;
  *height = head[8] | head[9] << 8;
  if (!SkipColorTable(file, head[10])) return -1;
  int32_t images = 0;
  while (images < limit) {
    int32_t block = GetChunkFileByte(file);
    if (block == 0x3B) break;  // trailer
    if (block == 0x21) {
      if (GetChunkFileByte(file) < 0 || !SkipSubBlocks(file)) return -1;
    } else if (block == 0x2C) {
      uint8_t descriptor[9];
      if (!Read(file, descriptor, 9) || !SkipColorTable(file, descriptor[8])) return -1;
      // An image may reach past the logical screen: the size grows with it.
      int32_t right = (descriptor[0] | descriptor[1] << 8) + (descriptor[4] | descriptor[5] << 8);
      int32_t bottom = (descriptor[2] | descriptor[3] << 8) + (descriptor[6] | descriptor[7] << 8);
      if (right > *width) *width = right;
      if (bottom > *height) *height = bottom;
      if (imagePixels != nullptr)
        *imagePixels += (uint64_t)(descriptor[4] | descriptor[5] << 8) * (uint64_t)(descriptor[6] | descriptor[7] << 8);
      if (GetChunkFileByte(file) < 0 || !SkipSubBlocks(file)) return -1;
      images++;
    } else {
      // A file cut short after whole images still counts them.
      return images > 0 && block < 0 ? images : -1;
    }
  }
  return images;
}
