// A callback button of a background picture. The picture owns the list
// (newest first) and frees the nodes with itself; the event library makes
// the buttons and holds the script references they keep.
#pragma once

#include <cstdint>

struct zvLayer;

struct zvBGPicButton {
  zvBGPicButton* next;
  int32_t type;  // 0 simple, 1 layer
  int32_t id;
  int32_t x1, y1, x2, y2;  // inclusive; layer buttons 0, 0, -1, -1
  int32_t enabled;
  int32_t leftPressed, rightPressed, pointerOver;
  int32_t onmouseover, onmouseout, onmousedown, onmouseup, onrightmousedown, onrightmouseup;
  zvLayer* layer;
  int32_t pixelExact, activeWhenHidden;
  int32_t userdata;
};
