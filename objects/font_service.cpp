// The font service: the default font, finding and opening fonts, freeing them.
#include "objects/font.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/error_codes.h"
#include "gfx/plane.h"
#include "objects/default_font.h"
#include "objects/disk_font.h"
#include "objects/font_bytes.h"
#include "objects/font_contents.h"
#include "objects/font_match.h"
#include "objects/image_font.h"
#include "objects/outline_font.h"
#include "objects/text_font.h"
#include "platform/files/assigns.h"
#include "platform/files/path_text.h"
#include "platform/locale/messages.h"
#include "vm/state.h"

namespace {

// OpenFontService builds this once and hands it out to every caller. CloseFont never frees it.
zvFont* defaultFont;
// The font in memory ("topaz.font" 8): the default font's, shared by every
// font record opened from memory.
zvTextFont* memoryFont;
// Serials start at 1 and grow with each zvFont made, which keeps the measure cache from mixing
// fonts.
uint32_t nextSerial = 1;

enum { ZV_FONT_MESSAGE_ID = 116 };

// 1064 with its message filled in as the error text.
int CannotOpenFont(const char* name, int32_t size) {
  // The catalog text is used when present, otherwise the built-in format.
  const char* format = LookupCatalogText(ZV_FONT_MESSAGE_ID);
  if (!format) format = "Cannot open font %s with size %ld!";
  // The first argument fills the name and the second the size.
  zvMessageArg args[2] = {{name, 0}, {nullptr, size}};
  FillMessageText(vmEngine.ErrorArgText, sizeof(vmEngine.ErrorArgText), format, args, 2);
  return ZV_ERR_WITH_TEXT;
}

// The suffix is compared without regard to case.
bool EndsInFont(const char* name) {
  size_t n = strlen(name);
  return n >= 5 && strcasecmp(name + n - 5, ".font") == 0;
}

// The paths tried for a name, in order: the current directory, its Fonts
// drawer, the FONTS: assign. The first existing one goes to host.
bool FindFontPath(const char* name, char* host, size_t size) {
  // "" is the current directory, "Fonts" the drawer inside it and "Fonts:" the assign.
  static const char* const drawers[] = {"", "Fonts", "Fonts:"};
  const char* suffix = EndsInFont(name) ? "" : ".font";
  for (const char* drawer : drawers) {
    char path[ZV_HOST_PATH_SIZE];
    snprintf(path, sizeof(path), "%s", drawer);
    // A name that makes the path too long skips to the next drawer.
    if (!AppendPathPart(path, name, sizeof(path))) continue;
    size_t n = strlen(path);
    if (n + strlen(suffix) >= sizeof(path)) continue;
    strcpy(path + n, suffix);
    // The assign is resolved to a host path, which must name an existing font file.
    if (ResolveAssignPath(path, host, size) && FontFileExists(host)) return true;
  }
  return false;
}

// The font from memory: only the default font lives there.
zvTextFont* OpenMemoryFont(const char* name, int32_t size) {
  size_t n = strlen(name);
  // Either "topaz" or "topaz.font" is accepted, in any case, and only at the default size.
  bool topaz = EndsInFont(name) ? strcasecmp(name, "topaz.font") == 0
                                : n == 5 && strncasecmp(name, "topaz", 5) == 0;
  return topaz && size == ZV_DEFAULT_FONT_SIZE ? memoryFont : nullptr;
}

void FreeSystemFont(zvTextFont* font) {
  // The shared memory font is freed only by CloseFontService.
  if (font != memoryFont) FreeTextFont(font);
}

// Bitmap and colour fonts: the checks and the record's fields.
int TakeSystemFont(zvFont* font, zvTextFont* system, int32_t size) {
  // Colour fonts are taken at any size and get a sheet bitmap and mask. Plain fonts must have
  // exactly the height asked for.
  if (system->Style & ZV_FSF_COLORFONT) {
    // Modulo counts bytes per row, so times 8 gives the sheet's width in pixels.
    if (!BitmapSizeAllowed((int64_t)system->Modulo * 8, system->YSize)) return ZV_ERR_WITH_TEXT;
    int err = MakeImageFontSheet(system, &font->bitmap, &font->mask);
    if (err) return err;
    font->kind = ZV_FONT_IMAGE;
  } else {
    if (system->YSize != size) return ZV_ERR_WITH_TEXT;
    font->kind = ZV_FONT_BITMAP;
  }
  font->height = system->YSize;
  font->baseline = system->Baseline;
  font->antialiasCapable = 0;
  font->handle = system;
  return 0;
}

int OpenFoundFont(const char* host, int32_t size, zvFont* font) {
  zvFontBytes head;
  // The first two bytes tell an outline font from the others.
  int err = ReadFontBytes(host, 4 + 65535 * (int64_t)ZV_FONT_CONTENTS_ENTRY_SIZE, &head);
  if (err) return err;
  // The identifier is big-endian.
  bool outline = head.size >= 2 && (head.data[0] << 8 | head.data[1]) == ZV_FONT_CONTENTS_OUTLINE_ID;
  FreeFontBytes(&head);
  if (outline) return OpenOutlineFont(host, size, font);
  zvTextFont* system = nullptr;
  err = OpenDiskFont(host, size, &system);
  if (err) return err;
  err = TakeSystemFont(font, system, size);
  // A record TakeSystemFont refuses is freed here, unless it is the shared memory font.
  if (err) FreeSystemFont(system);
  return err;
}

}  // namespace

