// Turning a colour font's planes into a screen bitmap with a mask.
#include "objects/image_font.h"

#include <cstring>

#include "base/error_codes.h"
#include "gfx/argb.h"
#include "objects/text_font.h"

// Turns a colour font's bit planes into a screen bitmap and mask. The planes are copied into a
// planar bitmap, expanded to ARGB through a palette whose pen 0 is the key colour, then converted
// back with that key so pen-0 pixels drop out of the mask.
void ImageFontPalette(const zvTextFont* font, uint32_t palette[256]) {
  memset(palette, 0, 256 * sizeof(uint32_t));
  palette[0] = ZV_IMAGE_FONT_KEY;
  for (int32_t i = 1; i < font->ColorCount && i < 256; i++) {
    uint32_t c = font->ColorTable[i];
    // Each 4-bit channel times 17 fills a byte: 0x0F3A becomes 0xFF33AA. Pens at or past
    // ColorCount stay 0.
    palette[i] = ((c >> 8 & 15) * 17) << 16 | ((c >> 4 & 15) * 17) << 8 | (c & 15) * 17;
  }
}

int MakeImageFontSheet(const zvTextFont* font, zvBitmap** bitmap, zvPlane** mask) {
  *bitmap = nullptr;
  *mask = nullptr;
  int32_t width = font->Modulo * 8, height = font->YSize;
  zvOwnedBitmap planar(AllocPlanarBitmap(width, height, font->Depth));
  if (!planar) return ZV_ERR_OUT_OF_MEMORY;
  // The copy goes row by row because the planar bitmap's BytesPerRow can differ from the font's
  // Modulo.
  for (int32_t p = 0; p < font->Depth; p++)
    for (int32_t y = 0; y < height; y++)
      memcpy(planar->Planes[p] + (size_t)y * (size_t)planar->BytesPerRow,
             font->Planes[p] + (size_t)y * (size_t)font->Modulo, (size_t)font->Modulo);
  uint32_t palette[256];
  ImageFontPalette(font, palette);
  zvOwnedARGB argb(BitmapToARGB(planar.get(), palette, width, height, 0));
  if (!argb) return ZV_ERR_OUT_OF_MEMORY;
  // Any ARGBToBitmap failure is reported as out of memory. The owned wrappers free the planar and
  // ARGB copies on every return.
  return ARGBToBitmap(argb.get(), (int32_t)ZV_IMAGE_FONT_KEY, width, height, bitmap, mask) ? ZV_ERR_OUT_OF_MEMORY : 0;
}
