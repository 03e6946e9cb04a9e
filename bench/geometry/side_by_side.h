// Running the player's routine and OpenCV's one after the other in one
// benchmark, and reporting OpenCV's time and the ratio beside ours.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

#include <opencv2/core.hpp>

#include "gfx/bitmap.h"

// An OpenCV matrix over a pixel bitmap's memory (no copy): 4-byte pixels as
// CV_8UC4, 3-byte as CV_8UC3, 2-byte as CV_16UC1.
cv::Mat MatOf(zvBitmap* bm);

// Runs ours in the benchmark loop and then theirs as many times, and sets
// the counters opencv_us (their time per run) and speedup (theirs / ours,
// above 1 when ours is faster). OpenCV runs on one thread.
template <typename Ours, typename Theirs>
void SideBySide(benchmark::State& state, Ours ours, Theirs theirs) {
  typedef std::chrono::steady_clock Clock;
  cv::setNumThreads(1);
  ours();
  auto t0 = Clock::now();
  for (auto _ : state) {
    ours();
    benchmark::ClobberMemory();
  }
  double ourSeconds = std::chrono::duration<double>(Clock::now() - t0).count() / (double)state.iterations();
  theirs();
  int64_t runs = state.iterations();
  auto t1 = Clock::now();
  for (int64_t k = 0; k < runs; k++) {
    theirs();
    benchmark::ClobberMemory();
  }
  double theirSeconds = std::chrono::duration<double>(Clock::now() - t1).count() / (double)runs;
  state.counters["opencv_us"] = theirSeconds * 1e6;
  state.counters["speedup"] = theirSeconds / ourSeconds;
}

// Frames per second of a per-frame routine.
inline void SetFramesPerSecond(benchmark::State& state) {
  state.counters["fps"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
}
