// Bands built on the frame workers and shown by the calling thread, or by
// the worker that built them while display blits go straight to the window.
#include "transitions/band_rounds.h"

#include "objects/blit_rect.h"
#include "transitions/display_rows.h"
#include "transitions/frame_workers.h"

namespace {

struct Round {
  const zvBandRounds* r;
  int32_t firstBand;
};

void BuildOne(void* context, int32_t k) {
  const Round* round = (const Round*)context;
  const zvBandRounds* r = round->r;
  const int64_t y0 = (int64_t)(round->firstBand + k) * r->bandRows;
  const int32_t count = r->rows - y0 < r->bandRows ? (int32_t)(r->rows - y0) : r->bandRows;
  r->build(r->context, k, (int32_t)y0, count);
}

// Builds the band and shows it at once: bands write rows of their own.
void BuildAndShowOne(void* context, int32_t k) {
  BuildOne(context, k);
  const Round* round = (const Round*)context;
  const zvBandRounds* r = round->r;
  const int64_t y0 = (int64_t)(round->firstBand + k) * r->bandRows;
  const int32_t count = r->rows - y0 < r->bandRows ? (int32_t)(r->rows - y0) : r->bandRows;
  r->show(r->context, k, (int32_t)y0, count);
}

// Any band, in the slot of the thread that takes it: built and shown at once.
void BuildAndShowInThreadSlot(void* context, int32_t k) {
  const Round* round = (const Round*)context;
  const zvBandRounds* r = round->r;
  const int64_t y0 = (int64_t)k * r->bandRows;
  const int32_t count = r->rows - y0 < r->bandRows ? (int32_t)(r->rows - y0) : r->bandRows;
  const int32_t slot = WorkerThreadIndex();
  r->build(r->context, slot, (int32_t)y0, count);
  r->show(r->context, slot, (int32_t)y0, count);
}

}  // namespace

void RunBandRounds(const zvBandRounds* r) {
  if (r->rows <= 0 || r->bandRows <= 0) return;
  const int32_t slots = r->slots < 1 ? 1 : r->slots;
  const int32_t bands = (int32_t)(((int64_t)r->rows + r->bandRows - 1) / r->bandRows);
  zvWorkerPool* pool = slots > 1 ? FrameWorkers() : nullptr;
  DrawGatheredRects();
  const bool showOnWorkers = pool != nullptr && DisplayBlitsShareable();
  if (showOnWorkers && slots >= WorkerPoolThreads(pool)) {
    // A slot for every thread: the bands need no rounds, each thread takes
    // the next band as soon as it has shown its last one.
    Round all{r, 0};
    RunOnWorkers(pool, bands, BuildAndShowInThreadSlot, &all);
    return;
  }
  for (int32_t first = 0; first < bands; first += slots) {
    const int32_t n = bands - first < slots ? bands - first : slots;
    Round round{r, first};
    if (showOnWorkers) {
      RunOnWorkers(pool, n, BuildAndShowOne, &round);
      continue;
    }
    RunOnWorkers(pool, n, BuildOne, &round);
    for (int32_t k = 0; k < n; k++) {
      const int64_t y0 = (int64_t)(first + k) * r->bandRows;
      const int32_t count = r->rows - y0 < r->bandRows ? (int32_t)(r->rows - y0) : r->bandRows;
      r->show(r->context, k, (int32_t)y0, count);
    }
  }
}

int32_t BandSlots(int32_t most, int32_t width, int32_t height) {
  if (!FrameWorkersFor((int64_t)width * height)) return 1;
  int32_t n = FrameWorkerThreads();
  if (n > most) n = most;
  return n < 1 ? 1 : n;
}
