// The button owner of the current drawing target: the displayed background
// picture while drawing goes to the display, the selected one after
// SelectBGPic; other targets own no buttons.
#include "libs/event/event_buttons.h"
#include "libs/layers/layer_commands.h"
#include "objects/draw_target.h"
#include "objects/layer_store.h"

int32_t CurrentTargetKind() { return DrawTarget.targetKind; }

zvButtonOwner* CurrentButtonOwner() {
  int32_t kind = DrawTarget.targetKind;
  return kind == OBJ_BGPIC || kind == OBJ_MAINWINDOW ? CurrentTarget : nullptr;
}

bool ButtonActive(const zvBGPicButton* b) {
  if (b->enabled == 0) return false;
  if (b->type != 1) return true;
  return b->layer != nullptr && (b->layer->hidden == 0 || b->activeWhenHidden != 0);
}

// A layer button is hit inside its layer's rectangle and, when pixel exact,
// only where the layer's graphics are solid.
static bool LayerContains(const zvBGPicButton* b, int32_t x, int32_t y) {
  const zvLayer* l = b->layer;
  if (l == nullptr) return false;
  if (int64_t(x) < l->x || int64_t(x) >= int64_t(l->x) + l->width) return false;
  if (int64_t(y) < l->y || int64_t(y) >= int64_t(l->y) + l->height) return false;
  if (b->pixelExact == 0) return true;
  zvCollisionShape shape;
  if (LayerShape(l, &shape) != 0) return false;
  zvCollisionShape point{x, y, 1, 1, nullptr, nullptr, 0, 0};
  return TestPixelCollision(shape, point) != 0;
}

bool ButtonContains(const zvBGPicButton* b, int32_t x, int32_t y) {
  if (b->type == 1) return LayerContains(b, x, y);
  return x >= b->x1 && x <= b->x2 && y >= b->y1 && y <= b->y2;
}
