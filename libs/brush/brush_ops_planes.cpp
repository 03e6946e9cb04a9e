// Brush commands on a brush's transparency: SetBrushTransparency,
// DeleteAlphaChannel, DeleteMask, InvertMask, InvertAlphaChannel; and
// SaveBrush, which writes a brush to a picture file.
#include "base/error_codes.h"
#include "gfx/colour_ops.h"
#include "gfx/image_ops.h"
#include "gfx/plane.h"
#include "libs/brush/brush_commands.h"
#include "libs/shared/image_writer.h"
#include "objects/draw_target.h"
#include "player/runtime.h"

VmCommandResult SetBrushTransparency(VmThread* L) {
  CheckArgCount(L, 2, 2);
  int32_t id = CheckIntArg(L, 1), colour = CheckIntArg(L, 2);
  zvBrush* b = nullptr;
  int32_t code = PrepareBrushChange(id, &b);
  if (code != 0) return code;
  zvPlane* mask = nullptr;
  // A colour of -1 removes key-colour transparency: no mask is made, and both planes are dropped
  // below.
  if (colour != -1) {
    // The mask is built before the old planes are freed, so on failure the brush keeps its
    // previous transparency.
    mask = CreateMaskFromKeyColor(b->bitmap, b->width, b->height, (uint32_t)colour);
    if (mask == nullptr) return ZV_ERR_OUT_OF_MEMORY;
  }
  // A key colour replaces any alpha channel, and keyColor records that colour or -1.
  FreeMaskPlane(b->mask);
  FreePlane(b->alpha);
  b->mask = mask;
  b->alpha = nullptr;
  b->keyColor = colour;
  return 0;
}

static VmCommandResult DeletePlane(VmThread* L, bool maskPlane) {
  CheckArgCount(L, 1, 1);
  zvBrush* b = nullptr;
  int32_t code = PrepareBrushChange(CheckIntArg(L, 1), &b);
  if (code != 0) return code;
  if (maskPlane) {
    FreeMaskPlane(b->mask);
    b->mask = nullptr;
    // A brush without a mask has no key colour either.
    b->keyColor = -1;
  } else {
    FreePlane(b->alpha);
    b->alpha = nullptr;
  }
  return 0;
}

VmCommandResult DeleteAlphaChannel(VmThread* L) { return DeletePlane(L, false); }
VmCommandResult DeleteMask(VmThread* L) { return DeletePlane(L, true); }

static VmCommandResult InvertPlane(VmThread* L, bool maskPlane) {
  CheckArgCount(L, 1, 1);
  int32_t id = CheckIntArg(L, 1);
  // Active, missing and plane-less brushes are refused before PrepareBrushChange, so a call that
  // fails never detaches the picture layers.
  if (IsActiveBrush(id)) return ZV_ERR_ACTIVE_BRUSH;
  const zvBrush* found = FindBrush(id);
  if (found == nullptr) return ZV_ERR_NO_BRUSH;
  if ((maskPlane ? found->mask : found->alpha) == nullptr) return ZV_ERR_WRONG_USAGE;
  zvBrush* b = nullptr;
  int32_t code = PrepareBrushChange(id, &b);
  if (code != 0) return code;
  zvPlane* plane = maskPlane ? b->mask : b->alpha;
  // Inverts height rows of BytesPerRow bytes each in the plane's first buffer.
  InvertPlaneBytes(plane->Planes[0], b->height, plane->BytesPerRow);
  return 0;
}

VmCommandResult InvertMask(VmThread* L) { return InvertPlane(L, true); }
VmCommandResult InvertAlphaChannel(VmThread* L) { return InvertPlane(L, false); }

VmCommandResult SaveBrush(VmThread* L) {
  CheckArgCount(L, 2, 4);
  int32_t id = CheckIntArg(L, 1);
  const char* file = CheckStringArg(L, 2, nullptr);
  // The transparent colour and the format default to 0 when left out.
  uint32_t transparent = (uint32_t)GetOptionalIntArg(L, 3, 0);
  int32_t format = GetOptionalIntArg(L, 4, 0);
  // Saving only reads the brush: it is found directly, so an active brush can be saved and its
  // layers stay attached.
  const zvBrush* b = FindBrush(id);
  if (b == nullptr) return ZV_ERR_NO_BRUSH;
  // A brush without a bitmap cannot be written.
  if (b->bitmap == nullptr) return ZV_ERR_WRONG_USAGE;
  return SaveImageFile(format, b->bitmap, b->width, b->height, file, b->mask, transparent, b->alpha);
}
