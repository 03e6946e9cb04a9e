// The sprite list, the instances shown on background pictures, and the
// placing, refreshing and freeing of both.
#include "objects/sprite_store.h"

#include <algorithm>
#include <cstdlib>

#include "gfx/argb.h"
#include "gfx/image_ops.h"
#include "gfx/plane.h"
#include "gfx/position.h"
#include "gfx/raster.h"
#include "objects/blit_rect.h"
#include "objects/clip_region.h"
#include "objects/draw_target.h"
#include "objects/layer_store.h"
#include "player/runtime.h"

zvSprite* SpriteList = nullptr;

// Where the last lookups ended: scripts and the move engine mostly walk the
// sprites in order, so the next search starts behind the last find and
// wraps around. Every unlink forgets the hints.
static zvSprite* SpriteHint = nullptr;
static zvSpriteInstance* InstanceHint = nullptr;
static const zvBGPic* InstanceHintOwner = nullptr;

// The box arrays of one BGPic at a time; owner null when they must be built.
static struct {
  const zvBGPic* owner;
  int32_t* edges;  // x, y, right, bottom: four arrays of capacity entries
  zvSpriteInstance** instances;
  int32_t count, capacity;
} Boxes;

static void ForgetHints() {
  SpriteHint = nullptr;
  InstanceHint = nullptr;
  InstanceHintOwner = nullptr;
  Boxes.owner = nullptr;
}

static void SetBox(int32_t k, zvSpriteInstance* i) {
  int32_t* e = Boxes.edges;
  int32_t c = Boxes.capacity;
  e[k] = i->x;
  e[c + k] = i->y;
  e[2 * c + k] = (int32_t)std::min<int64_t>((int64_t)i->x + i->width, INT32_MAX);
  e[3 * c + k] = (int32_t)std::min<int64_t>((int64_t)i->y + i->height, INT32_MAX);
  Boxes.instances[k] = i;
}

static void FreeBoxes() {
  std::free(Boxes.edges);
  std::free(Boxes.instances);
  Boxes = {};
}

bool SpriteBoxes(const zvBGPic* bgpic, zvSpriteBoxes* boxes) {
  if (bgpic == nullptr) return false;
  if (Boxes.owner != bgpic) {
    int32_t n = 0;
    for (zvSpriteInstance* i = bgpic->sprites; i != nullptr; i = i->next) n++;
    if (n > Boxes.capacity) {
      FreeBoxes();
      int32_t capacity = n < 32 ? 64 : n * 2;
      Boxes.edges = (int32_t*)std::malloc((size_t)capacity * 4 * sizeof(int32_t));
      Boxes.instances = (zvSpriteInstance**)std::malloc((size_t)capacity * sizeof(zvSpriteInstance*));
      if (Boxes.edges == nullptr || Boxes.instances == nullptr) {
        FreeBoxes();
        return false;
      }
      Boxes.capacity = capacity;
    }
    n = 0;
    for (zvSpriteInstance* i = bgpic->sprites; i != nullptr; i = i->next) {
      i->boxIndex = n;
      SetBox(n++, i);
    }
    Boxes.count = n;
    Boxes.owner = bgpic;
  }
  const int32_t c = Boxes.capacity;
  *boxes = {Boxes.count, Boxes.edges, Boxes.edges + c, Boxes.edges + 2 * c, Boxes.edges + 3 * c, Boxes.instances};
  return Boxes.edges != nullptr;
}

zvSprite* FindSprite(int32_t id) {
  zvSprite* start = SpriteHint != nullptr ? SpriteHint->next : nullptr;
  for (zvSprite* s = start; s != nullptr; s = s->next) {
    if (s->id == id) return SpriteHint = s;
  }
  for (zvSprite* s = SpriteList; s != start; s = s->next) {
    if (s->id == id) return SpriteHint = s;
  }
  SetErrorArgNumber(id);
  return nullptr;
}

