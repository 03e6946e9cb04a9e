// Sprites: multi-frame pictures that float above the displayed BGPic without
// becoming part of it or of its layers. Showing, moving or removing a sprite
// recomposes only the area it touches from the BGPic's picture, its layers
// and the other sprites. Sprites exist only with layers off.
#pragma once

#include <cstdint>

#include "gfx/bitmap.h"
#include "objects/store.h"

struct zvClipRegion;

enum : int32_t {
  ZV_ERR_NO_SPRITE = 1218,
  ZV_ERR_SPRITE_NOT_SHOWN = 1219,
  ZV_ERR_SPRITE_ON_SCREEN = 1226,
  ZV_ERR_SPRITE_LINKED = 1227
};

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
};

extern zvSprite* SpriteList;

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
