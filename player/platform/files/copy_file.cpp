// Copying a file, either end possibly a sub-file view: how linked data
// reaches readers that need a file of their own.
#include <cstdlib>

#include "player/platform/files/chunk_file.h"
#include "player/platform/system/error_args.h"

enum { ZV_COPY_BLOCK = 16384 };

int32_t CopyFileData(const char* source, const char* destination) {
  void* block = std::malloc(ZV_COPY_BLOCK);
  if (block == nullptr) return 1000;
  SetErrorArgText(source);
  zvChunkFile* in = OpenChunkFile(source, ZV_FILE_READ);
  if (in == nullptr) {
    std::free(block);
    return 1045;
  }
  SetErrorArgText(destination);
  zvChunkFile* out = OpenChunkFile(destination, ZV_FILE_WRITE);
  int32_t code = out == nullptr ? 1052 : 0;
  while (code == 0) {
    int32_t got = ReadChunkFileBuffered(in, block, ZV_COPY_BLOCK);
    if (got < 0) code = 1045;
    if (got <= 0) break;
    if (WriteChunkFileBuffered(out, block, got) != got) code = 1052;
  }
  if (code == 1045) SetErrorArgText(source);
  if (out != nullptr && FlushChunkFile(out) != 0 && code == 0) code = 1052;
  if (CloseChunkFile(out) != 0 && code == 0) code = 1052;
  CloseChunkFile(in);
  std::free(block);
  return code;
}
