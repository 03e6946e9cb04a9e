// The platform decoders behind a stream of kind 4: libsndfile for samples,
// libmpg123 for music.
#include <cstdlib>

#include "base/error_codes.h"
#include "platform/audio/mpeg_decoder.h"
#include "platform/audio/sample_decoder.h"
#include "sound/sound_readers.h"

// The decoder record is attached to the stream before the open, so a failed open still leaves it
// where ClosePlatformDecoder finds it and frees it.
int32_t OpenPlatformDecoder(zvSoundStream* s) {
  zvPlatformDecoder* d = static_cast<zvPlatformDecoder*>(std::calloc(1, sizeof(zvPlatformDecoder)));
  if (d == nullptr) return ZV_ERR_OUT_OF_MEMORY;
  s->decoder = d;
  zvDecodedFormat f = {};
  int32_t code = s->music ? OpenMpegDecoder(s->file, &d->mpeg, &f) : OpenSampleDecoder(s->file, &d->sample, &f);
  if (code != 0) return code;
  s->channels = f.channels;
  s->bits = f.bits;
  // Bytes per frame come from channels and bit depth: 2 channels of 16 bits give 2 * 16 / 8 = 4.
  s->bytesPerFrame = f.channels * f.bits / 8;
  s->rate = f.rate;
  s->frames = s->totalFrames = f.frames;
  // For example, 44100 frames at 4 bytes per frame give a data length of 176400.
  s->dataLength = f.frames * uint32_t(s->bytesPerFrame);
  s->framesPerReadUnit = f.framesPerUnit;
  s->bitRate = f.bitRate;
  return 0;
}

int32_t ReadPlatformFrames(zvSoundStream* s, uint8_t* buffer, int32_t n, int32_t* end) {
  zvPlatformDecoder* d = s->decoder;
  int32_t got;
  if (d->mpeg != nullptr) {
    got = ReadMpegDecoder(d->mpeg, buffer, n, end);
  } else {
    got = ReadSampleDecoder(d->sample, buffer, n);
    // The sample decoder has no end flag, so a read shorter than asked is taken as the end.
    if (got < n && end != nullptr) *end = 1;
  }
  // Position counts frames, not bytes, and grows by what really arrived.
  s->position += uint32_t(got);
  return got;
}

void SeekPlatformDecoder(zvSoundStream* s, uint32_t frame) {
  zvPlatformDecoder* d = s->decoder;
  int32_t r = d->mpeg != nullptr ? SeekMpegDecoder(d->mpeg, frame) : SeekSampleDecoder(d->sample, frame);
  // The position moves only when the seek succeeds, so a failed seek keeps the old one.
  if (r == 0) s->position = frame;
}

uint32_t PlatformDecoderTime(zvSoundStream* s) {
  zvPlatformDecoder* d = s->decoder;
  // The MPEG decoder reports its own position; the sample path uses the frames counted in
  // ReadPlatformFrames.
  uint32_t frame = d->mpeg != nullptr ? MpegDecoderPosition(d->mpeg) : s->position;
  // The product is taken in 64 bits: frame 66150 at 44100 Hz gives 1500 ms, and a rate of 0 gives
  // 0.
  return s->rate > 0 ? uint32_t(uint64_t(frame) * 1000 / uint32_t(s->rate)) : 0;
}

void ClosePlatformDecoder(zvSoundStream* s) {
  zvPlatformDecoder* d = s->decoder;
  if (d == nullptr) return;
  CloseMpegDecoder(d->mpeg);
  CloseSampleDecoder(d->sample);
  std::free(d);
  s->decoder = nullptr;
}
