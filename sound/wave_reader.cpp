// RIFF WAVE with PCM samples of 8 or 16 bits in one or two channels.
//
// Chunks are walked from byte 12 up to the first "data" chunk, which needs a
// valid "fmt " before it. 8-bit samples are unsigned in the file and 16-bit
// samples little-endian; both are turned into the player's PCM layout.
#include <bit>
#include <cstring>

#include "platform/files/chunk_file.h"
#include "sound/sound_bytes.h"
#include "sound/sound_readers.h"

enum { ZV_WAVE_FORMAT_PCM = 1 };

int32_t OpenWaveSound(zvSoundStream* s) {
  const int64_t fileSize = SoundFileSize(s->file);
  int64_t offset = 12;
  for (;;) {
    uint8_t c[8];
    if (offset + 8 > fileSize || ReadSoundBytes(s, offset, c, 8) != 8) return -1;
    const uint32_t size = GetLE32(c + 4);
    if (std::memcmp(c, "fmt ", 4) == 0) {
      uint8_t f[16];
      if (size != 16 || ReadSoundBytes(s, offset + 8, f, 16) != 16) return -1;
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

// 8-bit unsigned to signed, in place.
static void SignBytes(uint8_t* p, size_t bytes) {
  for (size_t i = 0; i < bytes; i++) p[i] ^= 0x80;
}

enum { ZV_WAVE_READ_BLOCK = 65536 };  // converted while still in the cache

int32_t ReadWaveFrames(zvSoundStream* s, uint8_t* buffer, int32_t n) {
  const int64_t offset = int64_t(s->dataOffset) + int64_t(s->position) * s->bytesPerFrame;
  if (offset > INT32_MAX || SeekChunkFile(s->file, int32_t(offset), 1) < 0) return 0;
  const size_t want = size_t(n) * size_t(s->bytesPerFrame);
  // Samples that need no conversion are read in one go.
  const bool asTheyAre = s->bits == 16 && std::endian::native == std::endian::little;
  size_t done = 0;
  while (done < want) {
    const size_t part = asTheyAre || want - done < ZV_WAVE_READ_BLOCK ? want - done : size_t(ZV_WAVE_READ_BLOCK);
    const int32_t got = ReadChunkFile(s->file, buffer + done, int32_t(part));
    if (got <= 0) break;
    if (s->bits == 8) SignBytes(buffer + done, size_t(got));
    else LittleEndianSamplesToHost(buffer + done, size_t(got));
    done += size_t(got);
    if (size_t(got) < part) break;
  }
  return int32_t(done / size_t(s->bytesPerFrame));
}