zvSprite* NewSprite(int32_t id, int32_t width, int32_t height, int32_t frameCount, int32_t keyColor) {
  if (frameCount < 1) return nullptr;
  zvSprite* s = (zvSprite*)std::calloc(1, sizeof(zvSprite));
  if (s == nullptr) return nullptr;
  s->id = id;
  s->width = width;
  s->height = height;
  s->frameCount = frameCount;
  s->keyColor = keyColor;
  size_t n = (size_t)frameCount;
  s->frameBitmaps = (zvBitmap**)std::calloc(n, sizeof(zvBitmap*));
  s->frameMasks = (zvPlane**)std::calloc(n, sizeof(zvPlane*));
  s->frameAlphas = (zvPlane**)std::calloc(n, sizeof(zvPlane*));
  s->framePictures = (uint8_t**)std::calloc(n, sizeof(uint8_t*));
  if (s->frameBitmaps == nullptr || s->frameMasks == nullptr || s->frameAlphas == nullptr ||
      s->framePictures == nullptr) {
    DestroySprite(s);
    return nullptr;
  }
  return s;
}

void DestroySprite(zvSprite* s) {
  if (s == nullptr) return;
  FreeSpriteFrames(s);
  std::free(s);
}

void LinkSprite(zvSprite* sprite) {
  zvSprite** link = &SpriteList;
  while (*link != nullptr) link = &(*link)->next;
  sprite->next = nullptr;
  *link = sprite;
}

static zvSpriteInstance* FindInstanceIn(const zvBGPic* bgpic, int32_t id) {
  if (bgpic == nullptr) return nullptr;
  zvSpriteInstance* start = InstanceHintOwner == bgpic && InstanceHint != nullptr ? InstanceHint->next : nullptr;
  for (zvSpriteInstance* i = start; i != nullptr; i = i->next) {
    if (i->spriteId == id) return InstanceHint = i;
  }
  for (zvSpriteInstance* i = bgpic->sprites; i != start; i = i->next) {
    if (i->spriteId == id) {
      InstanceHintOwner = bgpic;
      return InstanceHint = i;
    }
  }
  return nullptr;
}

zvSpriteInstance* FindSpriteInstance(int32_t id) {
  SetErrorArgNumber(id);
  return FindInstanceIn(CurrentTarget, id);
}

static zvBGPic* DisplayedBGPic() {
  for (zvBGPic* p = BGPicList; p != nullptr; p = p->next) {
    if (p->id == DrawTarget.displayedBGPicId) return p;
  }
  return nullptr;
}

// The frame's planes the redraw passes to the blit, cached in the instance.
static void CacheFramePlanes(zvSpriteInstance* inst) {
  const zvSprite* s = inst->sprite;
  int32_t f = inst->frame - 1;
  inst->mask = s->frameMasks != nullptr ? s->frameMasks[f] : nullptr;
  inst->maskBytesPerRow = inst->mask != nullptr ? inst->mask->BytesPerRow : 0;
  inst->alpha = s->frameAlphas != nullptr ? s->frameAlphas[f] : nullptr;
  inst->alphaBytesPerRow = inst->alpha != nullptr ? inst->alpha->BytesPerRow : 0;
}

static void DrawSprite(const zvSpriteInstance* i, zvBitmap* dst, int32_t dstW, int32_t dstH, int32_t x, int32_t y,
                       int64_t x2, int64_t y2) {
  const zvSprite* s = i->sprite;
  if (s->frameBitmaps == nullptr || i->frame < 1 || i->frame > s->frameCount) return;
  const zvBitmap* bitmap = s->frameBitmaps[i->frame - 1];
  if (bitmap == nullptr) return;
  int64_t rx = x, ry = y, rx2 = x2, ry2 = y2;
  if (CurrentTarget != nullptr) CurrentTarget->clipRegion = i->clipRegion;
  if (i->clipRegion != nullptr) {
    rx = std::max<int64_t>(rx, i->clipRegion->x);
    ry = std::max<int64_t>(ry, i->clipRegion->y);
    rx2 = std::min<int64_t>(rx2, (int64_t)i->clipRegion->x + i->clipRegion->width);
    ry2 = std::min<int64_t>(ry2, (int64_t)i->clipRegion->y + i->clipRegion->height);
  }
  int64_t ox = std::max<int64_t>(rx, i->x), oy = std::max<int64_t>(ry, i->y);
  int64_t ox2 = std::min<int64_t>(rx2, (int64_t)i->x + i->width);
  int64_t oy2 = std::min<int64_t>(ry2, (int64_t)i->y + i->height);
  if (ox2 <= ox || oy2 <= oy) return;
  BlitRect(bitmap, (int32_t)(ox - i->x), (int32_t)(oy - i->y), dst, (int32_t)ox, (int32_t)oy, (int32_t)(ox2 - ox),
           (int32_t)(oy2 - oy), i->width, i->height, dstW, dstH, BLIT_NOSPRITES | BLIT_PIXELS, i->mask, i->alpha);
}

