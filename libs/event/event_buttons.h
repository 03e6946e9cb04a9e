// Callback buttons: rectangles of the current drawing target that call
// script functions when the pointer enters or leaves them and when a mouse
// button goes down or up over them. Each background picture keeps its own
// list, newest button first.
#pragma once

#include <cstdint>

#include "objects/bgpic_button.h"
#include "objects/store.h"

// A button list belongs to a background picture (the displayed or the
// selected one).
using zvButtonOwner = zvBGPic;

// The drawing target's kind (1 a selected background picture, 19 the
// display, others own no buttons) and its button owner (null when the
// kind owns none, or before the display opens).
int32_t CurrentTargetKind();
zvButtonOwner* CurrentButtonOwner();

// Active: enabled (layer buttons: and their layer shown, or active when hidden).
bool ButtonActive(const zvBGPicButton* b);
// The hit test of an active button at a display point.
bool ButtonContains(const zvBGPicButton* b, int32_t x, int32_t y);

struct VmThread;
// Releases the button's references, unlinks it from the owner and frees it;
// 0, or 1187 (the id as the message argument) when the owner does not hold it.
int32_t FreeButton(VmThread* L, zvButtonOwner* owner, zvBGPicButton* b);
