// Selecting and leaving drawing targets.
#include "objects/draw_target.h"

#include <cstdlib>
#include <cstring>

#include "base/error_codes.h"
#include "gfx/alpha.h"
#include "gfx/plane.h"
#include "gfx/position.h"
#include "objects/clip_region.h"
#include "objects/layer_store.h"

// Layers off, the display as target, BGPic 1 displayed, no double buffering.
zvDrawTarget DrawTarget = {0, nullptr, OBJ_MAINWINDOW, 1, 0, 0};
zvBGPic* CurrentTarget = nullptr;
zvBitmap* DisplayBackStore = nullptr;

// Position constants refer to the target's clip region, or its whole area.
static void TargetArea(zvTargetArea* area) {
  *area = zvTargetArea{0, 0, 0, 0};
  // With no target, the area is all zero.
  if (CurrentTarget == nullptr) return;
  if (const zvClipRegion* r = CurrentTarget->clipRegion) {
    *area = zvTargetArea{r->x, r->y, r->width, r->height};
  } else {
    area->width = CurrentTarget->width;
    area->height = CurrentTarget->height;
  }
}

// Installs TargetArea as the area callback, so position constants follow whatever CurrentTarget is
// later. CurrentTarget is null when no BGPic has that id.
void SetDisplayTarget(int32_t bgpicId) {
  CurrentTargetArea = TargetArea;
  InstallTextTarget();
  DrawTarget.targetKind = OBJ_MAINWINDOW;
  DrawTarget.targetBitmap = nullptr;
  DrawTarget.displayedBGPicId = bgpicId;
  CurrentTarget = FindBGPic(bgpicId);
}

// Clears the state only; no record or buffer is freed.
void ResetDrawTarget() {
  DrawTarget = zvDrawTarget{0, nullptr, OBJ_MAINWINDOW, 1, 0, 0};
  CurrentTarget = nullptr;
  SavedDisplayState = zvSavedDisplayState{};
}

// The target kind is checked before layers, so a selected brush with layers on gives the brush
// error.
int32_t DisplayTargetRefusal(bool noLayers) {
  switch (DrawTarget.targetKind) {
    case OBJ_BGPIC: return ZV_ERR_BGPIC_SELECTED;
    case OBJ_BRUSH: return DrawTarget.doubleBufferOn ? ZV_ERR_END_DOUBLE_BUFFER : ZV_ERR_BRUSH_SELECTED;
    case OBJ_MASK: return ZV_ERR_MASK_SELECTED;
    case OBJ_ALPHACHANNEL: return ZV_ERR_ALPHA_SELECTED;
    default: break;
  }
  if (noLayers && (DrawTarget.layersOn || (CurrentTarget != nullptr && CurrentTarget->layers.count > 0)))
    return ZV_ERR_LAYERS_ON;
  return 0;
}

static bool BrushKind(int32_t kind) {
  return kind == OBJ_BRUSH || kind == OBJ_MASK || kind == OBJ_ALPHACHANNEL;
}

bool IsActiveBrush(int32_t id) {
  return BrushKind(DrawTarget.targetKind) && !DrawTarget.doubleBufferOn && CurrentTarget != nullptr &&
         CurrentTarget != DoubleBufferRecord && CurrentTarget->id == id;
}

void ForgetTargetRecord(const zvBGPic* record) {
  if (record != nullptr && CurrentTarget == record) CurrentTarget = nullptr;
}

// Matches by target-record pointer; null on the display and while double buffering.
zvBrush* SelectedBrush() {
  if (!BrushKind(DrawTarget.targetKind) || DrawTarget.doubleBufferOn || CurrentTarget == nullptr) return nullptr;
  for (zvBrush* b = BrushList; b != nullptr; b = b->next) {
    if (b->targetRecord == CurrentTarget) return b;
  }
  return nullptr;
}

// Zeroing drops the prepared flag and any clip region on every select.
static void InitTargetRecord(zvBGPic* r, const zvBrush* b) {
  std::memset(r, 0, sizeof *r);
  r->width = b->width;
  r->height = b->height;
  r->id = b->id;
  r->keyColor = -1;
}

int32_t SelectTarget(int32_t kind, int32_t id) {
  zvDrawTarget& t = DrawTarget;
  // Reselecting the current target changes nothing, and a prepared brush stays prepared.
  if (t.targetKind == kind && !t.doubleBufferOn && CurrentTarget != nullptr && CurrentTarget->id == id) return 0;
  // Leaving first restores the saved text state, since SaveDisplayState saves nothing while a save
  // is active. With buffering on there is nothing to leave.
  if (t.targetKind != OBJ_MAINWINDOW && !t.doubleBufferOn) LeaveSelect();
  zvBrush* b = FindBrush(id);
  // The previous select has already been left when this fails.
  if (b == nullptr) return ZV_ERR_NO_BRUSH;
  if (b->targetRecord == nullptr) {
    b->targetRecord = (zvBGPic*)std::calloc(1, sizeof(zvBGPic));
    if (b->targetRecord == nullptr) return ZV_ERR_OUT_OF_MEMORY;
  }
  InitTargetRecord(b->targetRecord, b);
  CurrentTarget = b->targetRecord;
  SaveDisplayState(kind, b->width);
  t.targetKind = kind;
  // Buffering is suspended, and LeaveSelect resumes it.
  if (t.doubleBufferOn) {
    t.doubleBufferOn = 0;
    t.doubleBufferSuspended = 1;
  }
  switch (kind) {
    case OBJ_MASK:
      t.targetBitmap = b->mask;
      // Selecting the mask sets the brush's key colour to ZV_KEY_DRAWN_MASK.
      b->keyColor = ZV_KEY_DRAWN_MASK;
      break;
    case OBJ_ALPHACHANNEL: t.targetBitmap = b->alpha; break;
    default: t.targetBitmap = b->bitmap; break;
  }
  return 0;
}

