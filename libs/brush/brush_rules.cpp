// The steps every brush command shares: the modification rule, freeing a
// number before a constructor, and coordinates inside an object.
#include "base/error_codes.h"
#include "libs/brush/brush_commands.h"
#include "libs/shared/picture_layers.h"
#include "objects/draw_target.h"

int32_t PrepareBrushChange(int32_t id, zvBrush** brush) {
  if (IsActiveBrush(id)) return ZV_ERR_ACTIVE_BRUSH;
  zvBrush* b = FindBrush(id);
  if (b == nullptr) return ZV_ERR_NO_BRUSH;
  int32_t code = DetachPictureLayers(OBJ_BRUSH, id);
  if (code != 0) return code;
  *brush = b;
  return 0;
}

int32_t ClearBrushNumber(int32_t id) {
  if (IsActiveBrush(id)) return ZV_ERR_ACTIVE_BRUSH;
  if (FindBrush(id) == nullptr) return 0;
  int32_t code = DetachPictureLayers(OBJ_BRUSH, id);
  if (code != 0) return code;
  return FreeBrushById(id);
}

int32_t CheckInside(int32_t value, int32_t size) {
  if (value < 0) return ZV_ERR_NEGATIVE_COORDINATES;
  if (value >= size) return ZV_ERR_COORDINATES_RANGE;
  return 0;
}
