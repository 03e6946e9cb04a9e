// libsndfile over a zvChunkFile.
#include "platform/audio/sample_decoder.h"

#include <sndfile.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "base/error_codes.h"
#include "base/owned_memory.h"
#include "platform/files/chunk_file.h"
#include "platform/files/decoder_io.h"

// Caps how many frames one libsndfile read converts, which also sizes the float block each decoder
// allocates.
enum { ZV_DECODE_BLOCK = 4096 };  // frames converted at a time

struct zvSampleDecoder {
  SNDFILE* file;
  zvChunkFile* source;
  // Can exceed channels: it is the stride of each frame in block, while only the first channels
  // samples of a frame are delivered.
  int32_t fileChannels;  // the file's own count
  int32_t channels;      // what we deliver
  int32_t bits;
  float* block;          // ZV_DECODE_BLOCK frames of the file's channels
};

static sf_count_t VioLength(void* user) { return static_cast<zvChunkFile*>(user)->size; }

static sf_count_t VioSeek(sf_count_t offset, int whence, void* user) {
  return SeekDecoderInput(static_cast<zvChunkFile*>(user), offset, whence);
}

static sf_count_t VioRead(void* ptr, sf_count_t count, void* user) {
  int64_t got = ReadDecoderInput(static_cast<zvChunkFile*>(user), ptr, count);
  // libsndfile gets 0 bytes instead of a negative count when the chunk file read fails.
  return got < 0 ? 0 : got;
}

// The decoder only opens files with SFM_READ, so nothing is ever written through this.
static sf_count_t VioWrite(const void*, sf_count_t, void*) { return 0; }
static sf_count_t VioTell(void* user) { return static_cast<zvChunkFile*>(user)->position; }

// Full scale 1.0 to 16 bits, clipped; NaN is silence.
static int16_t FloatToSample(float v) {
  const float scaled = v * 32768.0f;
  // A NaN is the only value that is unequal to itself.
  if (scaled != scaled) return 0;
  if (scaled <= -32768.0f) return -32768;
  // Clips at 32767 because full scale 1.0 scales to 32768, which would overflow int16_t.
  if (scaled >= 32767.0f) return 32767;
  return int16_t(std::lrintf(scaled));
}

// Only 8-bit PCM subformats are delivered as 8 bits; every other subformat is delivered as 16.
static int32_t DeliveredBits(int format) {
  switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
      return 8;
    default:
      return 16;
  }
}

// A sound file held by a scope, closed on every way out of it.
struct zvCloseSoundFile {
  void operator()(SNDFILE* file) const { sf_close(file); }
};

int32_t OpenSampleDecoder(zvChunkFile* file, zvSampleDecoder** out, zvDecodedFormat* format) {
  *out = nullptr;
  if (SeekChunkFile(file, 0, 1) < 0) return ZV_ERR_CANNOT_LOAD_SAMPLE;
  // One table serves every decoder: the zvChunkFile passed as the user pointer tells the callbacks
  // which file to use.
  static SF_VIRTUAL_IO io = {VioLength, VioSeek, VioRead, VioWrite, VioTell};
  SF_INFO info = {};
  std::unique_ptr<SNDFILE, zvCloseSoundFile> sf(sf_open_virtual(&io, SFM_READ, &info, file));
  if (sf == nullptr) return ZV_ERR_CANNOT_LOAD_SAMPLE;
  // A 6-channel file gives channels 2; a mono file gives 1.
  const int32_t channels = info.channels >= 2 ? 2 : 1;
  const int32_t bits = DeliveredBits(info.format);
  const int64_t bytesPerFrame = int64_t(channels) * bits / 8;
  // Keeps frames times bytesPerFrame within 32 bits: for 16-bit stereo, bytesPerFrame is 4 and
  // frames may be at most 1073741823.
  if (info.channels < 1 || info.samplerate < 1 || info.frames < 0 || info.frames > int64_t(UINT32_MAX) / bytesPerFrame ||
      info.channels > 1024)
    return ZV_ERR_CANNOT_LOAD_SAMPLE;
  zvOwnedMemory<zvSampleDecoder> decoder(static_cast<zvSampleDecoder*>(std::calloc(1, sizeof(zvSampleDecoder))));
  // Holds every channel of the file because sf_readf_float writes whole frames.
  zvOwnedMemory<float> block = AllocOwned<float>(sizeof(float) * ZV_DECODE_BLOCK * size_t(info.channels));
  if (decoder == nullptr || block == nullptr) return ZV_ERR_OUT_OF_MEMORY;
  // Ownership moves into the decoder only after both allocations succeed, so an early return frees
  // everything.
  zvSampleDecoder* d = decoder.release();
  d->file = sf.release();
  d->source = file;
  d->fileChannels = info.channels;
  d->channels = channels;
  d->bits = bits;
  d->block = block.release();
  format->channels = channels;
  format->bits = bits;
  format->rate = info.samplerate;
  format->frames = uint32_t(info.frames);
  format->framesPerUnit = 1;
  format->bitRate = 0;
  *out = d;
  return 0;
}

int32_t ReadSampleDecoder(zvSampleDecoder* d, uint8_t* out, int32_t n) {
  int32_t done = 0;
  while (done < n) {
    sf_count_t want = n - done < ZV_DECODE_BLOCK ? n - done : ZV_DECODE_BLOCK;
    // Read as floats of full scale 1.0, which every format has (libsndfile
    // hands floating-point data to 16-bit reads unscaled), and clipped here.
    sf_count_t got = sf_readf_float(d->file, d->block, want);
    if (got <= 0) break;
    for (sf_count_t i = 0; i < got; i++) {
      // Steps by the file's channel count but reads only the delivered channels, which drops any
      // channels past the first two.
      const float* frame = d->block + i * d->fileChannels;
      for (int32_t c = 0; c < d->channels; c++) {
        const int16_t v = FloatToSample(frame[c]);
        if (d->bits == 8) {
          *out++ = uint8_t(v >> 8);
        } else {
          std::memcpy(out, &v, 2);
          out += 2;
        }
      }
    }
    done += int32_t(got);
    // A short read means the file has ended, so the loop stops early.
    if (got < want) break;
  }
  return done;
}

int32_t SeekSampleDecoder(zvSampleDecoder* d, uint32_t frame) {
  // sf_seek returns a negative value when it cannot reach the frame.
  return sf_seek(d->file, frame, SEEK_SET) < 0 ? -1 : 0;
}

void CloseSampleDecoder(zvSampleDecoder* d) {
  if (d == nullptr) return;
  // The zvChunkFile in source is not closed here because it stays the caller's.
  sf_close(d->file);
  std::free(d->block);
  std::free(d);
}
