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

// The rows of band `band`: the first, and how many (the last band may be short).
struct BandRows {
  int32_t y0, count;
};

BandRows RowsOfBand(const zvBandRounds* r, int32_t band) {
  const int64_t y0 = (int64_t)band * r->bandRows;
  const int32_t count = r->rows - y0 < r->bandRows ? (int32_t)(r->rows - y0) : r->bandRows;
  return {(int32_t)y0, count};
}

void BuildOne(void* context, int32_t k) {
  const Round* round = (const Round*)context;
  const BandRows b = RowsOfBand(round->r, round->firstBand + k);
  round->r->build(round->r->context, k, b.y0, b.count);
}

// Builds the band and shows it at once: bands write rows of their own.
void BuildAndShowOne(void* context, int32_t k) {
  const Round* round = (const Round*)context;
  const BandRows b = RowsOfBand(round->r, round->firstBand + k);
  round->r->build(round->r->context, k, b.y0, b.count);
  round->r->show(round->r->context, k, b.y0, b.count);
}

// Any band, in the slot of the thread that takes it: built and shown at once.
void BuildAndShowInThreadSlot(void* context, int32_t k) {
  const zvBandRounds* r = ((const Round*)context)->r;
  const BandRows b = RowsOfBand(r, k);
  const int32_t slot = WorkerThreadIndex();
  r->build(r->context, slot, b.y0, b.count);
  r->show(r->context, slot, b.y0, b.count);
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
      const BandRows b = RowsOfBand(r, first + k);
      r->show(r->context, k, b.y0, b.count);
    }
  }
}

int32_t BandSlots(int32_t most, int32_t width, int32_t height) {
  if (!FrameWorkersFor((int64_t)width * height)) return 1;
  int32_t n = FrameWorkerThreads();
  if (n > most) n = most;
  return n < 1 ? 1 : n;
}
