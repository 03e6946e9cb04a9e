// Loading samples whole.
#include "sound/sample_file.h"

#include <cstdlib>
#include <cstring>

#include "base/error_codes.h"
#include "base/owned_memory.h"
#include "sound/sound_stream.h"

// The most frames one ReadStreamFrames call is asked for, and the first capacity of a decoder's
// buffer.
enum { ZV_SAMPLE_READ_FRAMES = 65536 };

// Reads every frame. A decoder's frame count comes from the file's header
// and may promise more than the file holds, so its buffer grows with the
// data that really arrives instead of being allocated whole up front; the
// own readers' counts are already cut to the bytes present.
static uint8_t* ReadAllFrames(zvSoundStream* s, uint32_t* frames) {
  const size_t bpf = size_t(s->bytesPerFrame);
  // For example, a decoder claiming 200000 frames starts with room for 65536, and the own readers
  // get all their frames at once.
  size_t capacity = s->kind == ZV_SOUND_DECODER ? (s->frames < uint32_t(ZV_SAMPLE_READ_FRAMES) ? s->frames : uint32_t(ZV_SAMPLE_READ_FRAMES))
                                                : s->frames;
  // The extra byte keeps the request at one byte or more when the frame count is 0.
  zvOwnedMemory<uint8_t> data = AllocOwned<uint8_t>(capacity * bpf + 1);
  size_t done = 0;
  // The loop ends when every promised frame is in, or when an allocation fails, in which case null
  // is returned.
  while (data != nullptr && done < s->frames) {
    if (done == capacity) {
      // Capacity doubles but never passes the promised count: 65536, then 131072, then 200000.
      size_t grown = capacity * 2 < s->frames ? capacity * 2 : s->frames;
      uint8_t* bigger = static_cast<uint8_t*>(std::realloc(data.get(), grown * bpf + 1));
      // A failed realloc leaves the old block in place, and data still owns it and frees it on
      // return.
      if (bigger == nullptr) return nullptr;
      (void)data.release();  // realloc took it
      data.reset(bigger);
      capacity = grown;
    }
    size_t want = capacity - done;
    // A read stays within both the free room and the per-call limit.
    if (want > ZV_SAMPLE_READ_FRAMES) want = ZV_SAMPLE_READ_FRAMES;
    int32_t end = 0;
    int32_t got = ReadStreamFrames(s, data.get() + done * bpf, int32_t(want), &end);
    done += size_t(got);
    // A read of zero frames or an end flag stops the loop early, so done can be below the header's
    // count.
    if (got == 0 || end) break;
  }
  *frames = uint32_t(done);
  return data.release();
}

int32_t LoadSampleFile(const char* name, zvSampleBuffer** out, uint32_t* dataLength, int32_t* rate,
                       int32_t* formatCode) {
  *out = nullptr;
  zvSoundStream* opened;
  int32_t code = OpenSoundStream(name, 0, &opened);
  if (code != 0) return code;
  // The stream is closed on every return from here on.
  zvOwnedSoundStream stream(opened);
  zvSoundStream* s = stream.get();
  // A stream that reports no data length, frame size or bits cannot be held whole.
  if (s->dataLength == 0 || s->bytesPerFrame == 0 || s->bits == 0) return ZV_ERR_STREAM_AS_SAMPLE;
  if (s->formatCode == -1) return ZV_ERR_SOUND_BITS;
  zvOwnedSampleBuffer b(static_cast<zvSampleBuffer*>(std::calloc(1, sizeof(zvSampleBuffer))));
  uint32_t frames = 0;
  // The frames are read only when the record was allocated, so a failed calloc also ends at the
  // out-of-memory return below.
  uint8_t* data = b == nullptr ? nullptr : ReadAllFrames(s, &frames);
  if (data == nullptr) return ZV_ERR_OUT_OF_MEMORY;
  b->data = data;
  b->bits = s->bits;
  b->bytesPerFrame = s->bytesPerFrame;
  b->channels = s->channels;
  b->frames = int32_t(frames);
  *dataLength = frames * uint32_t(s->bytesPerFrame);
  *rate = s->rate;
  *formatCode = s->formatCode;
  // The stream is closed before the buffer is handed out; the buffer does not depend on it.
  stream.reset();
  *out = b.release();
  return 0;
}

int32_t CreateSampleBuffer(const int8_t* data, int32_t frames, zvSampleBuffer** out, int32_t* formatCode) {
  *out = nullptr;
  // A negative count is turned away before any size is computed from it.
  if (frames < 0) return ZV_ERR_OUT_OF_MEMORY;
  zvOwnedSampleBuffer b(static_cast<zvSampleBuffer*>(std::calloc(1, sizeof(zvSampleBuffer))));
  zvOwnedMemory<uint8_t> copy = AllocOwned<uint8_t>(size_t(frames) + 1);
  if (b == nullptr || copy == nullptr) return ZV_ERR_OUT_OF_MEMORY;
  // memcpy is skipped for zero frames, so data is not read at all then.
  if (frames > 0) std::memcpy(copy.get(), data, size_t(frames));
  b->data = copy.release();
  b->bits = 8;
  b->bytesPerFrame = 1;
  b->channels = 1;
  b->frames = frames;
  *formatCode = 0;
  *out = b.release();
  return 0;
}

void FreeSampleBuffer(zvSampleBuffer* b) {
  if (b == nullptr) return;
  std::free(b->data);
  std::free(b);
}

bool IsSampleFile(const char* name) {
  zvSoundStream* s;
  if (OpenSoundStream(name, 0, &s) != 0) return false;
  // The same test as LoadSampleFile's first check; the format code is not looked at here.
  bool ok = s->dataLength != 0 && s->bytesPerFrame != 0 && s->bits != 0;
  CloseStream(s);
  return ok;
}
