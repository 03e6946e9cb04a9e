// Brushes and background pictures as layers (see picture_layers.h).
#include "libs/shared/picture_layers.h"

#include "base/error_codes.h"
#include "gfx/raster.h"
#include "objects/blit_rect.h"
#include "objects/draw_target.h"
#include "objects/layer_store.h"

int32_t DetachPictureLayers(int32_t kind, int32_t id) { return DetachLinkedLayers(kind, id); }

// The part of the picture as shown with its layers, in a bitmap of its own.
// Null when memory is short.
static zvBitmap* ComposedPart(zvBGPic* shown, int32_t sx, int32_t sy, int32_t width, int32_t height) {
  zvBitmap* part = AllocScreenBitmap(width, height);
  if (part == nullptr) return nullptr;
  RedrawRect(shown, sx, sy, width, height, REDRAW_NOSPRITES);
  if (RedrawBitmap != nullptr) BlitBitmap(RedrawBitmap, sx, sy, part, 0, 0, width, height);
  return part;
}

int32_t AddPictureLayer(int32_t kind, int32_t id, int32_t x, int32_t y, int32_t width, int32_t height,
                        int32_t sourceX, int32_t sourceY) {
  if (!DrawTarget.layersOn) return ZV_ERR_NEEDS_LAYERS;
  const int32_t tags[] = {LAYERTAG_SOURCE_X, sourceX, LAYERTAG_SOURCE_Y, sourceY, 0, 0};
  int32_t code = AddLayer(kind, id, x, y, width, height, nullptr, nullptr, nullptr, tags);
  if (code != 0) return code;
  RefreshLayerArea(x, y, width, height);
  return 0;
}

int32_t AddComposedPartLayer(zvBGPic* bgpic, int32_t x, int32_t y, int32_t width, int32_t height,
                             int32_t sourceX, int32_t sourceY) {
  zvBitmap* part = ComposedPart(bgpic, sourceX, sourceY, width, height);
  if (part == nullptr) return ZV_ERR_OUT_OF_MEMORY;
  if (!DrawTarget.layersOn) {
    // Drawn as it is composed; the layers stay with their picture.
    const zvBGPic* t = CurrentTarget;
    if (t != nullptr && DrawTarget.targetKind != OBJ_BGPIC)
      BlitRect({.source = part, .destination = DrawTarget.targetBitmap, .area = {.dx = x, .dy = y, .width = width,
                .height = height, .sourceWidth = width, .sourceHeight = height, .destWidth = t->width,
                .destHeight = t->height}, .flags = BLIT_BACKSTORE | BLIT_LAYERREDRAW});
    DisposeBitmap(part);
    return 0;
  }
  // The layer shows its own picture from its top-left corner.
  int32_t code = AddLayer(OBJ_BGPICPART, -1, x, y, width, height, part, nullptr, nullptr, nullptr);
  if (code != 0) return code;
  RefreshLayerArea(x, y, width, height);
  return 0;
}

bool BGPicHasLayers(const zvBGPic* bgpic) {
  return bgpic != nullptr && (bgpic->layers.count > 0 || bgpic->sprites != nullptr);
}

int32_t ComposeBGPic(zvBGPic* bgpic, int fromBackStore, int* owned, zvBitmap** bitmap) {
  *owned = 0;
  *bitmap = bgpic->bitmap;
  if (!BGPicHasLayers(bgpic) || bgpic->bitmap == nullptr) return 0;
  // The picture with its layers, in the work bitmap until the next redraw.
  RedrawRect(bgpic, 0, 0, bgpic->width, bgpic->height, fromBackStore ? REDRAW_FROM_BACKSTORE : REDRAW_FROM_BGPIC);
  if (RedrawBitmap == nullptr) return ZV_ERR_OUT_OF_MEMORY;
  *bitmap = RedrawBitmap;
  return 0;
}
