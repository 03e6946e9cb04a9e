// Playing anims: PlayAnim, PlayAnimDisk and the player core they share. A
// play that runs to its end leaves the anim as a layer showing its last
// frame while layers are on.
#include <string>

#include "base/error_codes.h"
#include "gfx/image_ops.h"
#include "gfx/plane.h"
#include "gfx/position.h"
#include "gfx/raster.h"
#include "libs/anim/anim_commands.h"
#include "objects/blit_rect.h"
#include "objects/draw_target.h"
#include "objects/layer_store.h"
#include "player/event_pump.h"
#include "player/linked_file_names.h"
#include "platform/display/frame_pacing.h"
#include "platform/files/chunk_file.h"
#include "platform/system/clock.h"
#include "platform/system/waits.h"
#include "vm/state.h"

static int32_t PlayRefusal() {
  if (DrawTarget.doubleBufferOn) return ZV_ERR_END_DOUBLE_BUFFER;
  switch (DrawTarget.targetKind) {
    case OBJ_BGPIC: return ZV_ERR_BGPIC_SELECTED;
    case OBJ_BRUSH: return ZV_ERR_BRUSH_SELECTED;
    case OBJ_MASK: return ZV_ERR_MASK_SELECTED;
    case OBJ_ALPHACHANNEL: return ZV_ERR_ALPHA_SELECTED;
    default: return 0;
  }
}

// The visible part of a width x height object at x, y of the target: the
// source start and the cut size. 1055 when nothing of it remains.
static int32_t ClipToTarget(int32_t x, int32_t y, int32_t width, int32_t height, int32_t targetWidth,
                            int32_t targetHeight, int32_t* sx, int32_t* sy, int32_t* w, int32_t* h) {
  int64_t left = x, top = y, cw = width, ch = height, ox = 0, oy = 0;
  if (left < 0) {
    ox = -left;
    cw += left;
    left = 0;
  }
  if (top < 0) {
    oy = -top;
    ch += top;
    top = 0;
  }
  if (left + cw > targetWidth) cw = targetWidth - left;
  if (top + ch > targetHeight) ch = targetHeight - top;
  if (cw <= 0 || ch <= 0) return ZV_ERR_WRONG_USAGE;
  *sx = (int32_t)ox;
  *sy = (int32_t)oy;
  *w = (int32_t)cw;
  *h = (int32_t)ch;
  return 0;
}

// What a play holds, freed on every way out of it.
struct PlayState {
  zvOwnedBitmap background;  // the target's rectangle before the play (key colour only)
  zvOwnedBitmap work;
  zvOwnedBitmap lastFrame;   // a from-disk anim's frame that the layer takes over
  zvOwnedMask lastMask;
};

// Draws one frame; with a key colour over the saved background so that no
// earlier frame shows through the transparent pixels.
static void DrawFrame(const zvAnim* a, PlayState* s, const zvBitmap* frame, const zvPlane* mask, int32_t x,
                      int32_t y, int32_t sx, int32_t sy, int32_t w, int32_t h) {
  const zvBGPic* t = CurrentTarget;
  if (!s->work) {
    BlitRect({.source = frame, .destination = DrawTarget.targetBitmap, .area = {.dx = x, .dy = y,
              .width = a->width, .height = a->height, .sourceWidth = a->width, .sourceHeight = a->height,
              .destWidth = t->width, .destHeight = t->height}, .flags = BLIT_BACKSTORE});
    return;
  }
  BlitBitmap(s->background.get(), 0, 0, s->work.get(), 0, 0, w, h);
  if (mask != nullptr) {
    BlitMask(frame, sx, sy, s->work.get(), 0, 0, w, h, mask);
  } else {
    BlitBitmap(frame, sx, sy, s->work.get(), 0, 0, w, h);
  }
  BlitRect({.source = s->work.get(), .destination = DrawTarget.targetBitmap, .area = {.dx = x + sx, .dy = y + sy,
            .width = w, .height = h, .sourceWidth = w, .sourceHeight = h, .destWidth = t->width,
            .destHeight = t->height}, .flags = BLIT_BACKSTORE});
}

