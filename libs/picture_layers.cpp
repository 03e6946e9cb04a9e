// The no-layers path of brushes and background pictures (see picture_layers.h).
#include "libs/picture_layers.h"

#include "objects/draw_target.h"

int32_t DetachPictureLayers(int32_t, int32_t) { return 0; }

int32_t AddPictureLayer(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {
  return ZV_ERR_NEEDS_LAYERS;
}

bool BGPicHasLayers(const zvBGPic* bgpic) {
  return bgpic != nullptr && (bgpic->layers.count > 0 || bgpic->sprites != nullptr);
}
