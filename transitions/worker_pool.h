// A small pool of worker threads that share out the pieces of one piece of
// work with the thread that asks for it. The pool is a plain record owned by
// whoever starts it; StopWorkerPool stops and joins every thread.
#pragma once

#include <cstdint>

struct zvWorkerPool;

// A pool for `threads` threads in all: the caller and threads - 1 workers.
// NULL when threads is 1 or less, or when no thread could be started: a
// NULL pool is valid and runs everything on the caller.
zvWorkerPool* StartWorkerPool(int32_t threads);
// Stops and joins the workers and frees the pool (NULL does nothing).
void StopWorkerPool(zvWorkerPool* pool);
// The threads that share the work: the workers and the caller (1 for NULL).
int32_t WorkerPoolThreads(const zvWorkerPool* pool);

// Calls task(context, k) once for every k in 0 .. count - 1, the pieces
// taken in turn by the caller and the workers, and returns when all are
// done. Pieces may run at the same time: each must touch only memory of its
// own or memory nobody writes. Work asked for from inside a piece runs on
// that piece's thread alone.
void RunOnWorkers(zvWorkerPool* pool, int32_t count, void (*task)(void* context, int32_t k), void* context);
// Inside a piece: which of the threads runs it, 0 .. WorkerPoolThreads - 1
// (0: the caller). No two pieces that run at the same time share one.
int32_t WorkerThreadIndex();
