// The effects' worker pool, started on first use and stopped at clean-up.
#include "transitions/frame_workers.h"

#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/system/setting_values.h"

namespace {

struct zvFrameWorkers {
  zvWorkerPool* pool = nullptr;
  bool started = false;
  int32_t threads = 0;  // 0: the environment or the processor decides
  int64_t minPixels = ZV_FRAME_WORKER_MIN_PIXELS;
};

zvFrameWorkers frameWorkers;  // holds a pointer only: the threads belong to the pool it starts

// One thread per core, or ZV_THREADS; a value above the most is the most.
// With report, a value that cannot be used as it stands says so.
int32_t SettingThreads(bool report) {
  int32_t cores = (int32_t)std::thread::hardware_concurrency();
  if (cores < 1) cores = 1;
  if (cores > ZV_MAX_FRAME_THREADS) cores = ZV_MAX_FRAME_THREADS;
  const char* text = std::getenv("ZV_THREADS");
  const char* wanted = "a whole number from 1 to 64";
  int64_t n;
  if (ParseWholeSetting("ZV_THREADS", text, 1, INT64_MAX, &n, nullptr)) {
    if (n <= ZV_MAX_FRAME_THREADS) return (int32_t)n;
    if (report) ReportSettingValue("ZV_THREADS", text, wanted, "using 64");
    return ZV_MAX_FRAME_THREADS;
  }
  char instead[40];
  std::snprintf(instead, sizeof instead, "using %d", (int)cores);
  ParseWholeSetting("ZV_THREADS", text, 1, ZV_MAX_FRAME_THREADS, &n, report ? instead : nullptr);
  return cores;
}

int32_t WantedThreads() {
  int32_t n = frameWorkers.threads;
  if (n > 0) return n > ZV_MAX_FRAME_THREADS ? ZV_MAX_FRAME_THREADS : n;
  return SettingThreads(false);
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

void ReadFrameThreadsSetting() { SettingThreads(true); }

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
