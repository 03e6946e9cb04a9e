// Opening a sound file as a stream: identification from its first bytes,
// the reader of its kind or else the platform decoder, and the reads and
// seeks every reader shares.
#include "sound/sound_stream.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "base/error_codes.h"
#include "platform/files/chunk_file.h"
#include "player/runtime.h"
#include "sound/sound_readers.h"

// Identification looks at no more than this many of the head's bytes, though IdentifySound itself
// needs only 12.
enum { ZV_SOUND_ID_BYTES = 64 };

int32_t BytesPerFrame(int32_t formatCode) {
  switch (formatCode) {
    case 0:
      return 1;
    case 1:
    case 2:
      return 2;
    case 3:
      return 4;
    default:
      return 0;
  }
}

// Bit 1 marks 16 bits and bit 0 marks stereo: 2 channels of 16 bits give 3. Any channel count
// other than 2 adds nothing.
int32_t SoundFormatCode(int32_t channels, int32_t bits) {
  if (bits != 8 && bits != 16) return -1;
  return (bits == 16 ? 2 : 0) + (channels == 2 ? 1 : 0);
}

const char* SoundKindName(int32_t kind) {
  switch (kind) {
    case ZV_SOUND_8SVX:
      return "IFF 8SVX";
    case ZV_SOUND_16SV:
      return "IFF 16SV";
    case ZV_SOUND_WAVE:
      return "RIFF WAVE";
    case ZV_SOUND_DECODER:
      return "MPEG Audio";
    default:
      return nullptr;
  }
}

// Both forms hold the four tag bytes, four size bytes and then the type at byte 8, so fewer than
// 12 bytes always give unknown.
static int32_t IdentifySound(const uint8_t* id, int32_t n) {
  if (n >= 12 && std::memcmp(id, "FORM", 4) == 0) {
    if (std::memcmp(id + 8, "8SVX", 4) == 0) return ZV_SOUND_8SVX;
    if (std::memcmp(id + 8, "16SV", 4) == 0) return ZV_SOUND_16SV;
  }
  if (n >= 12 && std::memcmp(id, "RIFF", 4) == 0 && std::memcmp(id + 8, "WAVE", 4) == 0) return ZV_SOUND_WAVE;
  return ZV_SOUND_UNKNOWN;
}

static int32_t OpenOwnReader(zvSoundStream* s) {
  switch (s->kind) {
    case ZV_SOUND_8SVX:
    case ZV_SOUND_16SV:
      return OpenIffSound(s);
    case ZV_SOUND_WAVE:
      return OpenWaveSound(s);
    default:
      return -1;
  }
}

// The file is identified from its head, and its own reader opens it if it accepts it. Otherwise
// the platform decoder opens it. A failed open leaves *out null, and the scoped stream closes the
// file with it.
int32_t OpenSoundStream(const char* name, int32_t music, zvSoundStream** out) {
  *out = nullptr;
  SetErrorArgText(name);
  zvOwnedChunkFile held(OpenChunkFile(name, ZV_FILE_READ));
  if (held == nullptr) return ZV_ERR_CANNOT_READ_FILE;
  // calloc zeroes the record, so a reader can treat a rate still at 0 as no format having been
  // read.
  zvOwnedSoundStream stream(static_cast<zvSoundStream*>(std::calloc(1, sizeof(zvSoundStream))));
  if (stream == nullptr) return ZV_ERR_OUT_OF_MEMORY;
  zvSoundStream* s = stream.get();
  zvChunkFile* file = held.release();  // the stream's from here on: CloseStream closes it
  // A failed read counts as an empty head, which identifies as unknown.
  const int32_t got = ReadChunkFile(file, s->head, int32_t(sizeof s->head));
  s->headLength = got < 0 ? 0 : got;
  s->music = music ? 1 : 0;
  s->file = file;
  s->framesPerReadUnit = 1;
  s->kind = IdentifySound(s->head, s->headLength < ZV_SOUND_ID_BYTES ? s->headLength : ZV_SOUND_ID_BYTES);
  if (OpenOwnReader(s) != 0) {
    // Nothing of a refused reader's guesses stays in the record.
    std::memset(s, 0, offsetof(zvSoundStream, headLength));
    s->music = music ? 1 : 0;
    s->file = file;
    int32_t code = OpenPlatformDecoder(s);
    if (code != 0) return code;
    s->kind = ZV_SOUND_DECODER;
  }
  // Both paths fill channels and bits first; any depth but 8 or 16 gives -1.
  s->formatCode = SoundFormatCode(s->channels, s->bits);
  *out = stream.release();
  return 0;
}

int32_t ReadStreamFrames(zvSoundStream* s, uint8_t* buffer, int32_t frames, int32_t* end) {
  if (end != nullptr) *end = 0;
  if (frames < 0) frames = 0;
  int32_t got;
  if (s->kind == ZV_SOUND_DECODER) {
    got = ReadPlatformFrames(s, buffer, frames, end);
  } else {
    int32_t n = frames;
    // Example: 1000 frames at position 950 with 100 asked: n is cut to 50 and *end is set.
    uint32_t left = s->position < s->frames ? s->frames - s->position : 0;
    if (uint32_t(n) > left) {
      n = int32_t(left);
      if (end != nullptr) *end = 1;
    }
    got = n == 0 ? 0 : s->kind == ZV_SOUND_WAVE ? ReadWaveFrames(s, buffer, n) : ReadIffSoundFrames(s, buffer, n);
    // A file that shrank under us reads as its end.
    if (got < n && end != nullptr) *end = 1;
    // Only frames actually read move the position.
    s->position += uint32_t(got);
  }
  s->framesRead = got;
  // For the platform decoder, bytesPerFrame is whatever its open filled in.
  s->bytesRead = got * s->bytesPerFrame;
  return got;
}

void SeekStream(zvSoundStream* s, uint32_t frame) {
  if (s->kind == ZV_SOUND_DECODER) {
    SeekPlatformDecoder(s, frame);
  } else if (frame < s->frames) {
    s->position = frame;
  } else {
    return;
  }
  if (s->rate > 0) {
    // Example: frame 66150 at rate 44100 gives 1 s and 500000 us.
    s->positionSeconds = int32_t(frame / uint32_t(s->rate));
    s->positionMicros = int32_t(uint64_t(frame % uint32_t(s->rate)) * 1000000 / uint32_t(s->rate));
  }
}

int64_t StreamTimeMs(zvSoundStream* s) {
  if (s->kind == ZV_SOUND_DECODER) return PlatformDecoderTime(s);
  // Example: position 22050 at rate 44100 gives 500 ms; a rate of 0 gives 0.
  return s->rate > 0 ? int64_t(uint32_t(uint64_t(s->position) * 1000 / uint64_t(s->rate))) : 0;
}

void CloseStream(zvSoundStream* s) {
  if (s == nullptr) return;
  // Every kind goes through the decoder close, then the file, the split buffer and the record are
  // freed.
  ClosePlatformDecoder(s);
  CloseChunkFile(s->file);
  std::free(s->splitBuffer);
  std::free(s);
}