void DrawSpritesOver(const zvBGPic* bgpic, zvBitmap* dst, int32_t dstW, int32_t dstH, int32_t x, int32_t y,
                     int32_t width, int32_t height) {
  const int64_t x2 = (int64_t)x + width, y2 = (int64_t)y + height;
  ForEachSpriteOver(bgpic, x, y, width, height, [&](const zvSpriteInstance* i) {
    DrawSprite(i, dst, dstW, dstH, x, y, x2, y2);
    return false;
  });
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
  BlitRect(DisplayBackStore, x, y, nullptr, x, y, width, height, t->width, t->height, t->width, t->height,
           BLIT_NOCLIP | BLIT_NOSPRITES | BLIT_PIXELS, nullptr, nullptr);
  DrawSpritesOver(bgpic, nullptr, t->width, t->height, x, y, width, height);
  t->clipRegion = savedRegion;
}

static void RefreshInstance(zvBGPic* bgpic, zvBitmap* destination, const zvSpriteInstance* inst) {
  RefreshArea(bgpic, destination, inst->x, inst->y, inst->width, inst->height);
}

// Refreshes a rectangle of the displayed picture in the window, also while
// another target is selected (FreeSprite and clip regions go at any time):
// for the refresh the display is the target, as it is when sprites are shown.
static void RefreshShown(zvBGPic* shown, int32_t x, int32_t y, int32_t width, int32_t height) {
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
    if (Boxes.owner == t) SetBox(inst->boxIndex, inst);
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
  Boxes.owner = nullptr;
  RefreshInstance(t, destination, inst);
  return 0;
}

void FreeSpriteInstances(zvBGPic* bgpic) {
  if (bgpic == nullptr) return;
  ForgetHints();
  while (bgpic->sprites != nullptr) {
    zvSpriteInstance* next = bgpic->sprites->next;
    std::free(bgpic->sprites);
    bgpic->sprites = next;
  }
}

// Unlinks the sprite's instance from the BGPic; the caller frees it.
static zvSpriteInstance* UnlinkInstance(zvBGPic* bgpic, int32_t id) {
  if (bgpic == nullptr) return nullptr;
  ForgetHints();
  for (zvSpriteInstance** link = &bgpic->sprites; *link != nullptr; link = &(*link)->next) {
    if ((*link)->spriteId == id) {
      zvSpriteInstance* inst = *link;
      *link = inst->next;
      return inst;
    }
  }
  return nullptr;
}

int32_t RemoveSpriteInstance(int32_t id) {
  zvBGPic* shown = DisplayedBGPic();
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
  zvBGPic* shown = DisplayedBGPic();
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
    ForgetHints();
    RefreshShown(shown, inst->x, inst->y, inst->width, inst->height);
    std::free(inst);
  }
}

void FreeSpriteFrames(zvSprite* s) {
  if (s->linkedSource == nullptr) {
    for (int32_t f = 0; f < s->frameCount; f++) {
      if (s->frameBitmaps != nullptr) DisposeBitmap(s->frameBitmaps[f]);
      if (s->frameMasks != nullptr) FreeMaskPlane(s->frameMasks[f]);
      if (s->frameAlphas != nullptr) FreePlane(s->frameAlphas[f]);
      if (s->framePictures != nullptr) FreeARGB(s->framePictures[f]);
    }
  }
  std::free(s->frameBitmaps);
  std::free(s->frameMasks);
  std::free(s->frameAlphas);
  std::free(s->framePictures);
  s->frameBitmaps = nullptr;
  s->frameMasks = nullptr;
  s->frameAlphas = nullptr;
  s->framePictures = nullptr;
}

