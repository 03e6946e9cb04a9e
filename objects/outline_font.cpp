// Opening outline fonts from their tag files.
#include "objects/outline_font.h"

#include <cstdlib>
#include <cstring>

#include "base/error_codes.h"
#include "base/owned_memory.h"
#include "objects/font.h"
#include "objects/font_bytes.h"
#include "objects/font_match.h"
#include "objects/otag_file.h"
#include "objects/outline_engine.h"
#include "platform/files/assigns.h"
#include "platform/files/path_text.h"

enum : int64_t { ZV_OTAG_FILE_MAX = 1 << 20 };

namespace {

// Host path of a path that may start with an assign.
bool HostPath(const char* path, char* out, size_t size) { return ResolveAssignPath(path, out, size); }

// The outline file for a tag file: its font-file tag (relative to the tag
// file's drawer), a file of the same name with an outline extension beside
// it, or the family's installed font.
bool FindOutlineFile(const char* otagPath, const zvOtagInfo& info, char* out, size_t size) {
  char path[ZV_HOST_PATH_SIZE];
  if (info.fontFile && *info.fontFile) {
    size_t dirEnd = GetPathPart(otagPath);
    if (dirEnd < sizeof(path)) {
      memcpy(path, otagPath, dirEnd);
      path[dirEnd] = 0;
      if (AppendPathPart(path, info.fontFile, sizeof(path)) && HostPath(path, out, size) &&
          FontFileExists(out))
        return true;
    }
  }
  static const char* const extensions[] = {".ttf", ".otf", ".ttc", ".pfb", ".pfa", ".TTF", ".OTF"};
  size_t stem = strlen(otagPath) - 5;  // without ".otag"
  for (const char* ext : extensions) {
    if (stem + strlen(ext) >= sizeof(path)) break;
    memcpy(path, otagPath, stem);
    strcpy(path + stem, ext);
    if (FontFileExists(path) && strlen(path) < size) {
      strcpy(out, path);
      return true;
    }
  }
  return info.family && FindFontFileByFamily(info.family, false, false, out, size);
}

// Ascent and descent of the capitals and the descender letter give the baseline.
int32_t OutlineBaseline(zvOutlineEngine* engine, int32_t size) {
  static const uint32_t probes[] = {0x41, 0xC0, 0xC4, 0x71};
  int32_t ascent = 0, descent = 0;
  bool measured = false;
  for (uint32_t code : probes) {
    const zvGlyphMap* m = ObtainGlyphMap(engine, code, false);
    if (!m) continue;
    measured = true;
    if (m->Y0 - m->BlackTop > ascent) ascent = m->Y0 - m->BlackTop;
    if (m->BlackTop + m->BlackHeight - m->Y0 > descent) descent = m->BlackTop + m->BlackHeight - m->Y0;
  }
  return measured ? (size + ascent - descent + 1) / 2 : size * 3 / 4;
}

}  // namespace

void FreeOutlineFont(zvOutlineFont* outline) {
  if (!outline) return;
  CloseOutlineEngine(outline->engineHandle);
  free(outline->tagList);
  free(outline->otagPath);
  free(outline);
}

int OpenOutlineFont(const char* fontPath, int32_t size, zvFont* font) {
  font->handle = nullptr;
  size_t length = strlen(fontPath);
  if (length < 4) return ZV_ERR_WITH_TEXT;
  zvOwnedMemory<zvOutlineFont> record((zvOutlineFont*)calloc(1, sizeof(zvOutlineFont)));
  zvOwnedMemory<char> path = AllocOwned<char>(length + 1);
  if (!record || !path) return ZV_ERR_OUT_OF_MEMORY;
  // From here on FreeOutlineFont frees the record with all it holds.
  zvOutlineFont* outline = record.release();
  char* otagPath = path.release();
  memcpy(otagPath, fontPath, length - 4);
  strcpy(otagPath + length - 4, "otag");
  outline->otagPath = otagPath;
  outline->dpiX = outline->dpiY = 72;

  zvFontBytes tags;
  int err = ReadFontBytes(otagPath, ZV_OTAG_FILE_MAX, &tags);
  zvOtagInfo info;
  if (!err) {
    outline->tagList = tags.data;
    outline->tagListSize = (int32_t)tags.size;
    err = ParseOtagFile(tags.data, tags.size, &info);
  }
  char file[ZV_HOST_PATH_SIZE];
  if (!err && !FindOutlineFile(otagPath, info, file, sizeof(file))) err = ZV_ERR_WITH_TEXT;
  zvFontBytes face;
  if (!err) err = ReadFontBytes(file, ZV_FONT_FILE_MAX, &face);
  if (!err) err = OpenOutlineEngine(face.data, face.size, &outline->engineHandle);
  if (!err) {
    uint32_t num = info.sizeFactor >> 16, den = info.sizeFactor & 0xFFFF;
    outline->pointSize = size > 0 ? (int32_t)((uint64_t)(uint32_t)size * num / den) : 0;
    err = SetOutlinePointHeight(outline->engineHandle, outline->pointSize);
  }
  if (err) {
    FreeOutlineFont(outline);
    return err == ZV_ERR_OUT_OF_MEMORY ? ZV_ERR_OUT_OF_MEMORY : ZV_ERR_WITH_TEXT;
  }
  zvOutlineEngine* engine = outline->engineHandle;
  outline->spaceWidth = info.spaceWidth;
  if (outline->spaceWidth <= 0) {
    // No width in the tag file: the face's own space, in the tag file's units.
    int64_t advance = OutlineSpaceAdvance(engine);
    int64_t units = (int64_t)outline->pointSize * outline->dpiX;
    outline->spaceWidth = (int32_t)((advance * 635000 / 65536 + units - 1) / units);
  }
  outline->baseline = OutlineBaseline(engine, size);
  font->kind = ZV_FONT_OUTLINE;
  font->height = size;
  font->baseline = outline->baseline;
  font->antialiasCapable = ObtainGlyphMap(engine, 0x41, true) || ObtainGlyphMap(engine, 0x42, true);
  font->handle = outline;
  return 0;
}
