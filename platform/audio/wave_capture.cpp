// RIFF WAVE capture: the header is written with zero sizes first and the
// sizes at the end; the data is little-endian whatever the host.
#include "platform/audio/wave_capture.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/owned_memory.h"
#include "platform/files/replace_file.h"

enum { WAVE_HEADER = 44, WAVE_DATA_LIMIT = 0x7FF00000 };

struct zvWaveCapture {
  zvReplacement out;
  zvChunkFile* file;  // out's file
  int32_t rate;
  int64_t dataBytes;
  int32_t failed;  // a write fell short: nothing more is written
};

static void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; i++) p[i] = uint8_t(v >> (8 * i));
}

static void Put16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}

static void WriteHeader(zvWaveCapture* c) {
  uint8_t h[WAVE_HEADER];
  std::memcpy(h, "RIFF", 4);
  Put32(h + 4, uint32_t(36 + c->dataBytes));
  std::memcpy(h + 8, "WAVEfmt ", 8);
  Put32(h + 16, 16);
  Put16(h + 20, 1);
  Put16(h + 22, 2);
  Put32(h + 24, uint32_t(c->rate));
  Put32(h + 28, uint32_t(c->rate) * 4);
  Put16(h + 32, 4);
  Put16(h + 34, 16);
  std::memcpy(h + 36, "data", 4);
  Put32(h + 40, uint32_t(c->dataBytes));
  SeekChunkFile(c->file, 0, 1);
  WriteChunkFileBuffered(c->file, h, WAVE_HEADER);
}

zvWaveCapture* OpenWaveCapture(const char* path, int32_t rate) {
  if (path == nullptr || *path == 0) return nullptr;
  zvOwnedMemory<zvWaveCapture> c(static_cast<zvWaveCapture*>(std::calloc(1, sizeof(zvWaveCapture))));
  if (c == nullptr || !CreateReplacementFile(path, &c->out)) return nullptr;
  c->file = c->out.file;
  c->rate = rate;
  WriteHeader(c.get());
  return c.release();
}

void WriteWaveCapture(zvWaveCapture* c, const int16_t* frames, int32_t count) {
  if (c == nullptr || count <= 0) return;
  uint8_t bytes[4096];
  int32_t done = 0;
  while (done < count && !c->failed && c->dataBytes + 4 <= WAVE_DATA_LIMIT) {
    int32_t n = 0;
    while (done < count && n + 4 <= int32_t(sizeof bytes) && c->dataBytes + n + 4 <= WAVE_DATA_LIMIT) {
      Put16(bytes + n, uint16_t(frames[2 * done]));
      Put16(bytes + n + 2, uint16_t(frames[2 * done + 1]));
      n += 4;
      done++;
    }
    if (WriteChunkFileBuffered(c->file, bytes, n) != n) {
      c->failed = 1;
      return;
    }
    c->dataBytes += n;
  }
}

int CloseWaveCapture(zvWaveCapture* c) {
  if (c == nullptr) return 0;
  zvOwnedMemory<zvWaveCapture> held(c);
  // A capture that lost bytes is no capture: the old file stays.
  int error = 0;
  if (FlushChunkFile(c->file) != 0 || c->file->writeError != 0) {
    error = c->file->writeError != 0 ? c->file->writeError : EIO;
    DiscardReplacementFile(&c->out);
    return error;
  }
  // A FIFO or device has taken the header as it was at the start (sizes 0,
  // as streams give them); only a file is turned back to its start.
  if (c->out.inPlace != ZV_REPLACE_STREAM) WriteHeader(c);
  errno = 0;
  if (!CommitReplacementFile(&c->out)) error = errno != 0 ? errno : EIO;
  return error;
}
