// The MPEG audio probe: frame headers read by the layout of the standard.
#include "platform/audio/mpeg_probe.h"

#include <cstdint>
#include <cstring>

#include "platform/files/chunk_file.h"

enum {
  ZV_ID3_HEADER = 10,
  ZV_ID3_TAGS_MAX = 4,         // tags in a row before the audio
  ZV_MPEG_FRAME_MAX = 2881,    // the longest frame of any layer, rate and bit rate
  ZV_MPEG_WINDOW = 2 * ZV_MPEG_FRAME_MAX + 4 + 1024,  // two frames and some padding after a tag
};

struct zvMpegHeader {
  int version;  // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
  int layer;    // 1, 2 or 3
  int rate;     // Hz
  int length;   // bytes of the frame, header included; 0 for free format
};

static const uint16_t kBitRates[2][3][15] = {
    // MPEG-1: layers I, II, III
    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
    // MPEG-2 and 2.5
    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}},
};

static const int kRates[3] = {44100, 48000, 32000};

// A frame header at p (4 bytes); false for anything the standard reserves.
static bool ReadHeader(const uint8_t* p, zvMpegHeader* h) {
  if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) return false;
  const int version = (p[1] >> 3) & 3, layerBits = (p[1] >> 1) & 3;
  const int bitRateIndex = p[2] >> 4, rateIndex = (p[2] >> 2) & 3, padding = (p[2] >> 1) & 1;
  if (version == 1 || layerBits == 0 || bitRateIndex == 15 || rateIndex == 3 || (p[3] & 3) == 2) return false;
  h->version = version;
  h->layer = 4 - layerBits;
  h->rate = kRates[rateIndex] >> (version == 3 ? 0 : version == 2 ? 1 : 2);
  const int bitRate = kBitRates[version == 3 ? 0 : 1][h->layer - 1][bitRateIndex] * 1000;
  if (h->layer == 1) {
    h->length = (12 * bitRate / h->rate + padding) * 4;
  } else {
    const int perSlot = h->layer == 3 && version != 3 ? 72 : 144;
    h->length = perSlot * bitRate / h->rate + padding;
  }
  return true;
}

static bool SameStream(const zvMpegHeader& a, const zvMpegHeader& b) {
  return a.version == b.version && a.layer == b.layer && a.rate == b.rate;
}

// The bytes after the ID3v2 tags at the file's start: their offset, or -1
// when a tag's size is not one.
static int64_t SkipTags(zvChunkFile* file) {
  int64_t offset = 0;
  for (int tags = 0; tags < ZV_ID3_TAGS_MAX; tags++) {
    uint8_t h[ZV_ID3_HEADER];
    if (SeekChunkFile(file, int32_t(offset), 1) < 0 || ReadChunkFile(file, h, ZV_ID3_HEADER) != ZV_ID3_HEADER ||
        std::memcmp(h, "ID3", 3) != 0)
      return offset;
    if (h[3] == 0xFF || h[4] == 0xFF || ((h[6] | h[7] | h[8] | h[9]) & 0x80) != 0) return -1;
    const int64_t size = int64_t(h[6]) << 21 | int64_t(h[7]) << 14 | int64_t(h[8]) << 7 | h[9];
    offset += ZV_ID3_HEADER + size + ((h[5] & 0x10) != 0 ? ZV_ID3_HEADER : 0);
    if (offset > INT32_MAX - ZV_MPEG_WINDOW) return -1;
  }
  return offset;
}

bool StartsWithMpegFrames(zvChunkFile* file) {
  const int64_t start = SkipTags(file);
  if (start < 0 || SeekChunkFile(file, int32_t(start), 1) < 0) return false;
  uint8_t window[ZV_MPEG_WINDOW];
  const int32_t got = ReadChunkFile(file, window, ZV_MPEG_WINDOW);
  if (got < 4) return false;
  // Taggers may leave zero padding after a tag that its size does not count.
  int32_t at = 0;
  if (start > 0) {
    while (at < got - 4 && window[at] == 0) at++;
  }
  zvMpegHeader first;
  if (!ReadHeader(window + at, &first)) return false;
  int32_t next = at + first.length;
  if (first.length == 0) {
    // Free format: the frame ends where the next header of the stream begins.
    for (next = at + 4; next + 4 <= got; next++) {
      zvMpegHeader h;
      if (window[next] == 0xFF && ReadHeader(window + next, &h) && SameStream(h, first) && h.length == 0) break;
    }
  }
  if (first.length != 0 && first.length < 4) return false;
  // A stream of one frame ends there (or at an ID3v1 tag).
  if (next == got && file->size >= 0 && start + next == file->size) return true;
  if (next + 3 <= got && std::memcmp(window + next, "TAG", 3) == 0) return true;
  zvMpegHeader second;
  return next + 4 <= got && ReadHeader(window + next, &second) && SameStream(first, second) &&
         (first.length == 0) == (second.length == 0);
}
