// The drawing target as the text formatter sees it: prepare a selected
// brush, mask or alpha channel; draw the text's picture through BlitRect.
// Text drawn on a picture while layers are on becomes a PRINT or TEXTOUT
// layer that owns the picture.
#include "objects/blit_rect.h"
#include "objects/draw_target.h"
#include "objects/layer_store.h"
#include "objects/object_types.h"
#include "objects/text_format.h"

static int PrepareText(VmThread*) { return PrepareDrawing(); }

static int DrawText(VmThread*, int32_t layerKind, int32_t x, int32_t y, zvTextGraphics* g) {
  const int32_t target = DrawTarget.targetKind;
  if (DrawTarget.layersOn && g->bitmap != nullptr && target != OBJ_BRUSH && target != OBJ_MASK &&
      target != OBJ_ALPHACHANNEL) {
    const int32_t w = g->visibleWidth, h = g->height;
    int32_t code = AddLayer(layerKind, 0, x, y, w, h, g->bitmap, g->mask, g->alpha, nullptr);
    *g = {};
    if (code == 0) RefreshLayerArea(x, y, w, h);
    return code;
  }
  const zvBGPic* t = CurrentTarget;
  if (t != nullptr && g->bitmap != nullptr && DrawTarget.targetKind != OBJ_BGPIC) {
    BlitRect({.source = g->bitmap, .destination = DrawTarget.targetBitmap, .area = {.dx = x, .dy = y,
              .width = g->visibleWidth, .height = g->height, .sourceWidth = g->fullWidth,
              .sourceHeight = g->height, .destWidth = t->width, .destHeight = t->height},
              .flags = BLIT_BACKSTORE | BLIT_LAYERREDRAW, .mask = g->mask, .alpha = g->alpha});
  }
  FreeTextGraphics(g);
  return 0;
}

void InstallTextTarget() { TextTarget = zvTextTarget{PrepareText, DrawText}; }
