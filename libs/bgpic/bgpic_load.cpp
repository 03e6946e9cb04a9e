// LoadBGPic: a background picture from a picture file (or a file linked
// into the applet), with an optional palette for paletted pictures.
#include <cstdlib>
#include <string>

#include "base/error_codes.h"
#include "base/owned_memory.h"
#include "gfx/argb.h"
#include "gfx/plane.h"
#include "gfx/position.h"
#include "libs/brush/brush_commands.h"
#include "player/broker.h"
#include "player/linked_file_names.h"
#include "platform/files/chunk_file.h"
#include "platform/locale/messages.h"
#include "platform/pictures/picture_load.h"
#include "player/runtime.h"
#include "player/status_console.h"

// Up to 256 colours from entries 0, 1, 2, ... of the table at index; the
// list always ends at a -1 (the one that stopped the reading, or one put
// after the last entry read). Returns the number of colours before the -1.
static int32_t ReadPalette(VmThread* L, int index, uint32_t* palette) {
  int32_t count = 0;
  for (; count < ZV_PICTURE_PALETTE_SIZE; count++) {
    VmRawGetInt(L, index, count);
    uint32_t colour = (uint32_t)NumberToIntArg(CheckNumberField(L, -1, "palette"));
    VmPop(L, 1);
    if (colour == 0xFFFFFFFFu) break;
    palette[count] = colour;
  }
  if (count < ZV_PICTURE_PALETTE_SIZE) palette[count] = 0xFFFFFFFFu;
  for (int32_t i = count + 1; i < ZV_PICTURE_PALETTE_SIZE; i++) palette[i] = 0;
  return count;
}

VmCommandResult LoadBGPic(VmThread* L) {
  CheckArgCount(L, 2, 4);
  int32_t id = CheckIntArg(L, 1);
  std::string file = CheckFileNameArg(L, 2);
  int32_t transparent = GetOptionalIntArg(L, 3, -1);
  uint32_t paletteList[ZV_PICTURE_PALETTE_SIZE + 1];
  const uint32_t* palette = nullptr;
  if (VmGetTop(L) >= 4) {
    CheckTableArg(L, 4);
    ReadPalette(L, 4, paletteList);
    paletteList[ZV_PICTURE_PALETTE_SIZE] = 0xFFFFFFFFu;
    palette = paletteList;
  }
  int32_t code = 0;
  if (FindBGPic(id) != nullptr && (code = FreeBGPicById(id)) != 0) return code;
  if (id == ZV_FREED_BGPIC_ID) return ZV_ERR_WRONG_USAGE;
  ShowStatusLine(LookupCatalogText(MSG_LOADING_BGPIC), file.c_str(), 1);
  uint8_t* loaded = nullptr;
  uint32_t* loadedPalette = nullptr;
  int32_t width = 0, height = 0;
  code = LoadPictureDT(file.c_str(), palette, -1, 0, 0, &loaded, nullptr, &loadedPalette, nullptr, &width,
                       &height);
  zvOwnedARGB pixels(loaded);
  zvOwnedMemory<uint32_t> picturePalette(loadedPalette);
  if (code != 0) return code;
  int32_t preloading = 0;
  GetAttribute(L, ZVA_PRELOADING, &preloading);
  // The record takes the graphics, or frees them when it cannot be made.
  if (preloading) {
    code = AddBGPicRecord(id, width, height, pixels.release(), nullptr, picturePalette.release(), transparent,
                          nullptr);
  } else {
    zvBitmap* bitmap = nullptr;
    zvPlane* mask = nullptr;
    code = ARGBToBitmap(pixels.get(), transparent, width, height, &bitmap, &mask);
    pixels.reset();
    if (code != 0) return code;
    code = AddBGPicRecord(id, width, height, nullptr, bitmap, picturePalette.release(), transparent, mask);
  }
  if (code == 0) ShowStatusDone();
  return code;
}
