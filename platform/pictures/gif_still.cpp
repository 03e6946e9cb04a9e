// The first image of a GIF on its logical screen, in pens.
#include "platform/pictures/gif_still.h"

#include <SDL2/SDL.h>

#include <cstring>

#include "base/error_codes.h"
#include "gfx/bitmap.h"
#include "gfx/memory_charge.h"
#include "platform/pictures/gif_screen.h"

namespace {

// Reads up to the first image's descriptor: true when it is reached. The
// transparent pen is that of the first graphic control block before it, as
// for the frames of an animation.
bool ReadToFirstImage(GifFileType* gif, int* transparent) {
  *transparent = NO_TRANSPARENT_COLOR;
  bool controlled = false;
  // Each record takes bytes of the file: its end stops the walk.
  for (;;) {
    GifRecordType type;
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) return false;
    if (type == IMAGE_DESC_RECORD_TYPE) return DGifGetImageDesc(gif) == GIF_OK;
    if (type != EXTENSION_RECORD_TYPE) return false;
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return false;
    if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && !controlled) {
      GraphicsControlBlock gcb;
      if (DGifExtensionToGCB(block[0], block + 1, &gcb) == GIF_OK) *transparent = gcb.TransparentColor;
      controlled = true;
    }
    while (block != nullptr)
      if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return false;
  }
}

// The surface of the screen in the image's colours, every pixel the pen
// the image leaves alone.
SDL_Surface* NewScreen(const GifFileType* gif, const ColorMapObject* map, int transparent) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, gif->SWidth, gif->SHeight, 8, SDL_PIXELFORMAT_INDEX8);
  if (s == nullptr) return nullptr;
  SDL_Color colours[256];
  int count = map->ColorCount < 256 ? map->ColorCount : 256;
  for (int i = 0; i < count; i++) colours[i] = {map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue, 255};
  SDL_SetPaletteColors(s->format->palette, colours, 0, count);
  int background = gif->SBackGroundColor >= 0 && gif->SBackGroundColor < count ? gif->SBackGroundColor : 0;
  int fill = transparent >= 0 ? transparent : background;
  for (int32_t y = 0; y < s->h; y++) std::memset((uint8_t*)s->pixels + (size_t)y * (size_t)s->pitch, fill, (size_t)s->w);
  if (transparent >= 0) SDL_SetColorKey(s, SDL_TRUE, (Uint32)transparent);
  return s;
}

// Decodes the image's rows (in the file's order, interlaced or not) until
// every row that reaches the screen is drawn: false when the data fails first.
bool DrawFirstImage(GifFileType* gif, const ColorMapObject* map, int transparent, GifByteType* row,
                    SDL_Surface* s) {
  const GifImageDesc& d = gif->Image;
  int32_t needed = d.Left >= s->w || d.Top >= s->h ? 0 : (s->h - d.Top < d.Height ? s->h - d.Top : d.Height);
  static const int32_t kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
  int32_t passes = d.Interlace ? 4 : 1, drawn = 0;
  for (int32_t pass = 0; pass < passes && drawn < needed; pass++) {
    int32_t step = d.Interlace ? kStep[pass] : 1;
    for (int32_t y = d.Interlace ? kStart[pass] : 0; y < d.Height && drawn < needed; y += step) {
      if (DGifGetLine(gif, row, d.Width) == GIF_ERROR) return false;
      if (d.Top + y >= s->h) continue;
      DrawGifRow(d, y, row, map->ColorCount, transparent, s->w, s->h, [&](int32_t x, int32_t top, int pen) {
        ((uint8_t*)s->pixels)[(size_t)top * (size_t)s->pitch + (size_t)x] = (uint8_t)pen;
      });
      drawn++;
    }
  }
  return true;
}

SDL_Surface* ReadFirstImage(GifFileType* gif, int32_t fileSize, int32_t* error) {
  int transparent;
  if (!ReadToFirstImage(gif, &transparent)) return nullptr;
  const GifImageDesc& d = gif->Image;
  const ColorMapObject* map = GifImageColours(gif, d);
  if (map == nullptr || d.Width <= 0 || d.Height <= 0) return nullptr;
  // An image promising more pixels than the file can hold is damaged.
  if ((uint64_t)d.Width * (uint64_t)d.Height > (uint64_t)(fileSize < 0 ? 0 : fileSize) * kMostGifPixelsPerByte)
    return nullptr;
  if (!BitmapSizeAllowed(gif->SWidth, gif->SHeight)) {
    if (gif->SWidth > 0 && gif->SHeight > 0) *error = ZV_ERR_OUT_OF_MEMORY;
    return nullptr;
  }
  GifByteType* row = (GifByteType*)AllocCharged((uint64_t)d.Width);
  SDL_Surface* s = row != nullptr ? NewScreen(gif, map, transparent) : nullptr;
  if (s == nullptr) {
    *error = ZV_ERR_OUT_OF_MEMORY;
  } else if (!DrawFirstImage(gif, map, transparent, row, s)) {
    SDL_FreeSurface(s);
    s = nullptr;
  }
  FreeCharged(row);
  return s;
}

}  // namespace

SDL_Surface* LoadGifStill(zvChunkFile* file, int32_t* error) {
  *error = ZV_ERR_CANNOT_LOAD_PICTURE;
  int32_t fileSize = file->size;
  GifFileType* gif = OpenGifOnFile(file);
  if (gif == nullptr) return nullptr;
  SDL_Surface* s = ReadFirstImage(gif, fileSize, error);
  int closeError = 0;
  DGifCloseFile(gif, &closeError);
  return s;
}
