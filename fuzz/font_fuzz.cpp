// Fuzz target: the font readers on any bytes. The first byte chooses the
// reader (hunk file with a font record, .font contents file, outline tag
// file), the second the height asked for. A font the hunk reader takes must
// have every glyph inside its sheet, and is measured and drawn whole (every
// character, into a small plane, from positions that cut it at each side);
// a colour font's sheet is made into a bitmap and mask and drawn too.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "fuzz/fuzz_files.h"
#include "gfx/bitmap.h"
#include "gfx/plane.h"
#include "objects/font.h"
#include "objects/font_contents.h"
#include "objects/font_hunks.h"
#include "objects/image_font.h"
#include "objects/otag_file.h"
#include "objects/text_font.h"

static void ExerciseFont(zvTextFont* tf) {
  if (!TextFontLocationsValid(tf)) FuzzFail("a glyph outside the sheet");
  uint8_t text[256];
  for (int i = 0; i < 256; i++) text[i] = (uint8_t)i;
  zvTextExtent e;
  TextFontExtent(tf, text, 256, &e);
  if (e.height != tf->YSize) FuzzFail("the extent's height is not the font's");
  zvFont font = {};
  font.handle = tf;
  font.height = tf->YSize;
  font.kind = ZV_FONT_BITMAP;
  if (tf->Style & ZV_FSF_COLORFONT) {
    if (!BitmapSizeAllowed((int64_t)tf->Modulo * 8, tf->YSize) || (int64_t)tf->Modulo * tf->YSize > (1 << 20)) return;
    if (MakeImageFontSheet(tf, &font.bitmap, &font.mask) != 0) return;
    font.kind = ZV_FONT_IMAGE;
    zvBitmap* target = AllocScreenBitmap(40, 12);
    zvPlane* mask = AllocMaskPlane(target, 40, 12, 1);
    for (int x : {-7, 0, 13})
      RenderFontText(&font, target, mask, x, x / 2, (const char*)text, 256, 0, 40, 12);
    FreeMaskPlane(mask);
    DisposeBitmap(target);
    FreeMaskPlane(font.mask);
    DisposeBitmap(font.bitmap);
  } else {
    zvPlane* plane = AllocMaskPlane(nullptr, 40, 12, 1);
    for (int x : {-7, 0, 13})
      RenderFontText(&font, plane, nullptr, x, x / 2, (const char*)text, 256, 0, 40, 12);
    FreeMaskPlane(plane);
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  int mode = data[0] % 3, height = data[1];
  data += 2;
  size -= 2;
  switch (mode) {
    case 0: {
      zvTextFont* font = nullptr;
      if (ReadFontHunks(data, size, &font) == 0) {
        if (!font) FuzzFail("a font taken but not handed out");
        ExerciseFont(font);
        FreeTextFont(font);
      } else if (font) {
        FuzzFail("a refused font handed out");
      }
      break;
    }
    case 1: {
      zvFontContentsEntry entry;
      if (ChooseFontContentsEntry(data, size, height, &entry) == 0) {
        if (strnlen(entry.fileName, sizeof(entry.fileName)) == sizeof(entry.fileName) || !entry.fileName[0])
          FuzzFail("an entry without a terminated name");
      }
      break;
    }
    default: {
      zvOtagInfo info;
      if (ParseOtagFile(data, size, &info) == 0) {
        if (!info.engine) FuzzFail("a tag file taken without an engine");
        for (const char* s : {info.engine, info.family, info.fontFile})
          if (s && (s < (const char*)data || s + strlen(s) >= (const char*)data + size))
            FuzzFail("a string outside the tag file");
      }
      break;
    }
  }
  return 0;
}
