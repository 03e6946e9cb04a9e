// Bitmap and colour fonts from disk.
#include "objects/disk_font.h"

#include <cstring>

#include "base/error_codes.h"
#include "objects/font_bytes.h"
#include "objects/font_contents.h"
#include "objects/font_hunks.h"
#include "platform/files/assigns.h"
#include "platform/files/path_text.h"

// A contents file is 4 bytes plus at most 65535 entries; a font file is read only up to 16 MiB.
enum : int64_t {
  ZV_FONT_CONTENTS_MAX = 4 + 65535 * (int64_t)ZV_FONT_CONTENTS_ENTRY_SIZE,
  ZV_FONT_HUNK_FILE_MAX = 16 << 20
};

// The contents bytes are freed before the font file is read. The font file's path is the contents
// path's drawer plus the entry's file name, resolved through assigns to a host path. Any error of
// a step is returned as it is.
int OpenDiskFont(const char* contentsPath, int32_t ySize, zvTextFont** out) {
  *out = nullptr;
  zvFontBytes contents;
  int err = ReadFontBytes(contentsPath, ZV_FONT_CONTENTS_MAX, &contents);
  if (err) return err;
  zvFontContentsEntry entry;
  err = ChooseFontContentsEntry(contents.data, contents.size, ySize, &entry);
  FreeFontBytes(&contents);
  if (err) return err;
  char path[ZV_HOST_PATH_SIZE], host[ZV_HOST_PATH_SIZE];
  size_t dirEnd = GetPathPart(contentsPath);
  // Leaves room for the terminating zero written next.
  if (dirEnd >= sizeof(path)) return ZV_ERR_WITH_TEXT;
  memcpy(path, contentsPath, dirEnd);
  path[dirEnd] = 0;
  if (!AppendPathPart(path, entry.fileName, sizeof(path)) || !ResolveAssignPath(path, host, sizeof(host)))
    return ZV_ERR_WITH_TEXT;
  zvFontBytes file;
  err = ReadFontBytes(host, ZV_FONT_HUNK_FILE_MAX, &file);
  if (err) return err;
  err = ReadFontHunks(file.data, file.size, out);
  FreeFontBytes(&file);
  return err;
}
