// The sprite library: its commands and the constructor they share.
#pragma once

#include <cstdint>

#include "gfx/bitmap.h"
#include "objects/sprite_store.h"
#include "vm/api.h"

// What CreateSpriteFrom builds a sprite from. source -1 stands for the
// picture LoadSprite loaded (picture while preloading, else bitmap and
// mask; alpha in both cases), which the sprite then takes over or copies
// from.
struct zvSpriteParams {
  int32_t id, type, source;
  int32_t frameWidth, frameHeight, frameCount, framesPerRow;
  int32_t sheetX, sheetY;
  int32_t sourceWidth, sourceHeight;
  int32_t argCount;
  int32_t keyColor;
  uint8_t* picture;
  zvBitmap* bitmap;
  zvPlane* mask;
  zvPlane* alpha;
};

// Builds the sprite and appends it. 0, or the error with nothing made; the
// loaded pieces of source -1 are taken over only for a one-frame sprite
// that succeeds (the caller frees them otherwise: *taken tells).
int32_t CreateSpriteFrom(const zvSpriteParams* p, int* taken);

VmCommandResult CreateSprite(VmThread* L);
VmCommandResult CopySprite(VmThread* L);
VmCommandResult LoadSprite(VmThread* L);
VmCommandResult ScaleSprite(VmThread* L);
VmCommandResult FlipSprite(VmThread* L);
