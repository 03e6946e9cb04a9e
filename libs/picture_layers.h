// Where brushes and background pictures meet the layer store.
//
// The layer store is not built yet. Until it is, layers cannot be switched
// on (DrawTarget.layersOn stays 0) and no layer can show a brush or a
// BGPic, so these are the no-layers path: there is never a layer to detach
// and no layer can be added. When the layer store lands, each of these
// becomes a call into it (DetachLinkedLayers, AddLayer, RedrawRect,
// GetLayerGraphics).
#pragma once

#include <cstdint>

#include "objects/store.h"

// Gives every layer that shows the object its own copy. No layers: 0.
int32_t DetachPictureLayers(int32_t kind, int32_t id);
// Adds a linked layer of the kind showing object id. No layer store: 1078.
int32_t AddPictureLayer(int32_t kind, int32_t id, int32_t x, int32_t y, int32_t width, int32_t height,
                        int32_t sourceX, int32_t sourceY);
// True when the BGPic has layers or sprites to compose. No layers: only
// sprites, which do not exist yet either.
bool BGPicHasLayers(const zvBGPic* bgpic);
