// The frames of the benchmark's looping anim, for both sides: 64x64 pixels,
// eight frames, four colours in 8x8 squares that step along each frame.
#pragma once

#include <cstdint>

constexpr int kLoopSize = 64, kLoopFrames = 8;

// The pen (0..3) of frame k at x, y, and the colour (0xRRGGBB) of a pen.
uint32_t LoopPen(uint32_t k, uint32_t x, uint32_t y);
uint32_t LoopColour(uint32_t pen);
