// Drawing into work bitmaps, locking pictures, the rendered frame loop and
// bands of rows for the blending and per-pixel effects.
#include "transitions/blend_frames.h"

#include "objects/blit_rect.h"

// Draws an area of a source bitmap into the same place of an effect's work bitmap, and checks that
// locks on the new and old pictures fit the frame. PlayRenderedFrames asks a rendered-frames
// object to advance and draw once per frame until it reports the end, then shows the whole new
// picture. PlaneRows cuts a plane view down to a band of rows.
void DrawIntoWork(const zvTransitionParams* p, const zvBitmap* source, zvBitmap* work, int32_t x, int32_t y,
                  int32_t w, int32_t h, const zvPlane* mask, const zvPlane* alpha) {
  BlitRect({.source = source, .destination = work, .area = {.sx = x, .sy = y, .dx = x, .dy = y, .width = w,
            .height = h, .sourceWidth = p->width, .sourceHeight = p->height, .destWidth = p->width,
            .destHeight = p->height}, .flags = BLIT_NOCLIP | BLIT_NOSPRITES, .mask = mask, .alpha = alpha});
}

static bool Covers(const zvBitmapLock* lock, int32_t format, int32_t width, int32_t height) {
  return lock->format == format && lock->width >= width && lock->height >= height;
}

bool PictureLocksFit(const zvPictureLocks* locks, int32_t width, int32_t height) {
  // Both locks are compared against the new picture's format, so the old picture must share that
  // format, and each lock must cover at least width x height.
  return locks->nw.lockHandle && locks->old.lockHandle && Covers(&locks->nw, locks->nw.format, width, height) &&
         Covers(&locks->old, locks->nw.format, width, height);
}

void PlayRenderedFrames(const zvTransitionParams* p, const zvRenderedFrames* frames) {
  const int32_t w = p->width, h = p->height;
  bool shown = false;
  for (;;) {
    if (BeginEffectFrame(p)) return;
    // Once advance reports no more frames, the last frame shows the whole new picture before the
    // loop ends.
    if (!frames->advance(frames->context)) {
      BlitToDisplay(p, {.source = p->newPicture, .dx = p->x, .dy = p->y, .width = w, .height = h, .sourceWidth = w,
                        .sourceHeight = h});
      EndEffectFrame();
      return;
    }
    bool drawn = false;
    if (p->oldPicture) {
      const zvPictureLocks locks(p->newPicture, p->oldPicture);
      if (PictureLocksFit(&locks, w, h)) drawn = frames->draw(frames->context, p, &locks);
    }
    // When nothing was drawn, the old picture is blitted only until something has been shown, so
    // the display is not left empty while draw fails.
    if (!drawn && !shown && p->oldPicture)
      BlitToDisplay(p, {.source = p->oldPicture, .dx = p->x, .dy = p->y, .width = w, .height = h, .sourceWidth = w,
                        .sourceHeight = h});
    shown = shown || drawn || p->oldPicture;
    EndEffectFrame();
  }
}

zvPlane PlaneRows(const zvPlane* plane, int32_t y0, int32_t rows) {
  zvPlane band{};
  if (!plane) return band;
  band = *plane;
  // Starts the band at row y0: with y0 10 and 640 bytes per row, it begins 6400 bytes in. The band
  // borrows the plane's memory, so OwnsMemory is cleared.
  band.Planes[0] = plane->Planes[0] + (size_t)y0 * (size_t)plane->BytesPerRow;
  band.Height = rows;
  if (band.Rows != 0) band.Rows = rows;
  band.OwnsMemory = 0;
  return band;
}

int32_t SpeedConstantStep(int32_t speed, int32_t fast, int32_t normal, int32_t slow) {
  switch (speed) {
    case ZV_FX_FASTSPEED: return fast;
    case ZV_FX_NORMALSPEED: return normal;
    case ZV_FX_SLOWSPEED: return slow;
    // Any other speed gives a step of 0.
    default: return 0;
  }
}
