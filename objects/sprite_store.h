// Sprites: multi-frame pictures that float above the displayed BGPic without
// becoming part of it or of its layers. Showing, moving or removing a sprite
// recomposes only the area it touches from the BGPic's picture, its layers
// and the other sprites. Sprites exist only with layers off.
#pragma once

#include <cstdint>

#include "gfx/bitmap.h"
#include "objects/store.h"

struct zvClipRegion;

struct zvSprite {
  zvSprite* next;
  int32_t id;
  int32_t width, height;  // the frame size, equal for all frames
  int32_t frameCount;
  zvSprite* linkedSource;  // the root sprite whose frames are shared, or null
  int32_t keyColor;        // for deferred frames; -1 none
  zvBitmap** frameBitmaps;
  zvPlane** frameMasks;     // 1-bit, or null entries
  zvPlane** frameAlphas;    // 8-bit, or null entries
  uint8_t** framePictures;  // deferred ARGB pictures of the preload phase
};

struct zvSpriteInstance {
  zvSpriteInstance* next;
  int32_t spriteId;
  int32_t x, y, width, height;
  int32_t frame;  // 1-based
  zvSprite* sprite;
  zvClipRegion* clipRegion;  // the region active when first shown, or null
  const zvPlane* mask;       // of the current frame
  int32_t maskBytesPerRow;
  const zvPlane* alpha;
  int32_t alphaBytesPerRow;
  int32_t boxIndex;  // its entry in the box array of SpriteBoxes
};

// The rectangles of a BGPic's instances as the redraw scans them, one array
// per edge so that the scan runs in vector registers; right and bottom are
// exclusive (saturated at INT32_MAX).
struct zvSpriteBoxes {
  int32_t count;
  const int32_t* x;
  const int32_t* y;
  const int32_t* right;
  const int32_t* bottom;
  zvSpriteInstance* const* instance;
};

extern zvSprite* SpriteList;

// The rectangles of the BGPic's instances in list order, kept in step with
// every show, move and removal, so that the redraw finds the sprites over a
// rectangle without walking the list; false when memory is short, and the
// caller walks the list instead.
bool SpriteBoxes(const zvBGPic* bgpic, zvSpriteBoxes* boxes);
// Calls draw(instance) for every instance of the BGPic in list order whose
// rectangle overlaps x, y, width, height; stops at the first true result.
// True when one returned true.
template <typename F>
bool ForEachSpriteOver(const zvBGPic* bgpic, int32_t x, int32_t y, int32_t width, int32_t height, F draw);

// The sprite pass of the redraw: every instance of the BGPic over the
// rectangle, in list order, drawn into dst (null: the window) with the clip
// region it was first shown under set on the current target (the caller
// restores the target's own).
void DrawSpritesOver(const zvBGPic* bgpic, zvBitmap* dst, int32_t dstW, int32_t dstH, int32_t x, int32_t y,
                     int32_t width, int32_t height);

// A new sprite record with its four arrays of frameCount entries zeroed,
// not yet in the list; null when memory is short or frameCount < 1.
zvSprite* NewSprite(int32_t id, int32_t width, int32_t height, int32_t frameCount, int32_t keyColor);
// Frees the frames (unless linked), the arrays and the record of a sprite
// that is in no list.
void DestroySprite(zvSprite* sprite);
// Appends the sprite at the tail of SpriteList.
void LinkSprite(zvSprite* sprite);

// The sprite, or null with the id as the error argument.
zvSprite* FindSprite(int32_t id);
// The instance in the current target's list, or null when not shown.
zvSpriteInstance* FindSpriteInstance(int32_t id);
// Shows the sprite at (x, y) with the frame (0: the next one), or moves it.
int32_t PlaceSprite(int32_t id, int32_t x, int32_t y, int32_t frame);
// Frees a BGPic's instances without redrawing.
void FreeSpriteInstances(zvBGPic* bgpic);
int32_t FreeSpriteById(int32_t id);
void FreeSpriteFrames(zvSprite* sprite);
int32_t RealizeDeferredSprites();
void FreeAllSprites();
// A clip region was freed: instances that used one lose it and their area is
// recomposed.
void RefreshClippedSprites();

// RemoveSprite's core: the instance on the displayed BGPic is taken off and
// its rectangle refreshed. 0 or 1219.
int32_t RemoveSpriteInstance(int32_t id);
// RemoveSprites' core: every instance of the displayed BGPic goes; with
// keepPicture their pixels stay in the display's picture.
void RemoveAllSpriteInstances(int keepPicture);
// True when a sprite shares the frames of this one.
bool SpriteIsShared(const zvSprite* sprite);
// True when the sprite is shown on the displayed BGPic or the current target.
bool SpriteOnScreen(int32_t id);

template <typename F>
bool ForEachSpriteOver(const zvBGPic* bgpic, int32_t x, int32_t y, int32_t width, int32_t height, F draw) {
  const int64_t x2 = (int64_t)x + width, y2 = (int64_t)y + height;
  zvSpriteBoxes b;
  if (!SpriteBoxes(bgpic, &b)) {
    for (zvSpriteInstance* i = bgpic->sprites; i != nullptr; i = i->next) {
      if (i->x < x2 && x < (int64_t)i->x + i->width && i->y < y2 && y < (int64_t)i->y + i->height && draw(i))
        return true;
    }
    return false;
  }
  // In blocks: the overlap flags of a block first (a loop the compiler
  // vectorises), then the instances that overlap.
  const int32_t right = (int32_t)(x2 < INT32_MAX ? x2 : INT32_MAX);
  const int32_t bottom = (int32_t)(y2 < INT32_MAX ? y2 : INT32_MAX);
  uint8_t hit[64];
  for (int32_t base = 0; base < b.count; base += 64) {
    const int32_t n = b.count - base < 64 ? b.count - base : 64;
    uint8_t any = 0;
    for (int32_t k = 0; k < n; k++) {
      hit[k] = (uint8_t)((b.x[base + k] < right) & (x < b.right[base + k]) & (b.y[base + k] < bottom) &
                         (y < b.bottom[base + k]));
      any |= hit[k];
    }
    if (!any) continue;
    for (int32_t k = 0; k < n; k++) {
      if (hit[k] && draw(b.instance[base + k])) return true;
    }
  }
  return false;
}
