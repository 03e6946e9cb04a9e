// LoadPictureDT: a picture file to an ARGB array, with the palette override,
// colour-key and alpha rules applied to what the decoder gives.
#include "platform/pictures/picture_load.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "base/error_codes.h"
#include "base/owned_memory.h"
#include "gfx/argb.h"
#include "gfx/pixel_convert.h"
#include "gfx/plane.h"
#include "pictures/picture_decode.h"
#include "platform/files/path_text.h"
#include "platform/pictures/picture_decoders.h"
#include "platform/system/error_args.h"
#include "zv_flavour.h"

// The first colour, from 0xA8A8A8 up in steps of 15, that no palette entry has.
static uint32_t UnusedKeyColour(const uint32_t* palette) {
  uint32_t candidate = 0xA8A8A8;
  for (int i = 0; i < ZV_PICTURE_PALETTE_SIZE; i++) {
    if (palette[i] == candidate) {
      candidate += 15;
      i = -1;
    }
  }
  return candidate;
}

// The palette override, the 1-plane colour and the see-through pen; the key
// colour, or -1. Only for pictures of up to 8 planes without HAM.
static int32_t ApplyKeyRules(const zvDecodedPicture* picture, uint32_t* palette,
                             const uint32_t* paletteOverride, int32_t colour, int32_t makeKey) {
  if (paletteOverride != nullptr) {
    int used = 0;
    while (used < ZV_PICTURE_PALETTE_SIZE && paletteOverride[used] != 0xFFFFFFFFu) used++;
    std::memcpy(palette, paletteOverride, (size_t)used * sizeof *palette);
    return -1;
  }
  if (picture->depth == 1) {
    if (colour != -1) palette[1] = (uint32_t)colour;
    return (int32_t)palette[0];
  }
  if (picture->masking == 2 && makeKey &&
      (uint32_t)picture->transparentColor < (uint32_t)ZV_PICTURE_PALETTE_SIZE) {
    uint32_t key = UnusedKeyColour(palette);
    palette[picture->transparentColor] = key;
    return (int32_t)key;
  }
  return -1;
}

// Decoded pixels held by a scope until they are handed out.
struct zvFreeArgbPixels {
  void operator()(uint8_t* pixels) const { FreeARGB(pixels); }
};

// The alpha plane from the top bytes of the pixels, or the error that the
// picture has none.
static int32_t BuildAlphaPlane(const char* name, const zvDecodedPicture* picture,
                               const uint8_t* pixels, zvPlane** alpha) {
#if defined(ZV_FLAVOUR_MORPHOS)
  if (picture->hasAlpha < 0) return ZV_ERR_NO_ALPHA_SUPPORT;
  if (picture->hasAlpha == 0) {
    SetErrorArgText(name + GetFilePart(name));
    return ZV_ERR_NO_ALPHA_CHANNEL;
  }
#else
  (void)name;
  if (picture->depth != 32) return ZV_ERR_NO_ALPHA_CHANNEL;
#endif
  zvPlane* plane = AllocChunkyPlane(picture->width, picture->height, 0);
  if (plane == nullptr) return ZV_ERR_OUT_OF_MEMORY;
  size_t count = (size_t)picture->width * (size_t)picture->height;
  for (size_t i = 0; i < count; i++) plane->Planes[0][i] = pixels[4 * i];
  *alpha = plane;
  return 0;
}

int32_t LoadPictureDT(const char* name, const uint32_t* paletteOverride, int32_t colour,
                      int32_t makeKey, int32_t loadAlpha, uint8_t** pixelsOut, zvPlane** alphaOut,
                      uint32_t** paletteOut, int32_t* keyOut, int32_t* widthOut, int32_t* heightOut) {
  SetErrorArgText(name);
  zvChunkFile* file = OpenChunkFile(name, ZV_FILE_READ);
  if (file == nullptr) return ZV_ERR_CANNOT_READ_FILE;
  zvDecodedPicture picture;
  int32_t rc = DecodePicture(file, name, ZV_DECODE_PIXELS, &picture);
  CloseChunkFile(file);
  if (rc != 0) return rc;

  std::unique_ptr<uint8_t, zvFreeArgbPixels> pixels;
  zvOwnedMemory<uint32_t> palette;
  zvOwnedPlane alpha;
  int32_t key = -1;
  if (picture.depth <= 8) {
    palette = AllocOwned<uint32_t>(ZV_PICTURE_PALETTE_SIZE * sizeof(uint32_t));
    if (palette == nullptr) rc = ZV_ERR_OUT_OF_MEMORY;
    if (rc == 0) {
      std::memcpy(palette.get(), picture.palette, ZV_PICTURE_PALETTE_SIZE * sizeof(uint32_t));
      if ((paletteOverride != nullptr || colour != -1 || makeKey) && picture.ham == 0)
        key = ApplyKeyRules(&picture, palette.get(), paletteOverride, colour, makeKey);
      pixels.reset(AllocARGB(picture.width, picture.height));
      if (pixels == nullptr) rc = ZV_ERR_OUT_OF_MEMORY;
    }
    if (rc == 0)
      PaletteToARGB(picture.pens, pixels.get(), palette.get(), picture.width, picture.height, picture.width,
                    picture.ham);
  } else {
    pixels.reset(picture.argb);
    picture.argb = nullptr;
  }
  FreeDecodedPicture(&picture);
  if (rc == 0 && loadAlpha) {
    zvPlane* plane = nullptr;
    rc = BuildAlphaPlane(name, &picture, pixels.get(), &plane);
    alpha.reset(plane);
  }
  if (rc != 0) return rc;
  *pixelsOut = pixels.release();
  if (alphaOut != nullptr) *alphaOut = alpha.release();
  if (paletteOut != nullptr) *paletteOut = palette.release();
  if (keyOut != nullptr) *keyOut = key;
  *widthOut = picture.width;
  *heightOut = picture.height;
  return 0;
}
