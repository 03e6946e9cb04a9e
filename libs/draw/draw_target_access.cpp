// The drawing target as the draw commands see it.
#include "libs/draw/draw_target_access.h"

#include "base/error_codes.h"
#include "gfx/plane.h"
#include "gfx/plotter.h"
#include "gfx/position.h"
#include "objects/blit_rect.h"
#include "objects/clip_region.h"
#include "objects/draw_target.h"
#include "objects/layer_store.h"
#include "objects/object_types.h"
#include "platform/system/error_args.h"

bool DrawClipBox(zvPlotClip* clip) {
  const zvBGPic* t = CurrentTarget;
  if (!t) return false;
  *clip = zvPlotClip{0, 0, t->width, t->height, nullptr, 0};
  if (const zvClipRegion* r = t->clipRegion) {
    *clip = zvPlotClip{r->x, r->y, r->width, r->height, nullptr, 0};
    if (r->mask) {
      clip->mask = r->mask->Planes[0];
      clip->maskBytesPerRow = r->mask->BytesPerRow;
    }
  }
  return true;
}

bool InDrawClip(const zvPlotClip* clip, int32_t x, int32_t y) {
  if (x < clip->x || y < clip->y || (int64_t)x >= (int64_t)clip->x + clip->width ||
      (int64_t)y >= (int64_t)clip->y + clip->height)
    return false;
  return !clip->mask || MaskBit(clip->mask + (size_t)(y - clip->y) * clip->maskBytesPerRow, x - clip->x);
}

// Whether a drawn picture becomes a layer (which owns it whole) rather than
// being blitted into the target and freed.
static bool DrawnPictureBecomesLayer() {
  int32_t target = DrawTarget.targetKind;
  return DrawTarget.layersOn && target != OBJ_BRUSH && target != OBJ_MASK && target != OBJ_ALPHACHANNEL;
}

int32_t PlaceDrawnPicture(int32_t kind, int32_t x, int32_t y, zvShapePicture* picture) {
  if (DrawnPictureBecomesLayer()) {
    // The layer takes the picture over; the display shows it through a redraw.
    int32_t w = picture->bitmap->Width, h = picture->bitmap->Height;
    int32_t code = AddLayer(kind, 0, x, y, w, h, picture->bitmap, picture->mask, picture->alpha, nullptr);
    *picture = zvShapePicture{nullptr, nullptr, nullptr};
    if (code == 0) RefreshLayerArea(x, y, w, h);
    return code;
  }
  const zvBGPic* t = CurrentTarget;
  bool bgpicSelected = DrawTarget.targetKind == OBJ_BGPIC;
  if (t && !(bgpicSelected && DrawTarget.layersOn)) {
    int32_t w = picture->bitmap->Width, h = picture->bitmap->Height;
    BlitRect({.source = picture->bitmap, .destination = DrawTarget.targetBitmap, .area = {.dx = x, .dy = y,
              .width = w, .height = h, .sourceWidth = w, .sourceHeight = h, .destWidth = t->width,
              .destHeight = t->height}, .flags = BLIT_BACKSTORE | BLIT_LAYERREDRAW, .mask = picture->mask,
              .alpha = picture->alpha});
  }
  FreeShapePicture(picture);
  return 0;
}

int32_t DrawingError(int32_t code) {
  if (code == ZV_ERR_CANNOT_OPEN) SetErrorArgText("drawing module");
  return code;
}

int32_t DrawShape(zvShape* shape) {
  int32_t err = PrepareDrawing();
  if (err) return err;
  int32_t x0 = ResolveX(shape->x, shape->width, 0), y0 = ResolveY(shape->y, shape->height, 0);
  zvShapePicture picture;
  // A picture that is blitted and freed is only drawn where the target is; a
  // layer, which may be moved later, keeps what lies within one target size
  // around it, so that no shape costs more than nine targets.
  const zvBGPic* t = CurrentTarget;
  int32_t tw = t ? t->width : 1, th = t ? t->height : 1;
  zvShapeReach reach = {0, 0, tw, th};
  if (DrawnPictureBecomesLayer()) reach = zvShapeReach{-tw, -th, 3 * tw, 3 * th};
  err = RenderShapePicture(shape, &DrawStyle, x0, y0, &picture, &reach);
  if (err) return DrawingError(err);
  return PlaceDrawnPicture(shape->kind, shape->pictureX, shape->pictureY, &picture);
}
