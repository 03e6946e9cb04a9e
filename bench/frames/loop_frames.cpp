/*
 * Both sides' anim pixels: pens stepping by 8x8 square and frame, mapped to four colours.
 */
#include "bench/frames/loop_frames.h"

uint32_t LoopPen(uint32_t k, uint32_t x, uint32_t y) { return (x / 8 + y / 8 + k) % 4; }

uint32_t LoopColour(uint32_t pen) {
  static const uint32_t kColours[4] = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
  return kColours[pen % 4];
}
