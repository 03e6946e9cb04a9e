// SetFillStyle and SetFormStyle: the draw style the shape commands use.
#include <cstdint>

#include "base/error_codes.h"
#include "gfx/draw_style.h"
#include "libs/draw/draw_commands.h"
#include "player/runtime.h"
#include "vm/api.h"

// Unlike in the shape commands, a colour argument is required here.
static uint32_t Colour(VmThread* L, int index) { return (uint32_t)CheckIntArg(L, index); }

VmCommandResult DrawSetFillStyle(VmThread* L) {
  CheckArgCount(L, 1, 5);
  int32_t style = CheckIntArg(L, 1);
  // A refused style leaves the previous one in force.
  switch (style) {
    case FILLNONE: {
      int32_t width = GetOptionalIntArg(L, 2, 1);
      // An outline width of zero or less becomes 1.
      DrawStyle.outlineWidth = width <= 0 ? 1 : width;
      break;
    }
    // This case changes only fillStyle.
    case FILLCOLOR:
      break;
    case FILLGRADIENT: {
      int32_t type = CheckIntArg(L, 2);
      uint32_t start = Colour(L, 3), end = Colour(L, 4);
      // The gradient angle defaults to 0.
      DrawStyle.gradientAngle = GetOptionalIntArg(L, 5, 0);
      DrawStyle.gradientType = type;
      DrawStyle.gradientStart = start;
      DrawStyle.gradientEnd = end;
      break;
    }
    case FILLTEXTURE:
      DrawStyle.textureBrush = CheckIntArg(L, 2);
      break;
    default:
      return ZV_ERR_WRONG_USAGE;
  }
  DrawStyle.fillStyle = style;
  return 0;
}

VmCommandResult DrawSetFormStyle(VmThread* L) {
  CheckArgCount(L, 1, 4);
  int32_t style = CheckIntArg(L, 1);
  int args = VmGetTop(L);
  // Any value with the FORM_NORMAL bit replaces all form bits with FORM_NORMAL alone and ignores
  // the other arguments.
  if (style & FORM_NORMAL) {
    DrawStyle.formStyle = FORM_NORMAL;
    return 0;
  }
  if (style == FORM_SHADOW && args > 1) {
    if (args >= 4) DrawStyle.shadowDirection = CheckIntArg(L, 4);  // kept even when the distance is refused
    if (args >= 3) {
      int32_t distance = CheckIntArg(L, 3);
      // The distance must be from 1 to 64. A refusal comes after the direction has been stored.
      if (distance < 1 || distance > 64) return ZV_ERR_WRONG_USAGE;
      DrawStyle.shadowDistance = distance;
    }
    DrawStyle.shadowColor = Colour(L, 2);
  } else if (style == FORM_EDGE && args > 1) {
    if (args >= 3) {
      int32_t size = CheckIntArg(L, 3);
      if (size < 1 || size > 64) return ZV_ERR_WRONG_USAGE;
      DrawStyle.edgeSize = size;
    }
    DrawStyle.edgeColor = Colour(L, 2);
  } else if (args > 1) {
    return ZV_ERR_TOO_MANY_ARGUMENTS;
  }
  // Styles are ORed in, so shadow and edge add up until a FORM_NORMAL call resets them.
  DrawStyle.formStyle |= style;
  return 0;
}
