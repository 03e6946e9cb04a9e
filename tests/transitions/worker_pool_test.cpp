// The worker pool: every piece of the work runs exactly once, the pieces of
// one piece of work run on as many threads at the same time as the pool has,
// and the effects' pool follows the count asked for or ZV_THREADS.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "transitions/frame_workers.h"
#include "transitions/worker_pool.h"

namespace {

// One atomic counter per piece index, sized once in the constructor. They are atomic so that
// pieces on different threads can bump their own counters at the same time without a data race.
struct Counts {
  std::vector<std::atomic<int32_t>> runs;
  explicit Counts(int32_t n) : runs((size_t)n) {}
};

// Counts one run of piece `k`. A piece that was skipped reads back as 0 and a piece that ran twice
// reads back as 2.
void CountRun(void* context, int32_t k) { static_cast<Counts*>(context)->runs[(size_t)k]++; }

// Every piece waits until `expected` pieces have started (polling, with a
// generous deadline), so the work ends only when that many run at once.
struct Meeting {
  // How many pieces must have started before any of them may return.
  int32_t expected;
  std::atomic<int32_t> arrived{0};
  // Set by a piece that gave up at the deadline, so the test fails with a message instead of
  // hanging.
  std::atomic<bool> timedOut{false};
};

// Each call counts itself in, then sleeps in 1 ms steps until `expected` pieces have arrived. If
// the pool runs fewer pieces at once than that, the waiting pieces hit the 60 s deadline, set
// `timedOut` and return. The work still ends, and the test reports the failure.
void Meet(void* context, int32_t) {
  Meeting* m = static_cast<Meeting*>(context);
  m->arrived++;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (m->arrived.load() < m->expected) {
    if (std::chrono::steady_clock::now() > deadline) {
      m->timedOut = true;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace

TEST(WorkerPool, EveryPieceRunsExactlyOnceWhateverTheThreadsAndPieces) {
  struct Case {
    int32_t threads, pieces;
  };
  // The cases include zero pieces, fewer pieces than threads ({2, 1}, {4, 3}) and far more pieces
  // than threads ({4, 1000}).
  const Case cases[] = {{1, 0}, {1, 5}, {2, 1}, {2, 7}, {4, 3}, {4, 1000}, {8, 64}};
  for (const Case& c : cases) {
    zvWorkerPool* pool = StartWorkerPool(c.threads);
    EXPECT_EQ(WorkerPoolThreads(pool), c.threads) << c.threads << " threads";
    // Three rounds on one pool check that a pool reused after a finished piece of work still hands
    // out every index once. `Counts` is rebuilt each round, so every counter starts at 0.
    for (int round = 0; round < 3; round++) {
      Counts counts(c.pieces);
      // The counters are read as soon as this returns and are destroyed at the end of the round.
      // So RunOnWorkers must return only after every piece has finished.
      RunOnWorkers(pool, c.pieces, CountRun, &counts);
      for (int32_t k = 0; k < c.pieces; k++)
        EXPECT_EQ(counts.runs[(size_t)k].load(), 1) << "piece " << k << " of " << c.pieces << " on " << c.threads
                                                    << " threads, round " << round;
    }
    StopWorkerPool(pool);
  }
}

// A count of 1 or 0 gives no pool at all. A null pool reports 1 thread, runs its pieces on the
// calling thread, and may be passed to StopWorkerPool.
TEST(WorkerPool, OneThreadIsNoPoolAndRunsOnTheCaller) {
  EXPECT_EQ(StartWorkerPool(1), nullptr);
  EXPECT_EQ(StartWorkerPool(0), nullptr);
  EXPECT_EQ(WorkerPoolThreads(nullptr), 1);
  std::thread::id caller = std::this_thread::get_id(), ran;
  // The lambda captures nothing, so it converts to the same plain function type as CountRun. The
  // result comes back through the `context` pointer instead.
  RunOnWorkers(
      nullptr, 1, [](void* context, int32_t) { *static_cast<std::thread::id*>(context) = std::this_thread::get_id(); },
      &ran);
  EXPECT_EQ(ran, caller);
  StopWorkerPool(nullptr);
}

// There are as many pieces as threads, and each piece blocks until all of them have started.
// Finishing without a timeout therefore shows that the pool had `threads` pieces running at the
// same moment.
TEST(WorkerPool, ThePiecesOfOneWorkRunOnAllThreadsAtOnce) {
  for (int32_t threads : {2, 4}) {
    zvWorkerPool* pool = StartWorkerPool(threads);
    Meeting m;
    m.expected = threads;
    RunOnWorkers(pool, threads, Meet, &m);
    EXPECT_FALSE(m.timedOut.load()) << "waited for " << threads << " pieces to run at once; " << m.arrived.load()
                                    << " arrived";
    StopWorkerPool(pool);
  }
}

// Pieces that run at the same time have indices of their own, one per
// thread, so that each can use a slot of that index; work asked for from
// inside a piece runs there, on the piece's thread.
struct IndexedMeeting {
  // Makes every piece wait for the others, so that the indices recorded in `byPiece` come from
  // threads that were all busy at once.
  Meeting meeting;
  // The WorkerThreadIndex that piece k saw.
  std::vector<std::atomic<int32_t>> byPiece;
  // 1 when all of piece k's nested work stayed on its thread with its index, else 0.
  std::vector<std::atomic<int32_t>> nested;
  // The pool that each piece hands its nested work to.
  zvWorkerPool* pool;
  explicit IndexedMeeting(int32_t n) : byPiece((size_t)n), nested((size_t)n) {}
};

// Records the index and runs the nested work before calling Meet. Meet then holds every piece
// until all have started, so no thread can finish one piece and take another, which would repeat
// an index.
void MeetAndTellIndex(void* context, int32_t k) {
  IndexedMeeting* m = static_cast<IndexedMeeting*>(context);
  m->byPiece[(size_t)k] = WorkerThreadIndex();
  struct Inner {
    std::thread::id thread;
    int32_t index;
    bool sameThread = true;
  } inner{std::this_thread::get_id(), WorkerThreadIndex()};
  RunOnWorkers(
      m->pool, 8,
      [](void* c, int32_t) {
        Inner* i = static_cast<Inner*>(c);
        // Stays true only if every one of the 8 nested pieces ran on the outer piece's thread and
        // saw the same WorkerThreadIndex.
        i->sameThread = i->sameThread && std::this_thread::get_id() == i->thread && WorkerThreadIndex() == i->index;
      },
      &inner);
  m->nested[(size_t)k] = inner.sameThread ? 1 : 0;
  Meet(&m->meeting, k);
}

TEST(WorkerPool, ThreadsThatRunAtOnceHaveIndicesOfTheirOwn) {
  for (int32_t threads : {2, 4}) {
    zvWorkerPool* pool = StartWorkerPool(threads);
    IndexedMeeting m(threads);
    m.meeting.expected = threads;
    m.pool = pool;
    RunOnWorkers(pool, threads, MeetAndTellIndex, &m);
    ASSERT_FALSE(m.meeting.timedOut.load()) << threads << " threads";
    // Counts how many pieces reported each index. With 4 threads, every index 0–3 must appear
    // exactly once, so `seen` must end as {1, 1, 1, 1}.
    std::vector<int32_t> seen((size_t)threads, 0);
    for (int32_t k = 0; k < threads; k++) {
      const int32_t index = m.byPiece[(size_t)k].load();
      ASSERT_GE(index, 0);
      ASSERT_LT(index, threads);
      seen[(size_t)index]++;
      EXPECT_EQ(m.nested[(size_t)k].load(), 1) << "piece " << k << ": nested work left its thread";
    }
    for (int32_t i = 0; i < threads; i++) EXPECT_EQ(seen[(size_t)i], 1) << "index " << i << " of " << threads;
    StopWorkerPool(pool);
  }
}

TEST(FrameWorkers, TheCountIsTheOneAskedForElseZV_THREADSElseTheProcessors) {
  // The environment variable belongs to the whole process, so its value is kept here and put back
  // at the end for the tests that follow.
  const char* saved = std::getenv("ZV_THREADS");
  std::string keep = saved ? saved : "";
  // Expected fallback: the hardware thread count, capped at ZV_MAX_FRAME_THREADS. The floor of 1
  // covers hardware_concurrency() returning 0.
  const int32_t cores = std::max(1, std::min((int32_t)std::thread::hardware_concurrency(), (int32_t)ZV_MAX_FRAME_THREADS));
  struct Case {
    const char* env;  // nullptr: unset
    int32_t asked, want;
  };
  // A nonzero count asked for wins over the variable ({"2", 5} gives 5). With 0 asked, a valid
  // variable is used and is capped ("999" gives the maximum). "0", negative values, trailing junk
  // ("4x"), empty text and an unset variable all fall back to `cores`.
  const Case cases[] = {
      {nullptr, 3, 3}, {"2", 5, 5}, {"2", 0, 2}, {"1", 0, 1}, {"999", 0, ZV_MAX_FRAME_THREADS},
      {"0", 0, cores}, {"-3", 0, cores}, {"4x", 0, cores}, {"", 0, cores}, {nullptr, 0, cores},
  };
  for (const Case& c : cases) {
    if (c.env) setenv("ZV_THREADS", c.env, 1);
    else unsetenv("ZV_THREADS");
    SetFrameWorkerThreads(c.asked);
    EXPECT_EQ(FrameWorkerThreads(), c.want) << "ZV_THREADS=" << (c.env ? c.env : "(unset)") << ", asked "
                                            << c.asked;
    // As with StartWorkerPool, a count of 1 means no pool at all.
    EXPECT_EQ(FrameWorkers() == nullptr, c.want == 1);
  }
  // Stops the shared pool and returns the count to 0, which defers to the variable or the
  // processors, so later tests start from the default.
  StopFrameWorkers();
  SetFrameWorkerThreads(0);
  if (saved) setenv("ZV_THREADS", keep.c_str(), 1);
  else unsetenv("ZV_THREADS");
}

// Work is shared only with more than one thread and at least `minPixels` pixels. A picture of
// exactly the minimum counts as shared, a minimum of 0 shares any size (333*211), and one thread
// never shares, even at 3840*2160.
TEST(FrameWorkers, OnlyPicturesOfTheMinimumSizeAreSharedOut) {
  struct Case {
    int32_t threads;
    int64_t minPixels, pixels;
    bool shared;
  };
  const Case cases[] = {
      {4, ZV_FRAME_WORKER_MIN_PIXELS, 1920 * 1080, true},  {4, ZV_FRAME_WORKER_MIN_PIXELS, 640 * 480, false},
      {4, ZV_FRAME_WORKER_MIN_PIXELS, ZV_FRAME_WORKER_MIN_PIXELS, true},
      {1, ZV_FRAME_WORKER_MIN_PIXELS, 3840 * 2160, false}, {4, 0, 333 * 211, true},
      {1, 0, 333 * 211, false},
  };
  for (const Case& c : cases) {
    SetFrameWorkerThreads(c.threads);
    SetFrameWorkerMinPixels(c.minPixels);
    EXPECT_EQ(FrameWorkersFor(c.pixels), c.shared) << c.threads << " threads, minimum " << c.minPixels << ", "
                                                   << c.pixels << " pixels";
  }
  // Puts back the default thread count and minimum size for other tests.
  SetFrameWorkerThreads(0);
  SetFrameWorkerMinPixels(ZV_FRAME_WORKER_MIN_PIXELS);
}
