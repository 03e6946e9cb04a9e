// The effects' worker pool, started on first use and stopped at clean-up.
#include "transitions/frame_workers.h"

#include <cstdio>
#include <thread>

#include "player/platform/system/setting_values.h"

namespace {

struct zvFrameWorkers {
  zvWorkerPool* pool = nullptr;
  bool started = false;
  int32_t threads = 0;  // 0: the environment or the processor decides
  int64_t minPixels = ZV_FRAME_WORKER_MIN_PIXELS;
};

zvFrameWorkers frameWorkers;  // holds a pointer only: the threads belong to the pool it starts

// One thread per core, or ZV_THREADS: read once, so that a value that
// cannot be used is said once.
int32_t SettingThreads() {
  static const int32_t threads = [] {
    int32_t cores = (int32_t)std::thread::hardware_concurrency();
    if (cores < 1) cores = 1;
    if (cores > ZV_MAX_FRAME_THREADS) cores = ZV_MAX_FRAME_THREADS;
    char instead[40];
    std::snprintf(instead, sizeof instead, "using %d", (int)cores);
    int64_t wanted;
    return ReadWholeSetting("ZV_THREADS", 1, ZV_MAX_FRAME_THREADS, &wanted, instead) ? (int32_t)wanted : cores;
  }();
  return threads;
}

int32_t WantedThreads() {
  int32_t n = frameWorkers.threads;
  if (n > 0) return n > ZV_MAX_FRAME_THREADS ? ZV_MAX_FRAME_THREADS : n;
  return SettingThreads();
}

}  // namespace

zvWorkerPool* FrameWorkers() {
  if (!frameWorkers.started) {
    frameWorkers.pool = StartWorkerPool(WantedThreads());
    frameWorkers.started = true;
  }
  return frameWorkers.pool;
}

int32_t FrameWorkerThreads() { return WorkerPoolThreads(FrameWorkers()); }

bool FrameWorkersFor(int64_t pixels) { return pixels >= frameWorkers.minPixels && FrameWorkerThreads() > 1; }

void SetFrameWorkerMinPixels(int64_t pixels) { frameWorkers.minPixels = pixels < 0 ? 0 : pixels; }

void SetFrameWorkerThreads(int32_t threads) {
  StopFrameWorkers();
  frameWorkers.threads = threads > ZV_MAX_FRAME_THREADS ? ZV_MAX_FRAME_THREADS : threads;
}

void ReadFrameThreadsSetting() { SettingThreads(); }

void StopFrameWorkers() {
  StopWorkerPool(frameWorkers.pool);
  frameWorkers.pool = nullptr;
  frameWorkers.started = false;
}

namespace {

struct RowPieces {
  int32_t rows, piece;
  void (*run)(void*, int32_t, int32_t);
  void* context;
};

void RunPiece(void* context, int32_t k) {
  const RowPieces* r = (const RowPieces*)context;
  const int64_t y0 = (int64_t)k * r->piece;
  r->run(r->context, (int32_t)y0, r->rows - y0 < r->piece ? (int32_t)(r->rows - y0) : r->piece);
}

}  // namespace

void RunRowPieces(int32_t rows, int32_t piece, int64_t pixels, void (*run)(void* context, int32_t y0, int32_t count),
                  void* context) {
  if (rows <= 0) return;
  if (piece < 1) piece = 1;
  RowPieces r{rows, piece, run, context};
  RunOnWorkers(FrameWorkersFor(pixels) ? FrameWorkers() : nullptr, (int32_t)(((int64_t)rows + piece - 1) / piece),
               RunPiece, &r);
}