zvFont* DefaultFont() { return defaultFont; }

// Only the first call builds the font. When building the memory font fails, the zvFont is freed
// and the service stays unopened.
int OpenFontService(zvFont** out) {
  if (!defaultFont) {
    zvFont* font = (zvFont*)calloc(1, sizeof(zvFont));
    if (!font) return ZV_ERR_OUT_OF_MEMORY;
    memoryFont = BuildDefaultFont(ZV_DEFAULT_FONT_OUTLINE);
    if (!memoryFont) {
      free(font);
      return ZV_ERR_NO_DEFAULT_FONT;
    }
    strcpy(font->name, "topaz.font");
    font->size = ZV_DEFAULT_FONT_SIZE;
    font->height = memoryFont->YSize;
    font->baseline = memoryFont->Baseline;
    font->kind = ZV_FONT_BITMAP;
    font->handle = memoryFont;
    font->serial = nextSerial++;
    defaultFont = font;
  }
  *out = defaultFont;
  return 0;
}

void CloseFontService() {
  // The cache and fontconfig are released before the default font and its record are freed.
  ClearOutlineExtentCache();
  ReleaseFontMatching();
  free(defaultFont);
  defaultFont = nullptr;
  FreeTextFont(memoryFont);
  memoryFont = nullptr;
}

int OpenFontFile(const char* name, int32_t size, zvFont** out) {
  *out = nullptr;
  ClearOutlineExtentCache();
  zvFont* font = (zvFont*)calloc(1, sizeof(zvFont));
  if (!font) return ZV_ERR_OUT_OF_MEMORY;
  snprintf(font->name, sizeof(font->name), "%s", name);
  font->size = size;
  font->serial = nextSerial++;
  char host[ZV_HOST_PATH_SIZE];
  int err;
  // A file on disk wins. The memory font is tried only when no file is found.
  if (FindFontPath(name, host, sizeof(host))) {
    err = OpenFoundFont(host, size, font);
  } else {
    zvTextFont* system = OpenMemoryFont(name, size);
    err = system ? TakeSystemFont(font, system, size) : ZV_ERR_WITH_TEXT;
  }
  if (err) {
    free(font);
    // Any failure other than lack of memory is reported as the catalog message naming the font and
    // size.
    return err == ZV_ERR_OUT_OF_MEMORY ? err : CannotOpenFont(name, size);
  }
  *out = font;
  return 0;
}

void FreeFont(zvFont* font) {
  if (!font) return;
  ClearOutlineExtentCache();
  switch (font->kind) {
    case ZV_FONT_BITMAP:
      FreeSystemFont((zvTextFont*)font->handle);
      break;
    case ZV_FONT_OUTLINE:
      FreeOutlineFont((zvOutlineFont*)font->handle);
      break;
    case ZV_FONT_IMAGE:
      FreeMaskPlane(font->mask);
      DisposeBitmap(font->bitmap);
      FreeSystemFont((zvTextFont*)font->handle);
      break;
    default:
      break;
  }
  // Freeing the default font clears its pointer, so the next OpenFontService builds a new one.
  if (font == defaultFont) defaultFont = nullptr;
  free(font);
}

// CloseFont leaves the default font alone, so closing it cannot free the shared copy.
void CloseFont(zvFont* font) {
  if (font != defaultFont) FreeFont(font);
}

int HasFontStyle(const zvFont* font, uint32_t style) {
  // Only outline fonts report styles, and style 0 reports 0.
  if (!font || font->kind != ZV_FONT_OUTLINE || !font->handle) return 0;
  // The engine draws italic by shear and bold by emboldening; nothing else.
  return style && (style & ~(uint32_t)(ZV_STYLE_BOLD | ZV_STYLE_ITALIC)) == 0 ? 1 : 0;
}
