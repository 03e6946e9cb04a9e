// The display side of background pictures: showing one (ShowBGPic), the
// display back store (RebuildBackStore) and pending layers
// (ClearPendingLayers).

#include "base/error_codes.h"
#include "gfx/image_ops.h"
#include "gfx/raster.h"
#include "libs/brush/brush_commands.h"
#include "libs/display/display.h"
#include "libs/shared/picture_layers.h"
#include "objects/draw_target.h"
#include "objects/layer_store.h"
#include "objects/sprite_store.h"
#include "player/broker.h"
#include "platform/display/display_host.h"
#include "player/runtime.h"

// The new store is allocated before the old one is disposed, so a failed allocation returns the
// out-of-memory code with the previous back store still in place. Without reallocate, an existing
// store is reused as it is. ShowBGPic passes reallocate only when the displayed size changes.
int32_t RebuildBackStore(const zvBGPic* p, int reallocate) {
  if (reallocate || DisplayBackStore == nullptr) {
    zvBitmap* store = AllocScreenBitmap(p->width, p->height);
    if (store == nullptr) return ZV_ERR_OUT_OF_MEMORY;
    DisposeBitmap(DisplayBackStore);
    DisplayBackStore = store;
  }
  // This is the same transparency test ShowBGPic uses: a key colour other than -1 together with a
  // mask. The desktop grab, when there is one, is copied in first, so the masked blit leaves
  // desktop pixels wherever the mask hides the picture.
  if (p->keyColor != -1 && p->mask != nullptr) {
    if (DesktopGrab != nullptr) BlitBitmap(DesktopGrab, 0, 0, DisplayBackStore, 0, 0, p->width, p->height);
    BlitMask(p->bitmap, 0, 0, DisplayBackStore, 0, 0, p->width, p->height, p->mask);
  } else {
    BlitBitmap(p->bitmap, 0, 0, DisplayBackStore, 0, 0, p->width, p->height);
  }
  return 0;
}

// This only clears each layer's pending flag along the list. A picture with no layers is left
// unchanged.
void ClearPendingLayers(zvBGPic* bgpic) {
  for (zvLayer* l = bgpic->layers.first; l != nullptr; l = l->next) l->pending = 0;
}

// The checks that can refuse (missing picture, no bitmap, hidden display, size) all run before any
// display state is touched. The later steps stop the old target, resize, rebuild the back store,
// draw, and then record the picture as displayed.
int32_t ShowBGPic(int32_t id) {
  zvBGPic* p = FindBGPic(id);
  if (p == nullptr) return ZV_ERR_NO_BGPIC;
  if (p->bitmap == nullptr) return ZV_ERR_WRONG_USAGE;  // the display is not open yet
  bool transparent = p->keyColor != -1 && p->mask != nullptr;
  // A transparent picture needs the window shape, so it is refused while the display is hidden.
  if (transparent && DisplayHidden) return ZV_ERR_MINIMIZED;
  VmThread* L = DrawThread;
  if (!CheckDisplayFits(L, p->width, p->height)) return DisplaySizeRefused(p->width, p->height);
  int32_t code;
  // An error from stopping double buffering aborts the show before anything else changes.
  if (DrawTarget.doubleBufferOn && (code = StopDoubleBuffer()) != 0) return code;
  if (DrawTarget.targetKind != OBJ_MAINWINDOW && !DrawTarget.doubleBufferOn) LeaveSelect();
  // The previously shown picture is fetched before displayedBGPicId is overwritten below, because
  // both the shape test and the size comparison need it.
  zvBGPic* shown = FindBGPic(DrawTarget.displayedBGPicId);
  if (CurrentTarget != nullptr) {
    CurrentTarget->clipRegion = nullptr;
    FreeSpriteInstances(CurrentTarget);
  }
  // The window shape is cleared only when going from a transparent picture to an opaque one. Going
  // from transparent to transparent is handled by SetWindowShape further down.
  if (shown != nullptr && shown->keyColor != -1 && shown->mask != nullptr && !transparent) ClearWindowShape();
  ClearPendingLayers(p);
  // Example: going from a 640x480 picture to an 800x600 one resizes the window and reallocates the
  // back store. Two pictures of the same size reuse both. Having no picture shown always counts as
  // a resize.
  bool resize = shown == nullptr || shown->width != p->width || shown->height != p->height;
  if (resize && (code = ResizeMainWindow(L, p->width, p->height, 1)) != 0) return code;
  if ((code = RebuildBackStore(p, resize)) != 0) return code;
  int owned = 0;
  zvBitmap* composed = nullptr;
  // composed is disposed only when ComposeBGPic reports it as owned.
  if ((code = ComposeBGPic(p, 1, &owned, &composed)) != 0) return code;
  // A transparent picture without layers is drawn from the back store, which holds the desktop
  // with the picture masked over it. Every other case draws the composed picture.
  BlitBitmap(BGPicHasLayers(p) || !transparent ? composed : DisplayBackStore, 0, 0, nullptr, 0, 0, p->width,
             p->height);
  if (owned) DisposeBitmap(composed);
  CurrentTarget = p;
  if (transparent && (code = SetWindowShape(p->mask, p->width, p->height)) != 0) return code;
  DrawTarget.targetKind = OBJ_MAINWINDOW;
  DrawTarget.displayedBGPicId = id;
  DrawTarget.targetBitmap = nullptr;
  // The cursor goes to the top-left corner and the margins span the full width. For example, a
  // width of 640 gives a right margin of 639.
  if (L != nullptr)
    SetAttributes(L, {{ZVA_CURSOR_X, 0},
                      {ZVA_CURSOR_Y, 0},
                      {ZVA_LEFT_MARGIN, 0},
                      {ZVA_RIGHT_MARGIN, p->width - 1}});
  // The picture under ZV_FREED_BGPIC_ID is freed, unless it is the very picture that has just been
  // shown.
  if (id != ZV_FREED_BGPIC_ID) FreeBGPicById(ZV_FREED_BGPIC_ID);
  PresentDisplay(1);
  return 0;
}
