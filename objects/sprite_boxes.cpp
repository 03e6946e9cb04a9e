// The rectangles of the instances of one BGPic as arrays that the redraw
// and the blit scan in vector registers, and the sprite pass of the redraw.
#include <algorithm>
#include <cstdlib>

#include "objects/blit_rect.h"
#include "objects/clip_region.h"
#include "objects/draw_target.h"
#include "objects/sprite_internal.h"

// The box arrays of one BGPic at a time; owner null when they must be built.
static struct {
  // The BGPic whose instances the arrays hold; null makes the next SpriteBoxes rebuild them,
  // reusing the memory when it is large enough.
  const zvBGPic* owner;
  int32_t* edges;  // x, y, right, bottom: four arrays of capacity entries
  zvSpriteInstance** instances;
  int32_t count, capacity;
} Boxes;

// Writes entry k of each edge array. The four arrays are one block with stride capacity, so edge e
// of entry k sits at e * capacity + k. Right and bottom are summed in 64 bits and saturated: x =
// INT32_MAX - 10 with width 20 gives right = INT32_MAX, not a wrapped negative edge that no
// overlap test would pass.
static void SetBox(int32_t k, zvSpriteInstance* i) {
  int32_t* e = Boxes.edges;
  int32_t c = Boxes.capacity;
  e[k] = i->x;
  e[c + k] = i->y;
  e[2 * c + k] = (int32_t)std::min<int64_t>((int64_t)i->x + i->width, INT32_MAX);
  e[3 * c + k] = (int32_t)std::min<int64_t>((int64_t)i->y + i->height, INT32_MAX);
  Boxes.instances[k] = i;
}

// Zeroing the record leaves owner null and capacity 0, so the next SpriteBoxes allocates again.
void FreeSpriteBoxes() {
  std::free(Boxes.edges);
  std::free(Boxes.instances);
  Boxes = {};
}

void InvalidateSpriteBoxes() { Boxes.owner = nullptr; }

// Only the arrays of this BGPic are patched. boxIndex is the slot given at the last rebuild, and
// it stays right because appending or unlinking an instance invalidates the arrays.
void UpdateSpriteBox(const zvBGPic* bgpic, zvSpriteInstance* instance) {
  if (Boxes.owner == bgpic) SetBox(instance->boxIndex, instance);
}

bool SpriteBoxes(const zvBGPic* bgpic, zvSpriteBoxes* boxes) {
  if (bgpic == nullptr) return false;
  if (Boxes.owner != bgpic) {
    int32_t n = 0;
    for (zvSpriteInstance* i = bgpic->sprites; i != nullptr; i = i->next) n++;
    // Memory grows only when the instances outnumber the capacity. It gets at least 64 entries,
    // else twice the count, so 40 instances get 80 slots.
    if (n > Boxes.capacity) {
      FreeSpriteBoxes();
      int32_t capacity = n < 32 ? 64 : n * 2;
      Boxes.edges = (int32_t*)std::malloc((size_t)capacity * 4 * sizeof(int32_t));
      Boxes.instances = (zvSpriteInstance**)std::malloc((size_t)capacity * sizeof(zvSpriteInstance*));
      // If either allocation fails, everything is freed and owner stays null, so the result is
      // false and the caller walks the list.
      if (Boxes.edges == nullptr || Boxes.instances == nullptr) {
        FreeSpriteBoxes();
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
  // While nothing has been allocated, as for a first BGPic without instances (0 is not above
  // capacity 0), edges is null and the result is false.
  const int32_t c = Boxes.capacity;
  *boxes = {Boxes.count, Boxes.edges, Boxes.edges + c, Boxes.edges + 2 * c, Boxes.edges + 3 * c, Boxes.instances};
  return Boxes.edges != nullptr;
}

// The redraw rectangle x..x2, y..y2 is cut by the instance's clip region and its own rectangle,
// and the frame is read from the offset of the cut. An instance at x = 10, 30 wide, redrawn from x
// = 20 gives sx = 10 and a width of 20.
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
  BlitRect({.source = bitmap, .destination = dst, .area = {.sx = (int32_t)(ox - i->x), .sy = (int32_t)(oy - i->y),
            .dx = (int32_t)ox, .dy = (int32_t)oy, .width = (int32_t)(ox2 - ox), .height = (int32_t)(oy2 - oy),
            .sourceWidth = i->width, .sourceHeight = i->height, .destWidth = dstW, .destHeight = dstH},
            .flags = BLIT_NOSPRITES | BLIT_PIXELS, .mask = i->mask, .alpha = i->alpha});
}

// The callback always returns false, so every overlapping instance is drawn, each later one over
// the earlier ones.
void DrawSpritesOver(const zvBGPic* bgpic, zvBitmap* dst, int32_t dstW, int32_t dstH, int32_t x, int32_t y,
                     int32_t width, int32_t height) {
  const int64_t x2 = (int64_t)x + width, y2 = (int64_t)y + height;
  ForEachSpriteOver(bgpic, x, y, width, height, [&](const zvSpriteInstance* i) {
    DrawSprite(i, dst, dstW, dstH, x, y, x2, y2);
    return false;
  });
}
