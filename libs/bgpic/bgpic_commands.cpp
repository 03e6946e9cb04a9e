// Background-picture commands: DisplayBGPic, DisplayBGPicPart, ScaleBGPic,
// the constructors CreateBGPic, CreateGradientBGPic, CreateTexturedBGPic,
// BrushToBGPic, and BGPicToBrush and FreeBGPic.
#include "base/error_codes.h"
#include "gfx/colour_ops.h"
#include "gfx/image_ops.h"
#include "gfx/plane.h"
#include "gfx/position.h"
#include "gfx/raster.h"
#include "libs/brush/brush_commands.h"
#include "libs/shared/picture_layers.h"
#include "objects/blit_rect.h"
#include "objects/draw_target.h"
#include "objects/layer_store.h"
#include "player/runtime.h"

// Takes exactly one argument, the picture number, and returns whatever ShowBGPic reports, so all
// checks on the number happen there.
VmCommandResult DisplayBGPic(VmThread* L) {
  CheckArgCount(L, 1, 1);
  return ShowBGPic(CheckIntArg(L, 1));
}

// Copies the width x height part at x, y of a picture to dx, dy of the current target, or records
// it as a layer. The part is cut at the picture's right and bottom edges: a part 50 wide at x 300
// of a 320-wide picture keeps 20 columns.
VmCommandResult DisplayBGPicPart(VmThread* L) {
  CheckArgCount(L, 5, 8);
  int32_t id = CheckIntArg(L, 1), x = CheckIntArg(L, 2), y = CheckIntArg(L, 3);
  int32_t width = CheckIntArg(L, 4), height = CheckIntArg(L, 5);
  int32_t dx = GetOptionalIntArg(L, 6, -1), dy = GetOptionalIntArg(L, 7, -1);
  int32_t withLayers = GetOptionalIntArg(L, 8, 0);
  // The size is checked before the picture is looked up, so a zero or negative size fails even
  // when the picture is missing.
  if (width < 1 || height < 1) return ZV_ERR_SIZE_BELOW_ONE;
  // -1 picks the picture currently displayed.
  if (id == -1) id = DrawTarget.displayedBGPicId;
  zvBGPic* p = FindBGPic(id);
  if (p == nullptr) return ZV_ERR_NO_BGPIC;
  int32_t code = PrepareDrawing();
  if (code != 0) return code;
  // The source position is resolved against the picture's size, while dx and dy below pass 0
  // instead.
  x = ResolveX(x, width, p->width);
  y = ResolveY(y, height, p->height);
  // Only the start must lie inside the picture; the size is then cut to fit, never the start
  // moved.
  if ((code = CheckInside(x, p->width)) != 0 || (code = CheckInside(y, p->height)) != 0) return code;
  if (width > p->width - x) width = p->width - x;
  if (height > p->height - y) height = p->height - y;
  // dx and dy default to -1. A -1 that is still there after resolving places the part where it
  // sits in the picture, so a part at 10, 20 with no dx, dy lands at 10, 20 of the target.
  dx = ResolveX(dx, width, 0);
  dy = ResolveY(dy, height, 0);
  if (dx == -1) dx = x;
  if (dy == -1) dy = y;
  // With layers asked for, only a picture that has layers takes the composed path; any other
  // picture falls through to the plain layer or plain copy below.
  if (withLayers && BGPicHasLayers(p)) {
    // Mask and alpha-channel targets are refused here only on the composed path.
    if (DrawTarget.targetKind == OBJ_MASK) return ZV_ERR_MASK_SELECTED;
    if (DrawTarget.targetKind == OBJ_ALPHACHANNEL) return ZV_ERR_ALPHA_SELECTED;
    if (DrawTarget.targetKind == OBJ_MAINWINDOW && p->id == DrawTarget.displayedBGPicId) {
      // The display's own picture: its rectangle is shown again as it is
      // composed, in its place.
      uint64_t composed = RedrawRectCount;
      // RedrawRectCount is compared before and after so that RedrawBitmap is copied only when
      // RedrawRect composed something into it. It is copied unscaled, at the same position.
      RedrawRect(p, x, y, width, height, 0);
      if (RedrawRectCount != composed && CurrentTarget != nullptr)
        BlitRect({.source = RedrawBitmap, .area = {.sx = x, .sy = y, .dx = x, .dy = y, .width = width,
                  .height = height, .sourceWidth = RedrawBitmap->Width, .sourceHeight = RedrawBitmap->Height,
                  .destWidth = CurrentTarget->width, .destHeight = CurrentTarget->height},
                  .flags = BLIT_NOCLIP | BLIT_NOSPRITES});
      return 0;
    }
    // On any other target, the composed part becomes a layer at dx, dy.
    return AddComposedPartLayer(p, dx, dy, width, height, x, y);
  }
  // The layer records the resolved picture number, not -1.
  if (DrawTarget.layersOn) return AddPictureLayer(OBJ_BGPICPART, id, dx, dy, width, height, x, y);
  const zvBGPic* t = CurrentTarget;
  // With no target, no bitmap in the picture, or a background picture as the target, nothing is
  // drawn, yet the command still succeeds.
  if (t == nullptr || p->bitmap == nullptr || DrawTarget.targetKind == OBJ_BGPIC) return 0;
  BlitRect({.source = p->bitmap, .destination = DrawTarget.targetBitmap, .area = {.sx = x, .sy = y, .dx = dx,
            .dy = dy, .width = width, .height = height, .sourceWidth = p->width, .sourceHeight = p->height,
            .destWidth = t->width, .destHeight = t->height}, .flags = BLIT_BACKSTORE | BLIT_LAYERREDRAW,
            .mask = p->mask});
  return 0;
}