// Takes the sprite off every picture that shows it; the displayed one is
// refreshed where it was.
static void DropInstances(int32_t id) {
  zvBGPic* shown = DisplayedBGPic();
  for (zvBGPic* p = BGPicList; p != nullptr; p = p->next) {
    zvSpriteInstance* inst = UnlinkInstance(p, id);
    if (inst == nullptr) continue;
    if (p == shown) RefreshShown(shown, inst->x, inst->y, inst->width, inst->height);
    std::free(inst);
  }
  std::free(UnlinkInstance(DoubleBufferRecord, id));
}

static void UnlinkSprite(zvSprite* s) {
  ForgetHints();
  for (zvSprite** link = &SpriteList; *link != nullptr; link = &(*link)->next) {
    if (*link == s) {
      *link = s->next;
      return;
    }
  }
}

static void FreeSpriteRecord(zvSprite* s) {
  UnlinkSprite(s);
  DropInstances(s->id);
  if (s->linkedSource == nullptr) {
    zvSprite* l = SpriteList;
    while (l != nullptr) {
      if (l->linkedSource == s) {
        FreeSpriteRecord(l);
        l = SpriteList;  // the list changed
      } else {
        l = l->next;
      }
    }
  }
  DestroySprite(s);
}

int32_t FreeSpriteById(int32_t id) {
  zvSprite* s = FindSprite(id);
  if (s == nullptr) return ZV_ERR_NO_SPRITE;
  FreeSpriteRecord(s);
  return 0;
}

bool SpriteIsShared(const zvSprite* sprite) {
  for (const zvSprite* s = SpriteList; s != nullptr; s = s->next) {
    if (s->linkedSource == sprite) return true;
  }
  return false;
}

bool SpriteOnScreen(int32_t id) {
  if (FindInstanceIn(DisplayedBGPic(), id) != nullptr) return true;
  return FindInstanceIn(CurrentTarget, id) != nullptr;
}

int32_t RealizeDeferredSprites() {
  for (zvSprite* s = SpriteList; s != nullptr; s = s->next) {
    if (s->linkedSource != nullptr || s->framePictures == nullptr) continue;
    for (int32_t f = 0; f < s->frameCount; f++) {
      if (s->framePictures[f] == nullptr) continue;
      zvBitmap* bitmap = nullptr;
      zvPlane* mask = nullptr;
      // A frame with an alpha channel keeps it and gets no mask.
      bool wantMask = s->keyColor != -1 && s->frameAlphas[f] == nullptr && s->frameMasks[f] == nullptr;
      int32_t code = ARGBToBitmap(s->framePictures[f], wantMask ? s->keyColor : -1, s->width, s->height, &bitmap,
                                  wantMask ? &mask : nullptr);
      if (code != 0) return code;
      DisposeBitmap(s->frameBitmaps[f]);
      s->frameBitmaps[f] = bitmap;
      if (mask != nullptr) s->frameMasks[f] = mask;
      FreeARGB(s->framePictures[f]);
      s->framePictures[f] = nullptr;
    }
  }
  return 0;
}

void FreeAllSprites() {
  ForgetHints();
  FreeBoxes();
  // Instances first, so that no picture keeps pointing at a freed sprite.
  for (zvBGPic* p = BGPicList; p != nullptr; p = p->next) FreeSpriteInstances(p);
  FreeSpriteInstances(DoubleBufferRecord);
  // Linked sprites before the roots whose frames they share.
  for (zvSprite** link = &SpriteList; *link != nullptr;) {
    zvSprite* s = *link;
    if (s->linkedSource != nullptr) {
      *link = s->next;
      DestroySprite(s);
    } else {
      link = &s->next;
    }
  }
  while (SpriteList != nullptr) {
    zvSprite* s = SpriteList;
    SpriteList = s->next;
    DestroySprite(s);
  }
}

void RefreshClippedSprites() {
  zvBGPic* shown = DisplayedBGPic();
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
