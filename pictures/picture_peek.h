// What the readers of picture headers share.
#pragma once

#include <cstdint>

#include "pictures/picture_decode.h"

// Sets what a header claims; true.
inline bool ClaimPicture(zvPictureHeader* header, int32_t format, int64_t width, int64_t height) {
  header->format = format;
  header->width = width;
  header->height = height;
  return true;
}

inline uint32_t LoadPeekLE32(const uint8_t* p) {
  return (uint32_t)p[3] << 24 | (uint32_t)p[2] << 16 | (uint32_t)p[1] << 8 | p[0];
}

// A decimal number as scanf's %d reads it, from *at on (moved past it); false
// when there is none or it passes what an int holds.
bool ScanInt(const char** at, int64_t* value);

// Reads n bytes at offset; false when the file ends first.
bool ReadPictureBytes(zvChunkFile* file, int64_t offset, uint8_t* out, int32_t n);

// The headers that need more than the file's first bytes (head: the first
// 32, zero past the end of a shorter file).
bool PeekGif(zvChunkFile* file, const uint8_t* head, zvPictureHeader* header);
bool PeekJpeg(zvChunkFile* file, const uint8_t* head, zvPictureHeader* header);
bool PeekIcon(zvChunkFile* file, const uint8_t* head, zvPictureHeader* header);
bool PeekTiff(zvChunkFile* file, const uint8_t* head, zvPictureHeader* header);
// Our own readers' (picture_pcx.cpp, picture_icon.cpp).
bool PeekPcx(zvChunkFile* file, const uint8_t* head, zvPictureHeader* header);
