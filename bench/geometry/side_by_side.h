// Running the player's routine and OpenCV's one after the other in one
// benchmark, and reporting OpenCV's time and the ratio beside ours.
#pragma once

#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>

#include "bench/pixels/beside.h"
#include "gfx/bitmap.h"

// An OpenCV matrix over a pixel bitmap's memory (no copy): 4-byte pixels as
// CV_8UC4, 3-byte as CV_8UC3, 2-byte as CV_16UC1.
cv::Mat MatOf(zvBitmap* bm);

// Runs ours in the benchmark loop and then theirs as many times, and sets
// the counters opencv_us (their time per run), ratio (ours / theirs) and
// speedup (theirs / ours, above 1 when ours is faster). OpenCV runs on one
// thread.
template <typename Ours, typename Theirs>
void SideBySide(benchmark::State& state, Ours ours, Theirs theirs) {
  cv::setNumThreads(1);
  TimeBeside(state, "opencv", ours, theirs);
  state.counters["speedup"] = 1.0 / (double)state.counters["ratio"];
}

// Frames per second of a per-frame routine.
inline void SetFramesPerSecond(benchmark::State& state) {
  state.counters["fps"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
}
