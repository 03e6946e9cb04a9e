// The tray icon's picture: the applet icon's first image in the standard
// icon colours, or a small picture of our own.
#include <cstdlib>

#include "base/error_codes.h"
#include "platform/display/system_tray.h"
#include "platform/files/icon_file.h"

// The icon colours: background (transparent here), black, white, blue,
// then the four of the eight-colour icon sets.
static const uint32_t IconColours[8] = {0x959595, 0x000000, 0xFFFFFF, 0x3B67A2,
                                        0x7B7B7B, 0xAFAFAF, 0xAA907C, 0xFFA997};

static uint32_t ColourOf(int index) {
  if (index == 0) return 0;
  if (index < 8) return 0xFF000000u | IconColours[index];
  uint32_t grey = uint32_t(index) & 0xFF;  // deeper icons: a grey ramp
  return 0xFF000000u | grey << 16 | grey << 8 | grey;
}

// A screen with a "Z" on it: '.' black, 'o' white, '#' blue.
static const char* const BuiltInPicture[] = {
  "                ",
  " .............. ",
  " .############. ",
  " .#oooooooooo#. ",
  " .#########oo#. ",
  " .########oo##. ",
  " .#######oo###. ",
  " .######oo####. ",
  " .#####oo#####. ",
  " .####oo######. ",
  " .###oo#######. ",
  " .#oooooooooo#. ",
  " .############. ",
  " .............. ",
  "      ....      ",
  "   ..........   ",
};

static int IndexOfArt(char c) { return c == '.' ? 1 : c == 'o' ? 2 : c == '#' ? 3 : 0; }

int MakeTrayPicture(const zvDiskObject* icon, zvTrayPicture* out) {
  bool own = icon != nullptr && icon->image.planes != nullptr && icon->image.width > 0 && icon->image.height > 0;
  int32_t w = own ? icon->image.width : 16, h = own ? icon->image.height : 16;
  out->width = w;
  out->height = h;
  out->pixels = static_cast<uint32_t*>(std::calloc(size_t(w) * size_t(h), sizeof(uint32_t)));
  if (out->pixels == nullptr) return ZV_ERR_OUT_OF_MEMORY;
  for (int32_t y = 0; y < h; y++)
    for (int32_t x = 0; x < w; x++)
      out->pixels[size_t(y) * size_t(w) + size_t(x)] =
          ColourOf(own ? IconPixel(&icon->image, x, y) : IndexOfArt(BuiltInPicture[y][x]));
  return 0;
}

void FreeTrayPicture(zvTrayPicture* picture) {
  std::free(picture->pixels);
  picture->pixels = nullptr;
  picture->width = picture->height = 0;
}
