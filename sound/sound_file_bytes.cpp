// Positioned reads of a sound file for the readers.
#include <cstdint>
#include <cstring>

#include "platform/files/chunk_file.h"
#include "sound/sound_readers.h"

// A negative size counts as an empty file.
int64_t SoundFileSize(zvChunkFile* file) { return file->size < 0 ? 0 : file->size; }

int32_t ReadSoundBytes(zvSoundStream* s, int64_t offset, void* buffer, int32_t n) {
  // SeekChunkFile takes a 32-bit offset, so offsets beyond that range read nothing.
  if (n <= 0 || offset < 0 || offset > INT32_MAX) return 0;
  // A range lying wholly inside the copied head is served from memory without touching the file.
  if (offset + n <= s->headLength) {
    std::memcpy(buffer, s->head + offset, size_t(n));
    return n;
  }
  zvChunkFile* file = s->file;
  if (SeekChunkFile(file, int32_t(offset), 1) < 0) return 0;
  int32_t got = ReadChunkFile(file, buffer, n);
  // A failed seek or read gives 0 bytes, never a negative count.
  return got < 0 ? 0 : got;
}
