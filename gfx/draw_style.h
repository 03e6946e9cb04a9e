// The draw style: fill and form of the shapes the draw commands make, one
// global record that SetFillStyle and SetFormStyle change.
#pragma once

#include <cstdint>

enum : int32_t {
  FILLNONE = 0,
  FILLCOLOR = 1,
  FILLGRADIENT = 2,
  FILLTEXTURE = 3,
  FORM_NORMAL = 1,
  FORM_ANTIALIAS = 16,
  FORM_SHADOW = 32,
  FORM_EDGE = 64,
  SHDWNORTH = 0,
  SHDWNORTHEAST = 1,
  SHDWEAST = 2,
  SHDWSOUTHEAST = 3,
  SHDWSOUTH = 4,
  SHDWSOUTHWEST = 5,
  SHDWWEST = 6,
  SHDWNORTHWEST = 7
};

struct zvDrawStyle {
  int32_t fillStyle;
  int32_t formStyle;
  int32_t gradientType;
  uint32_t gradientStart;
  uint32_t gradientEnd;
  int32_t gradientAngle;
  int32_t textureBrush;
  int32_t edgeSize;
  uint32_t edgeColor;  // transparency in bits 24-31
  int32_t shadowDistance;
  int32_t shadowDirection;
  uint32_t shadowColor;  // transparency in bits 24-31
  int32_t outlineWidth;
};

extern zvDrawStyle DrawStyle;
// Puts the style back to its values at start.
void ResetDrawStyle();
