// Copying a file, either end possibly a sub-file view: how linked data
// reaches readers that need a file of their own.
#include <cstdlib>

#include "base/error_codes.h"
#include "base/owned_memory.h"
#include "platform/files/chunk_file.h"
#include "platform/system/error_args.h"

enum { ZV_COPY_BLOCK = 16384 };

int32_t CopyFileData(const char* source, const char* destination) {
  // The block is allocated before any file is opened, so a short memory is reported before either
  // file is touched.
  zvOwnedMemory<uint8_t> held = AllocOwned<uint8_t>(ZV_COPY_BLOCK);
  uint8_t* block = held.get();
  if (block == nullptr) return ZV_ERR_OUT_OF_MEMORY;
  // ErrorArgText is set before each open, so a failure names that file.
  SetErrorArgText(source);
  zvOwnedChunkFile in(OpenChunkFile(source, ZV_FILE_READ));
  if (in == nullptr) return ZV_ERR_CANNOT_READ_FILE;
  SetErrorArgText(destination);
  // Held as a plain pointer, not a zvOwnedChunkFile, so that what its close returns can be
  // checked.
  zvChunkFile* out = OpenChunkFile(destination, ZV_FILE_WRITE);
  int32_t code = out == nullptr ? ZV_ERR_CANNOT_WRITE_FILE : 0;
  while (code == 0) {
    int32_t got = ReadChunkFileBuffered(in.get(), block, ZV_COPY_BLOCK);
    if (got < 0) code = ZV_ERR_CANNOT_READ_FILE;
    // A count of 0 is the source's end and leaves code at 0.
    if (got <= 0) break;
    if (WriteChunkFileBuffered(out, block, got) != got) code = ZV_ERR_CANNOT_WRITE_FILE;
  }
  // The destination was named last, so a read failure names the source again.
  if (code == ZV_ERR_CANNOT_READ_FILE) SetErrorArgText(source);
  if (out != nullptr && FlushChunkFile(out) != 0 && code == 0) code = ZV_ERR_CANNOT_WRITE_FILE;
  // CloseChunkFile(nullptr) returns 0, so an unopened destination keeps its code; a lost write
  // reported at the close still fails the copy.
  if (CloseChunkFile(out) != 0 && code == 0) code = ZV_ERR_CANNOT_WRITE_FILE;
  return code;
}
