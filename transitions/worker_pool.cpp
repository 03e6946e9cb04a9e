// The worker pool: the caller publishes a piece of work under the lock and
// wakes the workers; everyone takes pieces by one atomic counter. The caller
// waits for the pieces, not for the workers: once every piece is done the
// work is closed, a worker that wakes only then stays out of it, and the
// caller returns as soon as the workers inside it have left, so that the
// work's context may live on the caller's stack and a worker the system
// has not scheduled yet costs nothing.
#include "transitions/worker_pool.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

struct zvWorkerPool {
  std::mutex lock;
  std::condition_variable wake, done;
  std::vector<std::thread> threads;
  uint64_t generation = 0;  // one more for every piece of work published
  bool stopping = false;
  bool open = false;  // the current work still takes workers
  int32_t inside = 0;  // workers inside the current work
  void (*task)(void*, int32_t) = nullptr;
  void* context = nullptr;
  int32_t count = 0;
  std::atomic<int32_t> next{0}, finished{0};
};

// Takes pieces until none is left; the one who finishes the last piece
// tells the caller.
// Set while this thread runs a piece: work started from inside a piece runs
// on that thread alone.
static thread_local bool inPiece = false;
// Which of the pool's threads this is: 0 for the caller, 1 .. for workers.
static thread_local int32_t threadIndex = 0;

int32_t WorkerThreadIndex() { return threadIndex; }

static void TakePieces(zvWorkerPool* pool) {
  for (;;) {
    int32_t k = pool->next.fetch_add(1, std::memory_order_relaxed);
    if (k >= pool->count) return;
    inPiece = true;
    pool->task(pool->context, k);
    inPiece = false;
    if (pool->finished.fetch_add(1, std::memory_order_acq_rel) + 1 == pool->count) {
      std::lock_guard<std::mutex> hold(pool->lock);
      pool->done.notify_all();
    }
  }
}

static void WorkerLoop(zvWorkerPool* pool, int32_t index) {
  threadIndex = index;
  uint64_t seen = 0;
  std::unique_lock<std::mutex> hold(pool->lock);
  for (;;) {
    pool->wake.wait(hold, [&] { return pool->stopping || (pool->open && pool->generation != seen); });
    if (pool->stopping) return;
    seen = pool->generation;
    pool->inside++;
    hold.unlock();
    TakePieces(pool);
    hold.lock();
    if (--pool->inside == 0) pool->done.notify_all();
  }
}

zvWorkerPool* StartWorkerPool(int32_t threads) {
  if (threads <= 1) return nullptr;
  zvWorkerPool* pool = new (std::nothrow) zvWorkerPool;
  if (pool == nullptr) return nullptr;
  try {
    pool->threads.reserve((size_t)threads - 1);
    for (int32_t k = 1; k < threads; k++) pool->threads.emplace_back(WorkerLoop, pool, k);
  } catch (...) {
    // Fewer threads than asked for still share the work.
  }
  if (pool->threads.empty()) {
    delete pool;
    return nullptr;
  }
  return pool;
}

void StopWorkerPool(zvWorkerPool* pool) {
  if (pool == nullptr) return;
  {
    std::lock_guard<std::mutex> hold(pool->lock);
    pool->stopping = true;
  }
  pool->wake.notify_all();
  for (std::thread& t : pool->threads) t.join();
  delete pool;
}

int32_t WorkerPoolThreads(const zvWorkerPool* pool) {
  return pool == nullptr ? 1 : (int32_t)pool->threads.size() + 1;
}

void RunOnWorkers(zvWorkerPool* pool, int32_t count, void (*task)(void* context, int32_t k), void* context) {
  if (count <= 0) return;
  if (pool == nullptr || count == 1 || inPiece) {
    for (int32_t k = 0; k < count; k++) task(context, k);
    return;
  }
  {
    std::lock_guard<std::mutex> hold(pool->lock);
    pool->task = task;
    pool->context = context;
    pool->count = count;
    pool->next.store(0, std::memory_order_relaxed);
    pool->finished.store(0, std::memory_order_relaxed);
    pool->open = true;
    pool->generation++;
  }
  pool->wake.notify_all();
  TakePieces(pool);
  std::unique_lock<std::mutex> hold(pool->lock);
  pool->done.wait(hold, [&] { return pool->finished.load(std::memory_order_acquire) == count; });
  pool->open = false;
  pool->done.wait(hold, [&] { return pool->inside == 0; });
}
