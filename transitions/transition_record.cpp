// What stays after a transition: the new background picture displayed, the
// object drawn for good or recorded as a layer, the layer shown, hidden or
// removed.
#include "gfx/raster.h"
#include "libs/layers/layer_commands.h"
#include "objects/blit_rect.h"
#include "objects/draw_target.h"
#include "objects/layer_store.h"
#include "player/broker.h"
#include "transitions/transition_run.h"

// The background picture becomes the displayed one.
static void DisplayNewBGPic(zvTransitionParams* p, zvBGPic* bgpic) {
  CurrentTarget = bgpic;
  if (DisplayBackStore != nullptr && bgpic->bitmap != nullptr)
    BlitBitmap(bgpic->bitmap, 0, 0, DisplayBackStore, 0, 0, bgpic->width, bgpic->height);
  DrawTarget.targetKind = OBJ_MAINWINDOW;
  DrawTarget.targetBitmap = nullptr;
  DrawTarget.displayedBGPicId = bgpic->id;
  if (bgpic->id != ZV_FREED_BGPIC_ID) FreeBGPicById(ZV_FREED_BGPIC_ID);
  if (p->thread != nullptr)
    SetAttributes(p->thread, {{ZVA_CURSOR_X, 0},
                              {ZVA_CURSOR_Y, 0},
                              {ZVA_LEFT_MARGIN, 0},
                              {ZVA_RIGHT_MARGIN, bgpic->width - 1}});
}

int32_t RecordTransitionResult(zvTransitionRun* r) {
  zvTransitionParams* p = r->p;
  const int32_t tw = CurrentTarget->width, th = CurrentTarget->height;
  bool drawn = p->kind == ZV_FX_KIND_BRUSH || p->kind == ZV_FX_KIND_TEXTOBJECT || p->kind == ZV_FX_KIND_BGPICPART;
  if (!DrawTarget.layersOn && drawn)
    BlitRect({.source = r->picture, .area = {.dx = p->x, .dy = p->y, .width = p->width, .height = p->height,
              .sourceWidth = p->width, .sourceHeight = p->height, .destWidth = tw, .destHeight = th},
              .flags = BLIT_BACKSTORE, .mask = r->mask, .alpha = r->alpha});
  switch (p->kind) {
    case ZV_FX_KIND_BGPIC: DisplayNewBGPic(p, r->bgpic); return 0;
    case ZV_FX_KIND_BRUSH:
    case ZV_FX_KIND_TEXTOBJECT:
      return AddLayer(p->kind, p->id, p->x, p->y, p->width, p->height, nullptr, nullptr, nullptr, nullptr);
    case ZV_FX_KIND_BGPICPART: {
      if (p->partWithLayers) {
        // The layer takes the copied part over.
        r->ownsPicture = 0;
        return AddLayer(OBJ_BGPICPART, -1, p->x, p->y, p->width, p->height, r->picture, nullptr, nullptr, nullptr);
      }
      const int32_t tags[] = {LAYERTAG_SOURCE_X, r->sourceX, LAYERTAG_SOURCE_Y, r->sourceY, 0};
      return AddLayer(OBJ_BGPICPART, p->id, p->x, p->y, p->width, p->height, nullptr, nullptr, nullptr, tags);
    }
    case ZV_FX_KIND_LAYER:
      r->layer->pending = 0;
      r->layer->hidden = 0;
      // The effect played the layer's own picture on top; layers stacked
      // over it (and its tint or translucency) come back with the area
      // recomposed from the stack.
      RefreshLayerArea(r->layer->x, r->layer->y, r->layer->width, r->layer->height);
      return 0;
    case ZV_FX_KIND_HIDELAYER: r->layer->hidden = 1; return 0;
    case ZV_FX_KIND_REMOVELAYER:
      r->layer = nullptr;
      RemoveLayerEntry(1, 0, p->id, 0, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
      return 0;
    case ZV_FX_KIND_UNDO:
      r->layer = nullptr;
      RemoveLayerEntry(0, p->undoKind, p->id, p->undoLevel, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
      return 0;
    default: return 0;
  }
}
