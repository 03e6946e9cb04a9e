// Showing, moving and removing sprites: the instance's rectangle, or the
// union of its old and new one, recomposed on the target.
#include <algorithm>
#include <cstdlib>

#include "base/error_codes.h"
#include "gfx/position.h"
#include "gfx/raster.h"
#include "objects/blit_rect.h"
#include "objects/draw_target.h"
#include "objects/layer_store.h"
#include "objects/sprite_internal.h"
#include "player/runtime.h"

// The frame's planes the redraw passes to the blit, cached in the instance.
static void CacheFramePlanes(zvSpriteInstance* inst) {
  const zvSprite* s = inst->sprite;
  int32_t f = inst->frame - 1;
  inst->mask = s->frameMasks != nullptr ? s->frameMasks[f] : nullptr;
  inst->maskBytesPerRow = inst->mask != nullptr ? inst->mask->BytesPerRow : 0;
  inst->alpha = s->frameAlphas != nullptr ? s->frameAlphas[f] : nullptr;
  inst->alphaBytesPerRow = inst->alpha != nullptr ? inst->alpha->BytesPerRow : 0;
}

// Recomposes the rectangle of the BGPic and copies it to destination (null:
// the display). Only the part inside the BGPic and the target is touched.
// The displayed picture without layers is recomposed straight in the
// window: the back store's rectangle, then the sprites over it, which is
// what the work bitmap would hold, without its two extra copies.
static void RefreshArea(zvBGPic* bgpic, zvBitmap* destination, int32_t x, int32_t y, int32_t width,
                        int32_t height) {
  zvBGPic* t = CurrentTarget;
  if (bgpic == nullptr || t == nullptr || width < 1 || height < 1) return;
  if (!CutToArea(&x, &y, &width, &height, bgpic->width, bgpic->height)) return;
  if (!CutToArea(&x, &y, &width, &height, t->width, t->height)) return;
  bool direct = destination == nullptr && t == bgpic && bgpic->id == DrawTarget.displayedBGPicId &&
                DrawTarget.targetKind == OBJ_MAINWINDOW && !DrawTarget.layersOn && bgpic->layers.count == 0 &&
                DisplayBackStore != nullptr;
  if (!direct) {
    RefreshRect(bgpic, destination, x, y, width, height);
    return;
  }
  RedrawRectCount++;
  zvClipRegion* savedRegion = t->clipRegion;
  BlitRect({.source = DisplayBackStore, .area = {.sx = x, .sy = y, .dx = x, .dy = y, .width = width,
            .height = height, .sourceWidth = t->width, .sourceHeight = t->height, .destWidth = t->width,
            .destHeight = t->height}, .flags = BLIT_NOCLIP | BLIT_NOSPRITES | BLIT_PIXELS});
  DrawSpritesOver(bgpic, nullptr, t->width, t->height, x, y, width, height);
  t->clipRegion = savedRegion;
}

static void RefreshInstance(zvBGPic* bgpic, zvBitmap* destination, const zvSpriteInstance* inst) {
  RefreshArea(bgpic, destination, inst->x, inst->y, inst->width, inst->height);
}

// Refreshes a rectangle of the displayed picture in the window, also while
// another target is selected (FreeSprite and clip regions go at any time):
// for the refresh the display is the target, as it is when sprites are shown.
void RefreshShown(zvBGPic* shown, int32_t x, int32_t y, int32_t width, int32_t height) {
  zvBGPic* savedTarget = CurrentTarget;
  zvBitmap* savedBitmap = DrawTarget.targetBitmap;
  int32_t savedKind = DrawTarget.targetKind;
  CurrentTarget = shown;
  DrawTarget.targetBitmap = nullptr;
  DrawTarget.targetKind = OBJ_MAINWINDOW;
  RefreshArea(shown, nullptr, x, y, width, height);
  CurrentTarget = savedTarget;
  DrawTarget.targetBitmap = savedBitmap;
  DrawTarget.targetKind = savedKind;
}

