// FormatText: every text the text library draws passes through here. The
// text's tags are read, its runs laid out and rendered into one picture,
// and the picture drawn at the cursor (print mode), at a position (position
// mode) or kept as a text object (object mode).
#pragma once

#include <cstdint>

#include "objects/text_layout.h"
#include "objects/text_run.h"

struct VmThread;

enum : int32_t { ZV_LAYER_TEXTOUT = 9, ZV_LAYER_PRINT = 11 };

// What the drawing target gives the formatter; the target and layer code
// installs it. Without it nothing needs preparing and pictures are dropped.
struct zvTextTarget {
  // Prepares a selected brush, mask or alpha channel for drawing (0 or an error).
  int (*prepare)(VmThread* L);
  // Draws the picture at (x, y), as a layer of the given kind when layers
  // are on; it takes the graphics over either way (0 or an error).
  int (*draw)(VmThread* L, int32_t layerKind, int32_t x, int32_t y, zvTextGraphics* graphics);
};
extern zvTextTarget TextTarget;

// mode: ZV_TEXT_OBJECT_MODE (id, align, width), ZV_TEXT_PRINT_MODE, or
// ZV_TEXT_POSITION_MODE (x, y, align, width). align: POS_LEFT, POS_CENTER or
// POS_RIGHT; width 0: no wrapping. tagsDisabled: tags show as text.
int FormatText(VmThread* L, int32_t mode, int32_t id, const char* text, int32_t x, int32_t y,
               int32_t width, int32_t align, int tagsDisabled);
