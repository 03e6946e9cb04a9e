// Font files read whole, through the player's file handle (so that fonts
// linked into an applet read in place).
#include "objects/font_bytes.h"

#include <sys/stat.h>

#include <cstdlib>

#include "base/error_codes.h"
#include "base/owned_memory.h"
#include "platform/files/chunk_file.h"

bool FontFileExists(const char* path) {
  if (!path || !*path) return false;
  struct stat st;
  // Views are no host paths; plain paths must be regular files, not drawers.
  if (stat(path, &st) == 0 && !S_ISREG(st.st_mode)) return false;
  zvChunkFile* file = OpenChunkFile(path, ZV_FILE_READ);
  if (!file) return false;
  CloseChunkFile(file);
  return true;
}

int ReadFontBytes(const char* path, int64_t maxSize, zvFontBytes* out) {
  out->data = nullptr;
  out->size = 0;
  if (!path || !*path) return ZV_ERR_WITH_TEXT;
  // Reading opens regular files only (and views into them), as the check of
  // FontFileExists does: the file is opened once, not once more for that.
  zvOwnedChunkFile file(OpenChunkFile(path, ZV_FILE_READ));
  if (!file) return ZV_ERR_WITH_TEXT;
  int64_t size = file->size;
  if (size < 0 || size > maxSize) return ZV_ERR_WITH_TEXT;
  zvOwnedMemory<uint8_t> data = AllocOwned<uint8_t>(size > 0 ? (size_t)size : 1);
  if (!data) return ZV_ERR_OUT_OF_MEMORY;
  int64_t done = 0;
  while (done < size) {
    int32_t n = ReadChunkFile(file.get(), data.get() + done, (int32_t)(size - done));
    if (n <= 0) break;
    done += n;
  }
  if (done != size) return ZV_ERR_WITH_TEXT;
  out->data = data.release();
  out->size = (size_t)size;
  return 0;
}

void FreeFontBytes(zvFontBytes* bytes) {
  free(bytes->data);
  bytes->data = nullptr;
  bytes->size = 0;
}
