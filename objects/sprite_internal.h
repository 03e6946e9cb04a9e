// What the files of the sprite store share: lookups that start behind the
// last find, the box arrays kept in step with the instances, and the
// displayed picture with its refresh.
#pragma once

#include <cstdint>

#include "objects/sprite_store.h"

// Forgets where the last lookups ended and whose boxes are kept; called
// whenever an instance or a sprite leaves its list.
void ForgetSpriteLookups();
// The sprite's instance in the BGPic's list, or null.
zvSpriteInstance* FindInstanceIn(const zvBGPic* bgpic, int32_t id);
// Unlinks the sprite's instance from the BGPic; the caller frees it.
zvSpriteInstance* UnlinkInstance(zvBGPic* bgpic, int32_t id);
// The displayed BGPic, or null (no error argument is set).
zvBGPic* DisplayedSpriteBGPic();
// Refreshes a rectangle of the displayed picture in the window, whatever the
// current target.
void RefreshShown(zvBGPic* shown, int32_t x, int32_t y, int32_t width, int32_t height);

// The box arrays: an instance moved, the list changed, the exit clean-up.
void UpdateSpriteBox(const zvBGPic* bgpic, zvSpriteInstance* instance);
void InvalidateSpriteBoxes();
void FreeSpriteBoxes();
