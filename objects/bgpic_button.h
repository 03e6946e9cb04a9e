// A callback button of a background picture. The picture owns the list
// (newest first) and frees the nodes with itself; the event library makes
// the buttons and holds the script references they keep, which go with a
// button freed here.
#pragma once

#include <cstdint>

struct VmThread;
struct zvBGPic;
struct zvLayer;

// A button's type.
enum { ZV_SIMPLE_BUTTON = 0, ZV_LAYER_BUTTON = 1 };

struct zvBGPicButton {
  zvBGPicButton* next;
  int32_t type;  // ZV_SIMPLE_BUTTON or ZV_LAYER_BUTTON
  int32_t id;
  int32_t x1, y1, x2, y2;  // inclusive; layer buttons 0, 0, -1, -1
  int32_t enabled;
  int32_t leftPressed, rightPressed, pointerOver;
  int32_t onmouseover, onmouseout, onmousedown, onmouseup, onrightmousedown, onrightmouseup;
  zvLayer* layer;
  int32_t pixelExact, activeWhenHidden;
  int32_t userdata;
};

// The picture's button bound to the layer, or null.
zvBGPicButton* FindLayerButton(zvBGPic* owner, const zvLayer* layer);
// Releases the script references the button keeps, unlinks it from the
// picture's list and frees it; false when the picture does not hold it.
bool DropButton(VmThread* L, zvBGPic* owner, zvBGPicButton* b);
// Frees the button bound to the layer, if the picture has one; the layer
// code calls it before a layer goes away.
void FreeLayerButtons(VmThread* L, zvBGPic* owner, const zvLayer* layer);
// The same for every layer of the picture, before its layers are all freed.
void FreeAllLayerButtons(VmThread* L, zvBGPic* owner);
