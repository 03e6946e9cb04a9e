// Sound decoding speed beside the peers, each pair in one run:
//  - ModuleRender: a whole real module (the Debian package tecnoballz-data
//    installs some; set ZV_BENCH_MODULE for another) rendered at 48 kHz by
//    the replayer and by libxmp, with libxmp's default linear
//    interpolation and with nearest-neighbour sampling like ours;
//  - WaveRead: a 60 s 16-bit stereo WAVE read whole by our reader and by
//    libsndfile.
// Counters: peer_ms (the peer's time per run) and ratio (ours / peer, below
// 1 when ours is faster).
#include <benchmark/benchmark.h>
#include <sndfile.h>
#include <unistd.h>
#include <xmp.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "sound/module_player.h"
#include "sound/sound_stream.h"

namespace {

const int32_t kRate = 48000;

template <typename Ours, typename Theirs>
void SideBySide(benchmark::State& state, Ours ours, Theirs theirs) {
  typedef std::chrono::steady_clock Clock;
  ours();
  auto t0 = Clock::now();
  for (auto _ : state) {
    ours();
    benchmark::ClobberMemory();
  }
  const double ourSeconds = std::chrono::duration<double>(Clock::now() - t0).count() / double(state.iterations());
  theirs();
  auto t1 = Clock::now();
  for (int64_t k = 0; k < int64_t(state.iterations()); k++) {
    theirs();
    benchmark::ClobberMemory();
  }
  const double theirSeconds = std::chrono::duration<double>(Clock::now() - t1).count() / double(state.iterations());
  state.counters["peer_ms"] = theirSeconds * 1e3;
  state.counters["ratio"] = ourSeconds / theirSeconds;
}

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string ModulePath() {
  const char* chosen = std::getenv("ZV_BENCH_MODULE");
  return chosen != nullptr ? chosen : "/usr/share/games/tecnoballz/musics/tecnoballz.mod";
}

void ModuleRender(benchmark::State& state) {
  std::vector<uint8_t> image = ReadFile(ModulePath());
  xmp_context ctx = xmp_create_context();
  if (image.empty() || xmp_load_module_from_memory(ctx, image.data(), long(image.size())) != 0) {
    state.SkipWithError("no module to render");
    xmp_free_context(ctx);
    return;
  }
  // The whole song as libxmp times it; both render exactly that many frames.
  xmp_start_player(ctx, kRate, 0);
  xmp_frame_info info;
  xmp_play_frame(ctx);
  xmp_get_frame_info(ctx, &info);
  xmp_end_player(ctx);
  const int32_t frames = int32_t(int64_t(info.total_time) * kRate / 1000);
  const int32_t interpolation = int32_t(state.range(0));
  std::vector<int16_t> out(size_t(frames) * 2);
  std::vector<uint8_t> ourImage = image;
  const int64_t size = InitModulePlayer(nullptr, ourImage.data(), int64_t(ourImage.size()), kRate);
  zvModulePlayer* player = static_cast<zvModulePlayer*>(std::calloc(1, size_t(size)));
  SideBySide(
      state,
      [&] {
        InitModulePlayer(player, ourImage.data(), int64_t(ourImage.size()), kRate);
        RenderModuleFrames(player, out.data(), frames);
      },
      [&] {
        xmp_start_player(ctx, kRate, 0);
        xmp_set_player(ctx, XMP_PLAYER_INTERP, interpolation);
        xmp_play_buffer(ctx, out.data(), int(out.size() * sizeof(int16_t)), 0);
        xmp_end_player(ctx);
      });
  state.counters["seconds"] = double(frames) / kRate;
  std::free(player);
  xmp_release_module(ctx);
  xmp_free_context(ctx);
}
BENCHMARK(ModuleRender)->Arg(XMP_INTERP_LINEAR)->Arg(XMP_INTERP_NEAREST)->Unit(benchmark::kMillisecond);

// A 60 s 16-bit stereo WAVE at 44.1 kHz in the temporary directory.
std::string MakeWave() {
  char path[] = "/tmp/zv_bench_XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) return "";
  close(fd);
  SF_INFO info = {};
  info.samplerate = 44100;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* f = sf_open(path, SFM_WRITE, &info);
  std::vector<short> pcm(44100 * 2);
  for (size_t i = 0; i < pcm.size(); i++) pcm[i] = short((i * 7919) & 0xFFFF);
  for (int s = 0; s < 60; s++) sf_writef_short(f, pcm.data(), 44100);
  sf_close(f);
  return path;
}

void WaveRead(benchmark::State& state) {
  const std::string path = MakeWave();
  const int32_t frames = 60 * 44100;
  std::vector<uint8_t> ours(size_t(frames) * 4);
  std::vector<short> theirs(size_t(frames) * 2);
  SideBySide(
      state,
      [&] {
        zvSoundStream* s = nullptr;
        if (OpenSoundStream(path.c_str(), 0, &s) != 0) std::abort();
        if (ReadStreamFrames(s, ours.data(), frames, nullptr) != frames) std::abort();
        CloseStream(s);
      },
      [&] {
        SF_INFO info = {};
        SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
        if (sf_readf_short(f, theirs.data(), frames) != frames) std::abort();
        sf_close(f);
      });
  std::remove(path.c_str());
}
BENCHMARK(WaveRead)->Unit(benchmark::kMillisecond);

}  // namespace
