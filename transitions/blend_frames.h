// What the blending and per-pixel effects share: drawing into a work
// bitmap, locking the new and the old picture, the frame loop of the
// rendered effects, bands of rows, and the speed rules.
#pragma once

#include <cstdint>

#include "gfx/bitmap.h"
#include "transitions/transition.h"

// Draws the rectangle (x, y, w, h) of the source onto the same place of a
// work bitmap of the object's size (flags 3), through the mask or alpha given.
void DrawIntoWork(const zvTransitionParams* p, const zvBitmap* source, zvBitmap* work, int32_t x, int32_t y,
                  int32_t w, int32_t h, const zvPlane* mask, const zvPlane* alpha);

// The new and the old picture, locked together for as long as it lives.
struct zvPictureLocks {
  zvLockedPixels nw, old;
  zvPictureLocks(zvBitmap* newPicture, zvBitmap* oldPicture) : nw(newPicture), old(oldPicture) {}
};
// True when both locks hold, share one pixel format and cover width x height.
bool PictureLocksFit(const zvPictureLocks* locks, int32_t width, int32_t height);

// The frame loop of the effects that render every frame (water, swirl):
// advance() moves to the next frame and says whether there is one; draw()
// renders it from the locked pictures onto the display, band by band, and
// says whether it could. A frame that cannot be rendered leaves the display
// as it is (the last frame), or shows the old picture when no frame has been
// rendered yet. After the last frame the new picture itself is shown, in a
// frame of its own.
struct zvRenderedFrames {
  void* context;
  bool (*advance)(void* context);
  bool (*draw)(void* context, const zvTransitionParams* p, const zvPictureLocks* locks);
};
void PlayRenderedFrames(const zvTransitionParams* p, const zvRenderedFrames* frames);

// Frames that are built and shown a band of rows at a time, in a band
// bitmap that stays in the cache, instead of in one work bitmap of the whole
// object; the display shows the same once the frame is waited for.
enum : int32_t { ZV_BLEND_BAND_ROWS = 32 };
// Rows y0 .. y0 + rows - 1 of a mask or alpha plane as a plane header of its
// own over the same memory (an empty header for no plane).
zvPlane PlaneRows(const zvPlane* plane, int32_t y0, int32_t rows);

// The step of a speed constant (FASTSPEED, NORMALSPEED, SLOWSPEED), 0 for
// any other speed.
int32_t SpeedConstantStep(int32_t speed, int32_t fast, int32_t normal, int32_t slow);
// v limited to lo .. hi.
inline int32_t LimitStep(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }
