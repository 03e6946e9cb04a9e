// SDL_RWops over zvChunkFile.
#include "platform/files/chunk_rwops.h"

#include <cstdint>

static zvChunkFile* FileOf(SDL_RWops* rw) { return (zvChunkFile*)rw->hidden.unknown.data1; }

// Reports the handle's size field, which is -1 for a file opened to write or wrapped from a
// descriptor.
static Sint64 SDLCALL SizeOf(SDL_RWops* rw) { return FileOf(rw)->size; }

static Sint64 SDLCALL Seek(SDL_RWops* rw, Sint64 offset, int whence) {
  zvChunkFile* file = FileOf(rw);
  // SeekChunkFile takes a 32-bit offset, so a wider one fails here; SDL_SetError returns -1, the
  // failed-seek value.
  if (offset < INT32_MIN || offset > INT32_MAX) return SDL_SetError("seek out of range");
  int mode = whence == RW_SEEK_SET ? 1 : whence == RW_SEEK_CUR ? 0 : 2;
  if (SeekChunkFile(file, (int32_t)offset, mode) < 0) return SDL_SetError("seek failed");
  // SeekChunkFile returns the previous position, so the new one is read back from the handle.
  return file->position;
}

static size_t SDLCALL Read(SDL_RWops* rw, void* ptr, size_t size, size_t count) {
  if (size == 0 || count == 0) return 0;
  // Caps count so size * count fits in 32 bits: size 4 allows at most 536870911 elements.
  if (count > (size_t)INT32_MAX / size) count = (size_t)INT32_MAX / size;
  int32_t n = ReadChunkFileBuffered(FileOf(rw), ptr, (int32_t)(size * count));
  // A read error and the end both give 0; a trailing partial element is consumed but not counted.
  return n <= 0 ? 0 : (size_t)n / size;
}

static size_t SDLCALL Write(SDL_RWops*, const void*, size_t, size_t) { return 0; }

static int SDLCALL Close(SDL_RWops* rw) {
  // Frees the stream only; the zvChunkFile stays open.
  SDL_FreeRW(rw);
  return 0;
}

SDL_RWops* ChunkFileRWops(zvChunkFile* file) {
  SDL_RWops* rw = SDL_AllocRW();
  if (rw == nullptr) return nullptr;
  rw->size = SizeOf;
  rw->seek = Seek;
  rw->read = Read;
  rw->write = Write;
  rw->close = Close;
  rw->type = SDL_RWOPS_UNKNOWN;
  rw->hidden.unknown.data1 = file;
  return rw;
}
