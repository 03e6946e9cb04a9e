// IFF 8SVX and IFF 16SV: one reader for 8-bit and 16-bit samples.
//
// The form starts with a VHDR of 20 bytes (the rate at byte 32, the
// compression at byte 35); chunks follow from byte 40 up to the first BODY.
// 16SV samples are big-endian in the file.
// A CHAN chunk whose first four bytes read 6 makes the sound stereo; a
// stereo body holds all left samples, then all right samples.
#include <cstdlib>
#include <cstring>

#include "platform/files/chunk_file.h"
#include "sound/sound_bytes.h"
#include "sound/sound_readers.h"

enum { ZV_IFF_HEADER = 40, ZV_IFF_CHAN_STEREO = 6 };

int32_t OpenIffSound(zvSoundStream* s) {
  uint8_t h[ZV_IFF_HEADER];
  if (ReadSoundBytes(s, 0, h, ZV_IFF_HEADER) != ZV_IFF_HEADER) return -1;
  if (std::memcmp(h + 12, "VHDR", 4) != 0 || GetBE32(h + 16) != 20) return -1;
  s->rate = GetBE16(h + 32);
  s->compression = h[35];
  if (s->compression != 0 || s->rate == 0) return -1;

  // The chunk walk: offsets in 64 bits, each chunk strictly after the one
  // before, so that no size can send it back or around.
  const int64_t fileSize = SoundFileSize(s->file);
  int64_t offset = ZV_IFF_HEADER;
  int32_t stereo = 0;
  int64_t declared = 0;
  for (;;) {
    uint8_t c[8];
    if (offset + 8 > fileSize || ReadSoundBytes(s, offset, c, 8) != 8) return -1;
    const uint32_t size = GetBE32(c + 4);
    if (std::memcmp(c, "BODY", 4) == 0) {
      s->dataOffset = int32_t(offset + 8);
      declared = size;
      break;
    }
    if (std::memcmp(c, "CHAN", 4) == 0) {
      uint8_t v[4];
      if (ReadSoundBytes(s, offset + 8, v, 4) != 4) return -1;
      stereo = GetBE32(v) == ZV_IFF_CHAN_STEREO;
      offset += 8 + 4;  // only the four bytes read: no rest, no pad byte
    } else {
      offset += 8 + int64_t(size);  // no pad byte
    }
  }

  const int64_t present = fileSize - s->dataOffset;
  const int32_t sampleSize = s->kind == ZV_SOUND_16SV ? 2 : 1;
  s->bits = 8 * sampleSize;
  s->channels = stereo ? 2 : 1;
  s->bytesPerFrame = s->channels * sampleSize;

  // Frames as declared, then cut to the bytes really in the file: a stereo
  // body needs each frame's sample in both blocks.
  const int64_t blockFrames = declared / s->bytesPerFrame;
  int64_t frames = blockFrames;
  if (stereo) {
    int64_t rightPresent = (present - blockFrames * sampleSize) / sampleSize;
    if (rightPresent < frames) frames = rightPresent < 0 ? 0 : rightPresent;
  } else if (present / s->bytesPerFrame < frames) {
    frames = present / s->bytesPerFrame;
  }
  s->blockFrames = uint32_t(blockFrames);
  s->frames = s->totalFrames = uint32_t(frames);
  s->dataLength = uint32_t(frames * s->bytesPerFrame);
  return 0;
}

// One channel block's samples into every second slot of the output.
static int32_t ReadBlock(zvSoundStream* s, int64_t offset, uint8_t* out, int32_t n, int32_t sampleSize) {
  const uint32_t need = uint32_t(n) * uint32_t(sampleSize);
  if (s->splitBufferSize < need) {
    uint8_t* grown = static_cast<uint8_t*>(std::realloc(s->splitBuffer, need));
    if (grown == nullptr) return 0;
    s->splitBuffer = grown;
    s->splitBufferSize = need;
  }
  int32_t got = ReadSoundBytes(s, offset, s->splitBuffer, int32_t(need)) / sampleSize;
  if (sampleSize == 2) BigEndianSamplesToHost(s->splitBuffer, size_t(got) * 2);
  const int32_t step = 2 * sampleSize;
  for (int32_t i = 0; i < got; i++)
    std::memcpy(out + size_t(i) * step, s->splitBuffer + size_t(i) * sampleSize, size_t(sampleSize));
  return got;
}

int32_t ReadIffSoundFrames(zvSoundStream* s, uint8_t* buffer, int32_t n) {
  const int32_t sampleSize = s->bits / 8;
  if (s->channels == 1) {
    int64_t offset = int64_t(s->dataOffset) + int64_t(s->position) * s->bytesPerFrame;
    const int32_t got = ReadSoundBytes(s, offset, buffer, n * s->bytesPerFrame) / s->bytesPerFrame;
    if (sampleSize == 2) BigEndianSamplesToHost(buffer, size_t(got) * 2);
    return got;
  }
  int64_t left = int64_t(s->dataOffset) + int64_t(s->position) * sampleSize;
  int64_t right = int64_t(s->dataOffset) + (int64_t(s->blockFrames) + s->position) * sampleSize;
  int32_t a = ReadBlock(s, left, buffer, n, sampleSize);
  int32_t b = ReadBlock(s, right, buffer + sampleSize, n, sampleSize);
  return a < b ? a : b;
}
