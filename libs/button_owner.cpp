// The button owner of the current drawing target. Until background
// pictures exist the display is always the target, and it keeps one button
// list of its own; the image store's drawing target takes this over.
#include "libs/event_buttons.h"

#include <cstdlib>

static zvButtonOwner DisplayButtons = {nullptr, 0};

int32_t CurrentTargetKind() { return 19; }

zvButtonOwner* CurrentButtonOwner() { return &DisplayButtons; }

void FreeDisplayButtons() {
  while (DisplayButtons.buttons != nullptr) {
    zvBGPicButton* next = DisplayButtons.buttons->next;
    std::free(DisplayButtons.buttons);
    DisplayButtons.buttons = next;
  }
}

// Layer buttons need layers, which do not exist yet: none is ever made, so
// only simple buttons reach these tests.
bool ButtonActive(const zvBGPicButton* b) { return b->enabled != 0 && b->type == 0; }

bool ButtonContains(const zvBGPicButton* b, int32_t x, int32_t y) {
  return x >= b->x1 && x <= b->x2 && y >= b->y1 && y <= b->y2;
}
