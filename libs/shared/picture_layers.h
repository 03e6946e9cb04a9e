// Where brushes and background pictures meet the layer store: detaching the
// layers that show an object before it changes, adding a layer that shows
// one, and a background picture as shown with its layers.
#pragma once

#include <cstdint>

#include "objects/store.h"

// Gives every layer that shows the object its own copy (DetachLinkedLayers).
int32_t DetachPictureLayers(int32_t kind, int32_t id);
// Adds a linked layer of the kind showing object id to the current target
// and shows it.
int32_t AddPictureLayer(int32_t kind, int32_t id, int32_t x, int32_t y, int32_t width, int32_t height,
                        int32_t sourceX, int32_t sourceY);
// Adds a BGPICPART layer that holds its own copy of the part of the BGPic
// as shown with its layers, and shows it.
int32_t AddComposedPartLayer(zvBGPic* bgpic, int32_t x, int32_t y, int32_t width, int32_t height,
                             int32_t sourceX, int32_t sourceY);
// True when the BGPic has layers or sprites to compose.
bool BGPicHasLayers(const zvBGPic* bgpic);
// The BGPic as shown: its own bitmap (owned 0), or with layers or sprites a
// new composed bitmap (owned 1).
int32_t ComposeBGPic(zvBGPic* bgpic, int fromBackStore, int* owned, zvBitmap** bitmap);