// The displayed picture is refused before the lookup, so its number fails with ZV_ERR_ACTIVE_BGPIC
// and not ZV_ERR_NO_BGPIC.
VmCommandResult ScaleBGPic(VmThread* L) {
  CheckArgCount(L, 3, 4);
  int32_t id = CheckIntArg(L, 1);
  if (id == DrawTarget.displayedBGPicId) return ZV_ERR_ACTIVE_BGPIC;
  zvBGPic* p = FindBGPic(id);
  if (p == nullptr) return ZV_ERR_NO_BGPIC;
  int32_t width = CheckNumberOrPercentArg(L, 2, p->width, 1);
  int32_t height = CheckNumberOrPercentArg(L, 3, p->height, 1);
  int smooth = GetOptionalIntArg(L, 4, 0) != 0;
  // Layers that use the picture are detached before it is scaled; if detaching fails, the picture
  // keeps its size.
  int32_t code = DetachPictureLayers(OBJ_BGPIC, id);
  if (code != 0) return code;
  return ScaleBGPicRecord(p, width, height, smooth);
}

// The constructors' first step: a BGPic of the number is freed (a displayed
// one lives on as 44975 until the next one is shown).
static int32_t ClearBGPicNumber(int32_t id) { return FindBGPic(id) != nullptr ? FreeBGPicById(id) : 0; }

// The constructors' last step: the new picture is appended (disposed on any
// error; 44975 is no number for a new one).
static int32_t AddNewBGPic(int32_t id, zvBitmap* bitmap, zvPlane* mask, int32_t width, int32_t height,
                           int32_t keyColor) {
  if (id == ZV_FREED_BGPIC_ID) {
    DisposeBitmap(bitmap);
    FreeMaskPlane(mask);
    return ZV_ERR_WRONG_USAGE;
  }
  return AddBGPicRecord(id, width, height, nullptr, bitmap, nullptr, keyColor, mask);
}

// The size arguments that default to the current target's size.
static void TargetSize(int32_t* width, int32_t* height) {
  *width = CurrentTarget != nullptr ? CurrentTarget->width : 0;
  *height = CurrentTarget != nullptr ? CurrentTarget->height : 0;
}

// Makes a picture filled with one colour, 0 by default. The old picture of the number is freed
// only after the size has been checked, so a bad size leaves it in place.
VmCommandResult CreateBGPic(VmThread* L) {
  CheckArgCount(L, 3, 4);
  int32_t id = CheckIntArg(L, 1), width = CheckIntArg(L, 2), height = CheckIntArg(L, 3);
  uint32_t colour = (uint32_t)GetOptionalIntArg(L, 4, 0);
  if (width < 1 || height < 1) return ZV_ERR_WRONG_USAGE;
  int32_t code = ClearBGPicNumber(id);
  if (code != 0) return code;
  // When the allocation fails, the number is left empty, because the old picture was already
  // freed.
  zvBitmap* bitmap = AllocScreenBitmap(width, height);
  if (bitmap == nullptr) return ZV_ERR_OUT_OF_MEMORY;
  FillRectRGB(bitmap, 0, 0, width, height, colour);
  // Key colour -1, as for every constructed picture here except BrushToBGPic, which carries over
  // the brush's own key colour.
  return AddNewBGPic(id, bitmap, nullptr, width, height, -1);
}