void LeaveSelect() {
  zvDrawTarget& t = DrawTarget;
  if (t.doubleBufferSuspended) {
    t.doubleBufferOn = 1;
    t.doubleBufferSuspended = 0;
    t.targetKind = OBJ_BRUSH;
    t.targetBitmap = DoubleBufferBack;
    CurrentTarget = DoubleBufferRecord;
  } else {
    CurrentTarget = FindBGPic(t.displayedBGPicId);
    t.targetKind = OBJ_MAINWINDOW;
    t.targetBitmap = nullptr;
  }
  RestoreDisplayState();
}

int32_t EndSelect() {
  // Refused only while buffering runs unsuspended, when no select is active.
  if (DrawTarget.doubleBufferOn) return ZV_ERR_WRONG_USAGE;
  LeaveSelect();
  return 0;
}

int32_t SelectBGPicTarget(int32_t id) {
  zvDrawTarget& t = DrawTarget;
  // LeaveSelect restores the layers flag that selecting a brush cleared, so the check below sees
  // the display's setting.
  if (t.targetKind != OBJ_MAINWINDOW && !t.doubleBufferOn) LeaveSelect();
  if (!t.layersOn) return ZV_ERR_NEEDS_LAYERS;
  if (t.targetKind == OBJ_BGPIC && CurrentTarget != nullptr && CurrentTarget->id == id) return 0;
  zvBGPic* p = FindBGPic(id);
  if (p == nullptr) return ZV_ERR_NO_BGPIC;
  t.targetBitmap = nullptr;
  SaveDisplayState(OBJ_BGPIC, p->width);
  t.targetKind = OBJ_BGPIC;
  CurrentTarget = p;
  return 0;
}

// A mask of the brush's size (rows as the brush bitmap's mask rows), all visible.
static zvPlane* FullMask(const zvBrush* b) {
  zvPlane* m = AllocMaskPlane(b->bitmap, b->width, b->height, 0);
  if (m != nullptr) std::memset(m->Planes[0], 0xFF, (size_t)m->BytesPerRow * (size_t)m->Rows);
  return m;
}

static zvPlane* OpaqueAlpha(const zvBrush* b) {
  zvPlane* a = AllocChunkyPlane(b->width, b->height, 0);
  if (a != nullptr) std::memset(a->Planes[0], 0xFF, (size_t)a->BytesPerRow * (size_t)b->height);
  return a;
}

// Layers showing the brush are detached first. A brush selected as a mask without one gets an
// all-visible mask and loses its alpha; an alpha target without one gets an opaque alpha and loses
// its mask.
int32_t PrepareSelectTarget(zvBrush* b) {
  zvDrawTarget& t = DrawTarget;
  if (CurrentTarget == nullptr) return 0;
  // Layers that show the brush keep what they show: they get their own
  // copies before the first drawing changes it (also -1, double buffering).
  int32_t code = DetachLinkedLayers(OBJ_BRUSH, CurrentTarget->id);
  if (code != 0) return code;
  if (b != nullptr && t.targetKind == OBJ_MASK && b->mask == nullptr) {
    zvPlane* m = FullMask(b);
    if (m == nullptr) return ZV_ERR_OUT_OF_MEMORY;
    b->mask = m;
    FreePlane(b->alpha);
    b->alpha = nullptr;
    t.targetBitmap = m;
  } else if (b != nullptr && t.targetKind == OBJ_ALPHACHANNEL && b->alpha == nullptr) {
    zvPlane* a = OpaqueAlpha(b);
    if (a == nullptr) return ZV_ERR_OUT_OF_MEMORY;
    b->alpha = a;
    FreeMaskPlane(b->mask);
    b->mask = nullptr;
    t.targetBitmap = a;
  }
  // Set so PrepareDrawing does this only once per select; InitTargetRecord clears it again.
  CurrentTarget->prepared = 1;
  return 0;
}

// While double buffering, SelectedBrush is null, so only the layer detach for the record runs.
int32_t PrepareDrawing() {
  if (!BrushKind(DrawTarget.targetKind) || CurrentTarget == nullptr || CurrentTarget->prepared) return 0;
  return PrepareSelectTarget(SelectedBrush());
}
