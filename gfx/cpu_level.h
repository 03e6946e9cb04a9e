// Which vector instructions the hot loops may use on this processor. The
// baseline (SSE2 on x86-64, plain C++ elsewhere) always works; wider paths
// are chosen per call and give exactly the same pixels.
#pragma once

#include <cstdint>

enum : int32_t {
  ZV_CPU_BASE = 0,    // SSE2 or plain loops
  ZV_CPU_AVX2 = 1,    // AVX2 (256-bit integer vectors, byte shuffles, blends)
  ZV_CPU_AVX512 = 2,  // AVX-512 F and BW (512-bit vectors, masked stores)
};

// The level found on this processor, lowered by LimitCpuLevel.
int32_t CpuLevel();

// Caps the level (tests run every path on one machine); a value below 0
// lifts the cap.
void LimitCpuLevel(int32_t level);
