// RIFF WAVE with PCM samples of 8 or 16 bits in one or two channels.
//
// Chunks are walked from byte 12 up to the first "data" chunk, which needs a
// valid "fmt " before it. 8-bit samples are unsigned in the file and 16-bit
// samples little-endian; both are turned into the player's PCM layout.
#include <cstring>

#include "player/platform/chunk_file.h"
#include "sound/sound_bytes.h"
#include "sound/sound_readers.h"

enum { ZV_WAVE_FORMAT_PCM = 1 };

int32_t OpenWaveSound(zvSoundStream* s) {
  const int64_t fileSize = SoundFileSize(s->file);
  int64_t offset = 12;
  for (;;) {
    uint8_t c[8];
    if (offset + 8 > fileSize || ReadSoundBytes(s->file, offset, c, 8) != 8) return -1;
    const uint32_t size = GetLE32(c + 4);
    if (std::memcmp(c, "fmt ", 4) == 0) {
      uint8_t f[16];
      if (size != 16 || ReadSoundBytes(s->file, offset + 8, f, 16) != 16) return -1;
      const uint32_t channels = GetLE16(f + 2);
      const uint32_t bits = GetLE16(f + 14);
      // Only one or two channels: more would be read as mono frames of
      // interleaved channels; such files go to the platform decoder.
      if (GetLE16(f) != ZV_WAVE_FORMAT_PCM || (bits != 8 && bits != 16) || channels < 1 || channels > 2)
        return -1;
      s->channels = int32_t(channels);
      s->rate = GetLE32(f + 4) > INT32_MAX ? 0 : int32_t(GetLE32(f + 4));
      s->bits = int32_t(bits);
    } else if (std::memcmp(c, "data", 4) == 0) {
      if (s->rate == 0) return -1;  // no valid "fmt " before the data
      s->dataOffset = int32_t(offset + 8);
      s->bytesPerFrame = s->channels * s->bits / 8;
      int64_t length = size;
      if (length > fileSize - s->dataOffset) length = fileSize - s->dataOffset;
      s->frames = s->totalFrames = uint32_t(length / s->bytesPerFrame);
      s->dataLength = s->frames * uint32_t(s->bytesPerFrame);
      return 0;
    }
    offset += 8 + int64_t(size);  // no pad byte
  }
}

int32_t ReadWaveFrames(zvSoundStream* s, uint8_t* buffer, int32_t n) {
  const int64_t offset = int64_t(s->dataOffset) + int64_t(s->position) * s->bytesPerFrame;
  const int32_t got = ReadSoundBytes(s->file, offset, buffer, n * s->bytesPerFrame) / s->bytesPerFrame;
  const size_t bytes = size_t(got) * size_t(s->bytesPerFrame);
  if (s->bits == 8) {
    for (size_t i = 0; i < bytes; i++) buffer[i] ^= 0x80;  // unsigned to signed
  } else {
    for (size_t i = 0; i + 1 < bytes; i += 2) {
      uint8_t t = buffer[i];
      buffer[i] = buffer[i + 1];
      buffer[i + 1] = t;
    }
  }
  return got;
}
