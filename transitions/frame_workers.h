// The threads the effects share their per-frame pixel work over. The pool
// belongs to the transition effects: it starts with the first effect that
// asks for it and is stopped and joined by StopFrameWorkers (the library's
// clean-up). Its size is the processor count, or ZV_THREADS (1 .. 64) when
// that is set; with one thread everything runs on the calling thread.
#pragma once

#include <cstdint>

#include "transitions/worker_pool.h"

enum : int32_t { ZV_MAX_FRAME_THREADS = 64 };

// The pool (started now when it is not yet), NULL for one thread.
zvWorkerPool* FrameWorkers();
// The threads frame work is shared over, the caller included (at least 1).
int32_t FrameWorkerThreads();
// Stops the pool; the next effect starts it again with `threads` threads
// (0: as the environment or the processor says).
void SetFrameWorkerThreads(int32_t threads);
// Stops and joins the pool's threads.
void StopFrameWorkers();
// Reads ZV_THREADS now (the library's opening), so that a value that cannot
// be used is said at the start, not at the first large effect.
void ReadFrameThreadsSetting();

// Frames smaller than this many pixels are not shared out: waking the
// workers would cost more than they save.
enum : int64_t { ZV_FRAME_WORKER_MIN_PIXELS = 1 << 20 };
// Whether work on a picture of that many pixels is shared over the workers:
// there are several threads and the picture is at least the minimum size.
bool FrameWorkersFor(int64_t pixels);
// The minimum size (ZV_FRAME_WORKER_MIN_PIXELS unless set; tests set 0 so
// that small pictures are shared too).
void SetFrameWorkerMinPixels(int64_t pixels);

// Calls run(context, y0, count) for runs of `piece` rows (the last may be
// shorter) that cover rows 0 .. rows - 1, on the frame workers when the work
// is on a picture of `pixels` pixels that FrameWorkersFor shares; the runs
// may go at the same time.
void RunRowPieces(int32_t rows, int32_t piece, int64_t pixels, void (*run)(void* context, int32_t y0, int32_t count),
                  void* context);
