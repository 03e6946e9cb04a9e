// Callback buttons: rectangles of the current drawing target that call
// script functions when the pointer enters or leaves them and when a mouse
// button goes down or up over them. Each button owner (the display, or a
// background picture once the image store gives them) keeps its own list,
// newest button first.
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

// The owner of a button list.
struct zvButtonOwner {
  zvBGPicButton* buttons;
  int32_t id;  // the background picture's number
};

// The drawing target's kind (1 a selected background picture, 19 the
// display, others own no buttons) and its button owner (null when the
// kind owns none).
int32_t CurrentTargetKind();
zvButtonOwner* CurrentButtonOwner();
// Frees every button of the display's own list (shutdown, tests).
void FreeDisplayButtons();

// Active: enabled (layer buttons: and their layer shown, or active when hidden).
bool ButtonActive(const zvBGPicButton* b);
// The hit test of an active button at a display point.
bool ButtonContains(const zvBGPicButton* b, int32_t x, int32_t y);

struct VmThread;
// Releases the button's references, unlinks it from the owner and frees it;
// 0, or 1187 (the id as the message argument) when the owner does not hold it.
int32_t FreeButton(VmThread* L, zvButtonOwner* owner, zvBGPicButton* b);
