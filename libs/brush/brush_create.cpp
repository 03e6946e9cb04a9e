// Brush commands that make, draw and free brushes: CreateBrush,
// DisplayBrush, DisplayBrushPart, FreeBrush, CopyBrush.
#include "base/error_codes.h"
#include "gfx/image_ops.h"
#include "gfx/position.h"
#include "gfx/raster.h"
#include "libs/brush/brush_commands.h"
#include "libs/shared/picture_layers.h"
#include "objects/blit_rect.h"
#include "objects/draw_target.h"
#include "player/runtime.h"

// The size is checked before ClearBrushNumber, so a size below 1 leaves any existing brush of that
// number intact. The colour defaults to 0. The brush gets no mask or alpha channel, and its key is
// -1.
VmCommandResult CreateBrush(VmThread* L) {
  CheckArgCount(L, 3, 4);
  int32_t id = CheckIntArg(L, 1);
  int32_t width = CheckIntArg(L, 2), height = CheckIntArg(L, 3);
  uint32_t colour = (uint32_t)GetOptionalIntArg(L, 4, 0);
  if (width < 1 || height < 1) return ZV_ERR_SIZE_BELOW_ONE;
  int32_t code = ClearBrushNumber(id);
  if (code != 0) return code;
  zvBitmap* bitmap = AllocScreenBitmap(width, height);
  // An allocation failure here comes after the clear, so the number is left without a brush.
  if (bitmap == nullptr) return ZV_ERR_OUT_OF_MEMORY;
  FillRectRGB(bitmap, 0, 0, width, height, colour);
  return AddBrushRecord(id, width, height, nullptr, bitmap, -1, nullptr, nullptr);
}

// Steps 1-3 of both display commands: leave a select of the brush itself,
// find the brush, prepare a selected brush for drawing.
static int32_t BeginBrushDrawing(int32_t id, zvBrush** brush) {
  // A select is left only when the brush being drawn is itself the selected target.
  if (IsActiveBrush(id)) LeaveSelect();
  zvBrush* b = FindBrush(id);
  if (b == nullptr) return ZV_ERR_NO_BRUSH;
  int32_t code = PrepareDrawing();
  if (code != 0) return code;
  *brush = b;
  return 0;
}

// Nothing is drawn when there is no current target, when the brush is still deferred (null
// bitmap), or when the target kind is a BGPic. Clipping is left to BlitRect, which is given both
// the source and the destination sizes.
static void DrawBrushPart(const zvBrush* b, int32_t sx, int32_t sy, int32_t x, int32_t y, int32_t width,
                          int32_t height) {
  const zvBGPic* t = CurrentTarget;
  if (t == nullptr || b->bitmap == nullptr || DrawTarget.targetKind == OBJ_BGPIC) return;
  BlitRect({.source = b->bitmap, .destination = DrawTarget.targetBitmap, .area = {.sx = sx, .sy = sy, .dx = x,
            .dy = y, .width = width, .height = height, .sourceWidth = b->width, .sourceHeight = b->height,
            .destWidth = t->width, .destHeight = t->height}, .flags = BLIT_BACKSTORE | BLIT_LAYERREDRAW,
            .mask = b->mask, .alpha = b->alpha});
}

VmCommandResult DisplayBrush(VmThread* L) {
  CheckArgCount(L, 3, 3);
  int32_t id = CheckIntArg(L, 1), x = CheckIntArg(L, 2), y = CheckIntArg(L, 3);
  zvBrush* b = nullptr;
  int32_t code = BeginBrushDrawing(id, &b);
  if (code != 0) return code;
  // The position is resolved against the brush size, with 0 as the reference extent.
  x = ResolveX(x, b->width, 0);
  y = ResolveY(y, b->height, 0);
  // With layers on, the brush becomes a layer instead of being drawn, and the layer stores the
  // position already resolved.
  if (DrawTarget.layersOn) return AddPictureLayer(OBJ_BRUSH, id, x, y, b->width, b->height, 0, 0);
  DrawBrushPart(b, 0, 0, x, y, b->width, b->height);
  return 0;
}

VmCommandResult DisplayBrushPart(VmThread* L) {
  CheckArgCount(L, 7, 7);
  int32_t id = CheckIntArg(L, 1), sx = CheckIntArg(L, 2), sy = CheckIntArg(L, 3);
  int32_t x = CheckIntArg(L, 4), y = CheckIntArg(L, 5);
  int32_t width = CheckIntArg(L, 6), height = CheckIntArg(L, 7);
  // Sizes are checked before a select is left or the brush is looked up.
  if (width < 1 || height < 1) return ZV_ERR_SIZE_BELOW_ONE;
  zvBrush* b = nullptr;
  int32_t code = BeginBrushDrawing(id, &b);
  if (code != 0) return code;
  // The source corner is resolved against the part size and the brush size, then must lie inside
  // the brush. A part that runs past the brush edge is not refused here.
  sx = ResolveX(sx, width, b->width);
  sy = ResolveY(sy, height, b->height);
  if ((code = CheckInside(sx, b->width)) != 0 || (code = CheckInside(sy, b->height)) != 0) return code;
  x = ResolveX(x, width, 0);
  y = ResolveY(y, height, 0);
  if (DrawTarget.layersOn) return AddPictureLayer(OBJ_BRUSHPART, id, x, y, width, height, sx, sy);
  DrawBrushPart(b, sx, sy, x, y, width, height);
  return 0;
}

VmCommandResult FreeBrush(VmThread* L) {
  CheckArgCount(L, 1, 1);
  int32_t id = CheckIntArg(L, 1);
  zvBrush* b = nullptr;
  // PrepareBrushChange refuses a selected or missing brush and gives layers that show the brush
  // their own copies before it is freed.
  int32_t code = PrepareBrushChange(id, &b);
  if (code != 0) return code;
  return FreeBrushById(id);
}

VmCommandResult CopyBrush(VmThread* L) {
  CheckArgCount(L, 2, 2);
  int32_t source = CheckIntArg(L, 1), id = CheckIntArg(L, 2);
  // These checks run before ConvertObjectToBrush clears the target number, so a bad call leaves
  // the destination brush untouched.
  if (source == id) return ZV_ERR_WRONG_USAGE;
  if (IsActiveBrush(id)) return ZV_ERR_ACTIVE_BRUSH;
  if (FindBrush(source) == nullptr) return ZV_ERR_NO_BRUSH;
  return ConvertObjectToBrush(OBJ_BRUSH, source, id, 1);
}
