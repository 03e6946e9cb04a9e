// The audio output beside real time, in one run:
//  - MixerRender: eight channels playing looped samples (8-bit and 16-bit,
//    mono and stereo, each at its own pitch) mixed at 48 kHz; counters
//    cpu_ms (CPU time per second of sound) and realtime_x (how many times
//    faster than real time; the goal is at least 1000).
//  - PlayLatency: SDL2 audio on the dummy driver, the time from starting a
//    sample to the first output block that holds it; counters latency_ms
//    and buffer_ms (one audio buffer; the goal is latency <= buffer).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <thread>
#include <vector>

#include "platform/audio/audio_device.h"
#include "platform/audio/audio_mixer.h"
#include "platform/system/clock.h"
#include "sound/audio_internal.h"
#include "sound/audio_output.h"
#include "sound/sample_file.h"

namespace {

double CpuSeconds() {
  timespec ts;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

void MixerRender(benchmark::State& state) {
  static zvMixer mixer;
  InitMixer(&mixer, nullptr, nullptr);
  mixer.masterVolume = 0x80000;
  const int64_t frames = 30011;
  std::vector<std::vector<uint8_t>> data(4);
  for (int type = 0; type < 4; type++) {
    int bytes = (type >= 2 ? 2 : 1) * (type % 2 == 1 ? 2 : 1);
    data[type].resize(size_t(frames * bytes));
    for (size_t i = 0; i < data[type].size(); i++) data[type][i] = uint8_t(std::lround(60 * std::sin(i * 0.01)));
    LoadMixerSound(&mixer, 3 + type, type, data[type].data(), frames);
  }
  zvMixerStart starts[8];
  for (int ch = 0; ch < 8; ch++)
    starts[ch] = {ch, 8000 + ch * 5531, 0xC000, ch * 0x2000, 3 + ch % 4, 0, 0};
  PlayMixerChannels(&mixer, starts, 8);
  std::vector<int16_t> out(2 * 48000);
  double cpu = 0;
  for (auto _ : state) {
    double c0 = CpuSeconds();
    RenderMixer(&mixer, out.data(), 48000);  // one second of sound
    cpu += CpuSeconds() - c0;
    benchmark::DoNotOptimize(out.data());
  }
  const double perSecond = cpu / double(state.iterations());
  state.counters["cpu_ms"] = perSecond * 1e3;
  state.counters["realtime_x"] = 1.0 / perSecond;
}
BENCHMARK(MixerRender)->Unit(benchmark::kMillisecond);

void PlayLatency(benchmark::State& state) {
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  unsetenv("ZV_AUDIO_CAPTURE");
  SelectClock(ZV_CLOCK_MONOTONIC);
  if (StartAudioBackend() != 0 || OpenAudio(64) != 0) {
    state.SkipWithError("no audio output");
    ShutdownAudioBackend();
    return;
  }
  std::vector<int8_t> pcm(4800, 40);
  zvSampleBuffer* buffer = nullptr;
  int32_t format = 0;
  CreateSampleBuffer(pcm.data(), int32_t(pcm.size()), &buffer, &format);
  LoadSampleSound(buffer);
  typedef std::chrono::steady_clock Clock;
  double total = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    QueueSampleChannel(buffer, 1, 48000, 64, 128, -1, 1);
    StartQueuedSamples();
    int64_t startFrame;
    {
      std::lock_guard<std::mutex> hold(Audio.mixer.lock);
      startFrame = Audio.mixer.framesMixed;
    }
    for (;;) {
      {
        std::lock_guard<std::mutex> hold(Audio.mixer.lock);
        if (Audio.mixer.framesMixed > startFrame) break;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    total += std::chrono::duration<double>(Clock::now() - t0).count();
    StopSampleChannels(buffer);
  }
  state.counters["latency_ms"] = total / double(state.iterations()) * 1e3;
  state.counters["buffer_ms"] = 1e3 * AudioDeviceBufferFrames() / double(ZV_MIXER_RATE);
  UnloadSampleSound(buffer);
  FreeSampleBuffer(buffer);
  ShutdownAudioBackend();
}
BENCHMARK(PlayLatency)->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace
