// Reads and seeks for the platform decoders' callbacks.
#include "platform/files/decoder_io.h"

#include <cstdio>

#include "platform/files/chunk_file.h"

int64_t SeekDecoderInput(zvChunkFile* f, int64_t offset, int whence) {
  // Any whence other than SEEK_CUR or SEEK_END counts from the start.
  const int64_t base = whence == SEEK_CUR ? f->position : whence == SEEK_END ? f->size : 0;
  const int64_t target = base + offset;
  // Targets outside [0, size] fail rather than clamp; with size -1, every target fails.
  if (target < 0 || target > f->size) return -1;
  if (SeekChunkFile(f, int32_t(target), 1) < 0) return -1;
  return f->position;
}

int64_t ReadDecoderInput(zvChunkFile* f, void* buffer, int64_t n) {
  // Longer requests are cut to what one 32-bit read can take.
  if (n > INT32_MAX) n = INT32_MAX;
  return ReadChunkFileBuffered(f, buffer, int32_t(n));
}
