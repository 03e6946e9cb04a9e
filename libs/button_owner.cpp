// The button owner of the current drawing target: the displayed background
// picture while drawing goes to the display, the selected one after
// SelectBGPic; other targets own no buttons.
#include "libs/event_buttons.h"
#include "objects/draw_target.h"

int32_t CurrentTargetKind() { return DrawTarget.targetKind; }

zvButtonOwner* CurrentButtonOwner() {
  int32_t kind = DrawTarget.targetKind;
  return kind == OBJ_BGPIC || kind == OBJ_MAINWINDOW ? CurrentTarget : nullptr;
}

// Layer buttons need layers, which do not exist yet: none is ever made, so
// only simple buttons reach these tests.
bool ButtonActive(const zvBGPicButton* b) { return b->enabled != 0 && b->type == 0; }

bool ButtonContains(const zvBGPicButton* b, int32_t x, int32_t y) {
  return x >= b->x1 && x <= b->x2 && y >= b->y1 && y <= b->y2;
}
