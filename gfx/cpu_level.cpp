// Finding the vector level once.
#include "gfx/cpu_level.h"

#include <atomic>

static int32_t DetectCpuLevel() {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw")) return ZV_CPU_AVX512;
  if (__builtin_cpu_supports("avx2")) return ZV_CPU_AVX2;
#endif
  return ZV_CPU_BASE;
}

static std::atomic<int32_t> cpuLimit{-1};

int32_t CpuLevel() {
  // The processor is probed once, on the first call, through a function-local static; later calls
  // only read the cap.
  static const int32_t found = DetectCpuLevel();
  int32_t limit = cpuLimit.load(std::memory_order_relaxed);
  // A cap can only lower the level: with AVX-512 found (2) a cap of 1 gives AVX2, while a cap of 3
  // or a negative one leaves 2.
  return limit >= 0 && limit < found ? limit : found;
}

void LimitCpuLevel(int32_t level) { cpuLimit.store(level, std::memory_order_relaxed); }
