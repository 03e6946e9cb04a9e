// Timing the player's routine and its peer one after the other in one
// benchmark, so that both see the same machine: the peer's time per run and
// the ratio ours / peer (below 1 when ours is faster) become counters.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>

template <typename Ours, typename Peer>
void TimeBeside(benchmark::State& state, const char* peerName, Ours ours, Peer peer) {
  typedef std::chrono::steady_clock Clock;
  ours();
  auto t0 = Clock::now();
  for (auto _ : state) {
    ours();
    benchmark::ClobberMemory();
  }
  double ourSeconds = std::chrono::duration<double>(Clock::now() - t0).count() / (double)state.iterations();
  peer();
  int64_t runs = state.iterations();
  auto t1 = Clock::now();
  for (int64_t k = 0; k < runs; k++) {
    peer();
    benchmark::ClobberMemory();
  }
  double peerSeconds = std::chrono::duration<double>(Clock::now() - t1).count() / (double)runs;
  state.counters[std::string(peerName) + "_us"] = peerSeconds * 1e6;
  state.counters["ratio"] = ourSeconds / peerSeconds;
}
