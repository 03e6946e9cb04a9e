// RunTransition: the target check, the effect finally played, the pictures
// the effect needs, the effect itself and what the display keeps afterwards.
#include <cstdlib>

#include "base/error_codes.h"
#include "gfx/clip.h"
#include "libs/display/display.h"
#include "objects/draw_target.h"
#include "objects/sprite_store.h"
#include "platform/display/display_host.h"
#include "transitions/display_rows.h"
#include "transitions/transition_run.h"

zvEffectRoutine EffectRoutineOverride = nullptr;

int32_t ReverseEffect(int32_t effect) {
  switch (effect) {
    case ZV_FX_VOPENCURTAIN: return ZV_FX_VCLOSECURTAIN;
    case ZV_FX_VCLOSECURTAIN: return ZV_FX_VOPENCURTAIN;
    case ZV_FX_HOPENCURTAIN: return ZV_FX_HCLOSECURTAIN;
    case ZV_FX_HCLOSECURTAIN: return ZV_FX_HOPENCURTAIN;
    case ZV_FX_REVEALLEFT: return ZV_FX_REVEALRIGHT;
    case ZV_FX_REVEALRIGHT: return ZV_FX_REVEALLEFT;
    case ZV_FX_REVEALTOP: return ZV_FX_REVEALBOTTOM;
    case ZV_FX_REVEALBOTTOM: return ZV_FX_REVEALTOP;
    default: break;
  }
  if (EffectIn(effect, ZV_FX_RECTCENTER, ZV_FX_RECTNORTHWEST)) return effect - ZV_FX_RECTCENTER + ZV_FX_RECTBACKCENTER;
  if (EffectIn(effect, ZV_FX_RECTBACKCENTER, ZV_FX_RECTBACKNORTHWEST))
    return effect - ZV_FX_RECTBACKCENTER + ZV_FX_RECTCENTER;
  return effect;
}

int32_t RandomEffect() {
  // 139 ids: 0..139 without 113, which plays nothing.
  int32_t e = std::rand() % (ZV_FX_EFFECT_COUNT - 1);
  return e >= ZV_FX_NO_EFFECT ? e + 1 : e;
}

// Whether the call may run while the target is not the display: a selected
// BGPic shown by DisplayTransitionFX, or the selected brush (or its mask or
// alpha channel) shown by DisplayBrushFX. Else the refusal of the target
// (0 for a kind that has none: the call does nothing).
static int32_t TargetRefusal(const zvTransitionParams* p, bool* allowed) {
  *allowed = true;
  int32_t kind = DrawTarget.targetKind;
  if (kind == OBJ_MAINWINDOW) return 0;
  if (kind == OBJ_BGPIC && p->kind == ZV_FX_KIND_BGPIC && CurrentTarget != nullptr && CurrentTarget->id == p->id)
    return 0;
  if ((kind == OBJ_BRUSH || kind == OBJ_MASK || kind == OBJ_ALPHACHANNEL) && p->kind == ZV_FX_KIND_BRUSH) {
    const zvBrush* b = SelectedBrush();
    if (b != nullptr && b->id == p->id) return 0;
  }
  *allowed = false;
  switch (kind) {
    case OBJ_BGPIC: return ZV_ERR_BGPIC_SELECTED;
    case OBJ_BRUSH: return ZV_ERR_BRUSH_SELECTED;
    case OBJ_MASK: return ZV_ERR_MASK_SELECTED;
    case OBJ_ALPHACHANNEL: return ZV_ERR_ALPHA_SELECTED;
    default: return 0;
  }
}

// Everything after the effect id is settled: the pictures, the effect, what
// stays afterwards, and the clean-up on every way out.
static int32_t PlayTransition(zvTransitionParams* p) {
  zvTransitionRun r{};
  r.p = p;
  int32_t code = PrepareTransitionObject(&r);
  if (code == 0) {
    bool skip = p->kind != ZV_FX_KIND_BGPIC && p->kind != ZV_FX_KIND_BGPICPART && ObjectOutsideTarget(&r);
    if (!skip) {
      // Effects draw inside the object's rectangle only: a rectangle far
      // outside the target is drawn from just beside it, as invisible there
      // and with no sum of its position overflowing. What is recorded
      // afterwards keeps the position given.
      const int32_t placedX = p->x, placedY = p->y;
      p->x = HoldBesideArea(p->x, p->width, CurrentTarget->width);
      p->y = HoldBesideArea(p->y, p->height, CurrentTarget->height);
      if ((code = FlattenTransitionObject(&r)) == 0 && (code = TakeTransitionSnapshot(&r)) == 0) {
        p->destination = nullptr;
        p->newPicture = r.picture;
        p->newMask = r.mask;
        p->newAlpha = r.alpha;
        p->oldPicture = r.snapshot;
        p->destWidth = CurrentTarget->width;
        p->destHeight = CurrentTarget->height;
        zvEffectRoutine routine = EffectRoutine(p->effect);
        if (routine != nullptr && EffectRoutineOverride != nullptr) routine = EffectRoutineOverride;
        code = routine != nullptr ? routine(p) : ZV_ERR_WRONG_USAGE;
        DrawGatheredRects();  // what the routine drew since its last frame
      }
      p->x = placedX;
      p->y = placedY;
    }
    if (code == 0) code = RecordTransitionResult(&r);
  }
  FreeTransitionPictures(&r);
  // The record points at nothing the call has freed.
  p->newPicture = nullptr;
  p->oldPicture = nullptr;
  p->newMask = nullptr;
  p->newAlpha = nullptr;
  return code;
}

// A background picture of a size the screen cannot show is refused as
// DisplayBGPic refuses it, before anything changes.
static int32_t SizeRefusal(const zvTransitionParams* p) {
  if (p->kind != ZV_FX_KIND_BGPIC) return 0;
  const zvBGPic* b = FindBGPic(p->id);
  const zvBGPic* shown = FindBGPic(DrawTarget.displayedBGPicId);
  if (b == nullptr || shown == nullptr || (b->width == shown->width && b->height == shown->height)) return 0;
  return CheckDisplayFits(p->thread, b->width, b->height) ? 0 : DisplaySizeRefused(b->width, b->height);
}

int32_t RunTransition(zvTransitionParams* p) {
  int32_t code;
  if ((code = SizeRefusal(p)) != 0) return code;
  if (DrawTarget.doubleBufferOn && (code = StopDoubleBuffer()) != 0) return code;
  bool allowed = true;
  code = TargetRefusal(p, &allowed);
  if (!allowed) return code;
  if (CurrentTarget == nullptr) return ZV_ERR_WRONG_USAGE;  // no display yet

  if (p->effect == ZV_FX_RANDOMEFFECT) p->effect = RandomEffect();
  if (p->kind == ZV_FX_KIND_BGPIC) {
    CurrentTarget->clipRegion = nullptr;
    FreeSpriteInstances(CurrentTarget);
  } else if (WholePictureOnly(p->effect)) {
    p->effect = ZV_FX_HSTRIPES;
  }
  if (DrawTarget.targetKind != OBJ_MAINWINDOW) LeaveSelect();
  if (IsScrollEffect(p->effect)) return RunScrollTransition(p);
  if (p->reverse) p->effect = ReverseEffect(p->effect);
  return PlayTransition(p);
}