int32_t PlaceSprite(int32_t id, int32_t x, int32_t y, int32_t frame) {
  zvSprite* s = FindSprite(id);
  if (s == nullptr) return ZV_ERR_NO_SPRITE;
  if (frame < 0 || frame > s->frameCount) return ZV_ERR_FRAME_RANGE;
  zvBGPic* t = CurrentTarget;
  if (t == nullptr) return 0;
  x = ResolveX(x, s->width, 0);
  y = ResolveY(y, s->height, 0);
  zvBitmap* destination = DrawTarget.targetBitmap;
  zvSpriteInstance* inst = FindInstanceIn(t, id);
  if (inst != nullptr) {
    int32_t next = frame != 0 ? frame : inst->frame % s->frameCount + 1;
    if (next == inst->frame && x == inst->x && y == inst->y) return 0;
    int32_t ox = inst->x, oy = inst->y;
    inst->x = x;
    inst->y = y;
    inst->frame = next;
    CacheFramePlanes(inst);
    UpdateSpriteBox(t, inst);
    int64_t ox2 = (int64_t)ox + inst->width - 1, oy2 = (int64_t)oy + inst->height - 1;
    int64_t nx2 = (int64_t)x + inst->width - 1, ny2 = (int64_t)y + inst->height - 1;
    bool overlap = !(oy2 < y || ny2 < oy || ox2 < x || nx2 < ox);
    if (overlap) {
      int64_t left = std::min(ox, x), top = std::min(oy, y);
      int64_t right = std::max(ox2, nx2), bottom = std::max(oy2, ny2);
      RefreshArea(t, destination, (int32_t)left, (int32_t)top,
                  (int32_t)std::min<int64_t>(right - left + 1, INT32_MAX),
                  (int32_t)std::min<int64_t>(bottom - top + 1, INT32_MAX));
    } else {
      RefreshArea(t, destination, ox, oy, inst->width, inst->height);
      RefreshInstance(t, destination, inst);
    }
    return 0;
  }
  inst = (zvSpriteInstance*)std::calloc(1, sizeof(zvSpriteInstance));
  if (inst == nullptr) return ZV_ERR_OUT_OF_MEMORY;
  inst->spriteId = id;
  inst->x = x;
  inst->y = y;
  inst->width = s->width;
  inst->height = s->height;
  inst->frame = frame != 0 ? frame : 1;
  inst->sprite = s;
  inst->clipRegion = t->clipRegion;
  CacheFramePlanes(inst);
  zvSpriteInstance** link = &t->sprites;
  while (*link != nullptr) link = &(*link)->next;
  *link = inst;
  InvalidateSpriteBoxes();
  RefreshInstance(t, destination, inst);
  return 0;
}

int32_t RemoveSpriteInstance(int32_t id) {
  zvBGPic* shown = DisplayedSpriteBGPic();
  zvSpriteInstance* inst = UnlinkInstance(shown, id);
  if (inst == nullptr) {
    SetErrorArgNumber(id);
    return ZV_ERR_SPRITE_NOT_SHOWN;
  }
  RefreshShown(shown, inst->x, inst->y, inst->width, inst->height);
  std::free(inst);
  return 0;
}

void RemoveAllSpriteInstances(int keepPicture) {
  zvBGPic* shown = DisplayedSpriteBGPic();
  if (shown == nullptr) return;
  if (keepPicture) {
    if (shown->sprites != nullptr && DisplayBackStore != nullptr) {
      RedrawRect(shown, 0, 0, shown->width, shown->height, 0);
      if (RedrawBitmap != nullptr)
        BlitBitmap(RedrawBitmap, 0, 0, DisplayBackStore, 0, 0, std::min(shown->width, DisplayBackStore->Width),
                   std::min(shown->height, DisplayBackStore->Height));
    }
    FreeSpriteInstances(shown);
    return;
  }
  while (shown->sprites != nullptr) {
    zvSpriteInstance* inst = shown->sprites;
    shown->sprites = inst->next;
    ForgetSpriteLookups();
    RefreshShown(shown, inst->x, inst->y, inst->width, inst->height);
    std::free(inst);
  }
}

void RefreshClippedSprites() {
  zvBGPic* shown = DisplayedSpriteBGPic();
  // Instances elsewhere lose their region without a redraw.
  for (zvBGPic* p = BGPicList; p != nullptr; p = p->next) {
    if (p == shown) continue;
    for (zvSpriteInstance* i = p->sprites; i != nullptr; i = i->next) i->clipRegion = nullptr;
  }
  if (shown == nullptr) return;
  int32_t left = 10000, top = 10000, right = -10000, bottom = -10000;
  bool any = false;
  for (zvSpriteInstance* i = shown->sprites; i != nullptr; i = i->next) {
    if (i->clipRegion == nullptr) continue;
    i->clipRegion = nullptr;
    any = true;
    left = std::min(left, i->x);
    top = std::min(top, i->y);
    right = (int32_t)std::max<int64_t>(right, (int64_t)i->x + i->width);
    bottom = (int32_t)std::max<int64_t>(bottom, (int64_t)i->y + i->height);
  }
  if (any) RefreshShown(shown, left, top, right - left, bottom - top);
}
