// The drawing target as the text formatter sees it: prepare a selected
// brush, mask or alpha channel; draw the text's picture through BlitRect.
// Text drawn while layers are on becomes a layer once layers exist.
#include "objects/blit_rect.h"
#include "objects/draw_target.h"
#include "objects/text_format.h"

static int PrepareText(VmThread*) { return PrepareDrawing(); }

static int DrawText(VmThread*, int32_t layerKind, int32_t x, int32_t y, zvTextGraphics* g) {
  (void)layerKind;
  const zvBGPic* t = CurrentTarget;
  if (t != nullptr && g->bitmap != nullptr && DrawTarget.targetKind != OBJ_BGPIC) {
    BlitRect(g->bitmap, 0, 0, DrawTarget.targetBitmap, x, y, g->visibleWidth, g->height, g->fullWidth, g->height,
             t->width, t->height, BLIT_BACKSTORE | BLIT_LAYERREDRAW, g->mask, g->alpha);
  }
  FreeTextGraphics(g);
  return 0;
}

void InstallTextTarget() { TextTarget = zvTextTarget{PrepareText, DrawText}; }
