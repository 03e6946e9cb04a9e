// The effects' worker pool, started on first use and stopped at clean-up.
#include "transitions/frame_workers.h"

#include <cstdlib>
#include <thread>

namespace {

struct zvFrameWorkers {
  zvWorkerPool* pool = nullptr;
  bool started = false;
  int32_t threads = 0;  // 0: the environment or the processor decides
  int64_t minPixels = ZV_FRAME_WORKER_MIN_PIXELS;
};

zvFrameWorkers frameWorkers;  // holds a pointer only: the threads belong to the pool it starts

int32_t WantedThreads() {
  int32_t n = frameWorkers.threads;
  if (n <= 0) {
    const char* text = std::getenv("ZV_THREADS");
    if (text != nullptr && *text != '\0') {
      char* end = nullptr;
      long v = std::strtol(text, &end, 10);
      if (end != nullptr && *end == '\0' && v >= 1) n = v > ZV_MAX_FRAME_THREADS ? ZV_MAX_FRAME_THREADS : (int32_t)v;
    }
  }
  if (n <= 0) n = (int32_t)std::thread::hardware_concurrency();
  if (n < 1) n = 1;
  return n > ZV_MAX_FRAME_THREADS ? ZV_MAX_FRAME_THREADS : n;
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