int32_t PlayAnimCore(VmThread* L, int32_t id, int32_t x, int32_t y, int32_t delay, int32_t times) {
  int32_t code = PlayRefusal();
  if (code != 0) return code;
  zvAnim* a = FindAnim(id);
  if (a == nullptr) return ZV_ERR_NO_ANIM;
  zvBGPic* t = CurrentTarget;
  if (t == nullptr) return ZV_ERR_WRONG_USAGE;
  x = ResolveX(x, a->width, 0);
  y = ResolveY(y, a->height, 0);
  int32_t sx = 0, sy = 0, w = 0, h = 0;
  if ((code = ClipToTarget(x, y, a->width, a->height, t->width, t->height, &sx, &sy, &w, &h)) != 0) return code;
  PlayState s{};
  if (a->keyColor != -1) {
    RedrawRect(t, x + sx, y + sy, w, h, REDRAW_NOSPRITES);
    s.background.reset(AllocScreenBitmap(w, h));
    s.work.reset(AllocScreenBitmap(w, h));
    if (!s.background || !s.work || RedrawBitmap == nullptr) return ZV_ERR_OUT_OF_MEMORY;
    BlitBitmap(RedrawBitmap, x + sx, y + sy, s.background.get(), 0, 0, w, h);
  }
  int64_t mark = ClockNowUs();
  for (int32_t round = 1;; round++) {
    for (int32_t i = 0; i < a->frameCount; i++) {
      PumpEvents(L, nullptr);
      if (vmEngine.QuitFlag) return 0;
      zvBitmap* frame = nullptr;
      zvPlane* mask = nullptr;
      int owned = 0;
      if ((code = GetAnimFrameImage(a, i, &frame, &mask, &owned)) != 0) return code;
      DrawFrame(a, &s, frame, mask, x, y, sx, sy, w, h);
      if (delay > 0) {
        int64_t waited = (ClockNowUs() - mark) / 1000;
        int64_t left = (int64_t)delay * 20 - waited;
        if (left > 0) DelayWithEvents(L, (int32_t)left);
        mark = ClockNowUs();
      }
      if (owned) {
        s.lastFrame.reset(frame);
        s.lastMask.reset(mask);
      }
      WaitFrame();
    }
    if (times != 0 && round >= times) break;
  }
  if (DrawTarget.layersOn) {
    const int32_t tags[] = {LAYERTAG_FRAME, a->frameCount - 1, LAYERTAG_FRAMES, a->frameCount, 0};
    // The layer takes the last decoded frame over; it is not freed here.
    code = AddLayer(OBJ_ANIM, id, x, y, a->width, a->height, s.lastFrame.release(), s.lastMask.release(), nullptr,
                    tags);
  }
  return code;
}

VmCommandResult PlayAnim(VmThread* L) {
  CheckArgCount(L, 3, 5);
  int32_t id = CheckIntArg(L, 1), x = CheckIntArg(L, 2), y = CheckIntArg(L, 3);
  int32_t delay = GetOptionalIntArg(L, 4, 0), times = GetOptionalIntArg(L, 5, 1);
  return PlayAnimCore(L, id, x, y, delay, times);
}

VmCommandResult PlayAnimDisk(VmThread* L) {
  CheckArgCount(L, 1, 7);
  std::string file = CheckFileNameArg(L, 1);
  int32_t x = GetOptionalIntArg(L, 2, 0), y = GetOptionalIntArg(L, 3, 0);
  int32_t delay = GetOptionalIntArg(L, 5, 0);
  int32_t transparency = VmGetTop(L) >= 6 ? AnimColourArg(CheckNumberArg(L, 6)) : -1;
  int32_t times = GetOptionalIntArg(L, 7, 1);
  int32_t code = LoadAnimCore(L, ZV_DISK_ANIM_ID, file.c_str(), transparency, 1);
  if (code != 0) return code;
  code = PlayAnimCore(L, ZV_DISK_ANIM_ID, x, y, delay, times);
  zvAnim* a = FindAnim(ZV_DISK_ANIM_ID);
  if (a != nullptr && DetachLinkedLayers(OBJ_ANIM, ZV_DISK_ANIM_ID) == 0) DestroyAnim(a);
  return code;
}
