// libmpg123 over a zvChunkFile.
#include "platform/audio/mpeg_decoder.h"

#include <mpg123.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "base/error_codes.h"
#include "platform/audio/mpeg_probe.h"
#include "platform/files/chunk_file.h"
#include "platform/files/decoder_io.h"

enum {
  ZV_MPEG_FAILURES = 99,     // decoding errors in a row before a read gives up
  // 1152 stereo frames of 16-bit samples, 4 bytes per frame, so one block holds the samples of one
  // layer II or III MPEG frame.
  ZV_MPEG_BLOCK = 1152 * 4,  // bytes decoded at a time
};

// The handle plus a staging block: mpg123_read writes there, then whole 4-byte frames are copied
// to the caller.
struct zvMpegDecoder {
  mpg123_handle* handle;
  int16_t block[ZV_MPEG_BLOCK / 2];
};

// The library reads and seeks through these once mpg123_replace_reader_handle is set and
// mpg123_open_handle gets the file as the user handle.
static ssize_t MpegRead(void* user, void* buffer, size_t n) {
  return ReadDecoderInput(static_cast<zvChunkFile*>(user), buffer, int64_t(n));
}

static off_t MpegSeek(void* user, off_t offset, int whence) {
  return SeekDecoderInput(static_cast<zvChunkFile*>(user), offset, whence);
}

// std::call_once runs mpg123_init at most once, even when decoders open on several threads.
static void StartLibrary() {
  static std::once_flag once;
  std::call_once(once, [] { mpg123_init(); });
}

// Stereo 16-bit at every rate the library knows.
static void ForceStereo(mpg123_handle* h) {
  mpg123_param(h, MPG123_ADD_FLAGS, MPG123_FORCE_STEREO | MPG123_QUIET, 0.0);  // gapless stays on
  // Clearing every accepted format first leaves stereo signed 16-bit as the only output, so each
  // output frame is exactly 4 bytes.
  mpg123_format_none(h);
  const long* rates = nullptr;
  size_t count = 0;
  mpg123_rates(&rates, &count);
  for (size_t i = 0; i < count; i++) mpg123_format(h, rates[i], MPG123_STEREO, MPG123_ENC_SIGNED_16);
}

// True when a first frame decodes to audio.
static bool DecodesFirstFrame(mpg123_handle* h) {
  // The first decode may report only MPG123_NEW_FORMAT, so a few calls are allowed; any other code
  // than OK fails at once.
  for (int tries = 0; tries < 4; tries++) {
    off_t frame;
    unsigned char* audio;
    size_t bytes;
    int r = mpg123_decode_frame(h, &frame, &audio, &bytes);
    if (r == MPG123_OK && bytes > 0) return true;
    if (r != MPG123_NEW_FORMAT && r != MPG123_OK) return false;
  }
  return false;
}

int32_t OpenMpegDecoder(zvChunkFile* file, zvMpegDecoder** out, zvDecodedFormat* format) {
  *out = nullptr;
  StartLibrary();
  // The probe reads a window from the file, so the file goes back to its start before the library
  // opens it.
  if (!StartsWithMpegFrames(file) || SeekChunkFile(file, 0, 1) < 0) return ZV_ERR_UNKNOWN_MUSIC_FORMAT;
  // calloc leaves the handle null, so an early return frees the block without calling the library
  // on a null handle.
  zvOwnedMpegDecoder d(static_cast<zvMpegDecoder*>(std::calloc(1, sizeof(zvMpegDecoder))));
  if (d == nullptr) return ZV_ERR_OUT_OF_MEMORY;
  d->handle = mpg123_new(nullptr, nullptr);
  if (d->handle == nullptr) return ZV_ERR_OUT_OF_MEMORY;
  mpg123_handle* h = d->handle;
  ForceStereo(h);
  long rate = 0;
  int channels = 0, encoding = 0;
  mpg123_frameinfo info = {};
  // Decoding the first frame moves the stream on; mpg123_scan counts the exact length and the
  // final seek returns to frame 0.
  if (mpg123_replace_reader_handle(h, MpegRead, MpegSeek, nullptr) != MPG123_OK ||
      mpg123_open_handle(h, file) != MPG123_OK || !DecodesFirstFrame(h) ||
      mpg123_getformat(h, &rate, &channels, &encoding) != MPG123_OK || mpg123_info(h, &info) != MPG123_OK ||
      rate <= 0 || channels != 2 || mpg123_scan(h) != MPG123_OK || mpg123_seek(h, 0, SEEK_SET) != 0)
    return ZV_ERR_UNKNOWN_MUSIC_FORMAT;
  off_t length = mpg123_length(h);
  if (length < 0) length = 0;
  // With 4 bytes per frame, UINT32_MAX / 4 frames keep frames × 4 inside 32 bits.
  if (length > UINT32_MAX / 4) length = UINT32_MAX / 4;  // the data length stays within 32 bits
  format->channels = 2;
  format->bits = 16;
  format->rate = int32_t(rate);
  format->frames = uint32_t(length);
  format->framesPerUnit = info.layer == 1 ? 384 : 1152;
  format->bitRate = info.bitrate;
  *out = d.release();
  return 0;
}

int32_t ReadMpegDecoder(zvMpegDecoder* d, uint8_t* out, int32_t n, int32_t* end) {
  if (end != nullptr) *end = 0;
  int32_t done = 0, failures = 0, empty = 0;
  while (done < n) {
    size_t want = size_t(n - done) * 4;
    if (want > sizeof d->block) want = sizeof d->block;
    size_t got = 0;
    int r = mpg123_read(d->handle, d->block, want, &got);
    const int32_t frames = int32_t(got / 4);
    std::memcpy(out, d->block, size_t(frames) * 4);
    out += size_t(frames) * 4;
    done += frames;
    if (r == MPG123_DONE) {
      if (end != nullptr) *end = 1;
      break;
    }
    // OK or a new format resets the failure count; more than 99 empty reads in a row end the
    // stream like errors do.
    if (r == MPG123_OK || r == MPG123_NEW_FORMAT) {
      // Reads that yield nothing are bounded like failures.
      failures = 0;
      empty = got == 0 ? empty + 1 : 0;
      if (empty > ZV_MPEG_FAILURES) {
        if (end != nullptr) *end = 1;
        break;
      }
      continue;
    }
    // Any other code counts as a failure: the hundredth in a row sets *end and returns what was
    // read.
    if (++failures > ZV_MPEG_FAILURES) {
      if (end != nullptr) *end = 1;
      break;
    }
  }
  return done;
}

int32_t SeekMpegDecoder(zvMpegDecoder* d, uint32_t frame) {
  return mpg123_seek(d->handle, off_t(frame), SEEK_SET) < 0 ? -1 : 0;
}

uint32_t MpegDecoderPosition(zvMpegDecoder* d) {
  off_t at = mpg123_tell(d->handle);
  return at < 0 ? 0 : uint32_t(at);
}

void CloseMpegDecoder(zvMpegDecoder* d) {
  // The handle can be null when mpg123_new failed inside OpenMpegDecoder.
  if (d == nullptr) return;
  if (d->handle != nullptr) {
    mpg123_close(d->handle);
    mpg123_delete(d->handle);
  }
  std::free(d);
}