// The size defaults to the current target's size; with no target that default is 0, which then
// fails the size check.
VmCommandResult CreateGradientBGPic(VmThread* L) {
  CheckArgCount(L, 4, 7);
  int32_t id = CheckIntArg(L, 1), type = CheckIntArg(L, 2);
  uint32_t from = (uint32_t)CheckIntArg(L, 3), to = (uint32_t)CheckIntArg(L, 4);
  int32_t width, height;
  TargetSize(&width, &height);
  width = GetOptionalIntArg(L, 5, width);
  height = GetOptionalIntArg(L, 6, height);
  // Type 0 gives angle 0, type 1 gives angle 90, and any other type reads the angle from argument
  // 7, 0 by default.
  int32_t angle = type == 0 ? 0 : type == 1 ? 90 : GetOptionalIntArg(L, 7, 0);
  if (width < 1 || height < 1) return ZV_ERR_SIZE_BELOW_ONE;
  int32_t code = ClearBGPicNumber(id);
  if (code != 0) return code;
  zvBitmap* bitmap = AllocScreenBitmap(width, height);
  if (bitmap == nullptr) return ZV_ERR_OUT_OF_MEMORY;
  DrawGradient(bitmap, 0, 0, width, height, from, to, angle);
  return AddNewBGPic(id, bitmap, nullptr, width, height, -1);
}

VmCommandResult CreateTexturedBGPic(VmThread* L) {
  CheckArgCount(L, 2, 4);
  int32_t id = CheckIntArg(L, 1), brush = CheckIntArg(L, 2);
  int32_t width, height;
  TargetSize(&width, &height);
  width = GetOptionalIntArg(L, 3, width);
  height = GetOptionalIntArg(L, 4, height);
  if (width < 1 || height < 1) return ZV_ERR_SIZE_BELOW_ONE;
  int32_t code = ClearBGPicNumber(id);
  if (code != 0) return code;
  zvBitmap* bitmap = AllocScreenBitmap(width, height);
  if (bitmap == nullptr) return ZV_ERR_OUT_OF_MEMORY;
  // The tiling fails after the old picture has been freed; the new bitmap is disposed and the
  // brush number is reported.
  if (!TileBrush(bitmap, 0, 0, width, height, brush)) {
    DisposeBitmap(bitmap);
    SetErrorArgNumber(brush);
    return ZV_ERR_NO_BRUSH;
  }
  return AddNewBGPic(id, bitmap, nullptr, width, height, -1);
}

VmCommandResult BrushToBGPic(VmThread* L) {
  CheckArgCount(L, 2, 2);
  int32_t brush = CheckIntArg(L, 1), id = CheckIntArg(L, 2);
  const zvBrush* b = FindBrush(brush);
  if (b == nullptr) return ZV_ERR_NO_BRUSH;
  int32_t code = ClearBGPicNumber(id);
  if (code != 0) return code;
  zvBitmap* bitmap = nullptr;
  zvPlane* mask = nullptr;
  // The brush's bitmap and mask are duplicated, so the brush stays as it is.
  code = DuplicateImage(b->bitmap, b->mask, nullptr, b->width, b->height, &bitmap, &mask, nullptr);
  if (code != 0) return code;
  return AddNewBGPic(id, bitmap, mask, b->width, b->height, b->keyColor);
}

VmCommandResult BGPicToBrush(VmThread* L) {
  CheckArgCount(L, 2, 2);
  int32_t id = CheckIntArg(L, 1), brush = CheckIntArg(L, 2);
  if (FindBGPic(id) == nullptr) return ZV_ERR_NO_BGPIC;
  // As in BrushToBGPic, the source comes first and the new object's number second.
  return ConvertObjectToBrush(OBJ_BGPIC, id, brush, 1);
}

// A missing number goes straight to FreeBGPicById, unlike in the constructors, which check first.
VmCommandResult FreeBGPic(VmThread* L) {
  CheckArgCount(L, 1, 1);
  return FreeBGPicById(CheckIntArg(L, 1));
}
