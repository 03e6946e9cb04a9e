// zv_bench_frames: what an animation costs the machine. The player plays a
// 64x64 anim looping at 60 frames a second at the centre of its 640x480
// display; a bare SDL2 program presents the same frames at the same rate
// (bare_sdl_frames). Both run on SDL's offscreen video driver (unless
// SDL_VIDEODRIVER says otherwise) and are measured over the same window
// (ZV_BENCH_SECONDS, default 5) once they have started: the CPU time of all
// of their threads and their wake-ups (the context switches of all of their
// threads, as the kernel counts them). It prints both, a second and a
// frame, and the ratios ours/bare; then again with Mesa's software
// rasterizer drawing on the presenting thread (LP_NUM_THREADS=0), unless
// LP_NUM_THREADS is set. Where OpenGL is that rasterizer the player draws
// through SDL's software renderer unless LP_NUM_THREADS is set: the second
// pass measures both programs on OpenGL.
#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/frames/loop_frames.h"
#include "bench/support/quiet_spawn.h"
#include "player/support/anim_writer.h"

namespace {

constexpr double kRate = 60;
constexpr double kWarmUpSeconds = 1.5;

struct Usage {
  double cpuSeconds = -1;  // user and system time of all threads
  long wakeups = -1;       // context switches of all threads
};

// The process's usage so far, from /proc; cpuSeconds < 0 when it is gone.
Usage UsageOf(pid_t pid) {
  Usage u;
  std::string base = "/proc/" + std::to_string(pid);
  std::ifstream stat(base + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  size_t close = text.rfind(')');
  if (close == std::string::npos) return u;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  long utime = 0, stime = 0;
  // After the name: state is field 3, utime 14 and stime 15.
  for (int n = 3; n <= 15 && fields >> field; n++) {
    if (n == 14) utime = std::atol(field.c_str());
    if (n == 15) stime = std::atol(field.c_str());
  }
  DIR* dir = opendir((base + "/task").c_str());
  if (dir == nullptr) return u;
  long switches = 0;
  while (dirent* e = readdir(dir)) {
    if (e->d_name[0] == '.') continue;
    std::ifstream status(base + "/task/" + e->d_name + "/status");
    for (std::string line; std::getline(status, line);)
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
        switches += std::atol(line.c_str() + line.find(':') + 1);
  }
  closedir(dir);
  u.cpuSeconds = double(utime + stime) / double(sysconf(_SC_CLK_TCK));
  u.wakeups = switches;
  return u;
}

void Sleep(double seconds) {
  timespec ts{time_t(seconds), long((seconds - double(time_t(seconds))) * 1e9)};
  while (nanosleep(&ts, &ts) != 0) {
  }
}

// Starts the program, lets it warm up, measures it over the window and
// ends it (a break); cpuSeconds < 0 when it ended early.
Usage Measure(const std::vector<std::string>& words, const std::vector<std::string>& env, const std::string& cwd,
              double seconds) {
  Usage result;
  pid_t pid = QuietSpawn(words, env, cwd);
  if (pid < 0) return result;
  Sleep(kWarmUpSeconds);
  Usage before = UsageOf(pid);
  Sleep(seconds);
  Usage after = UsageOf(pid);
  kill(pid, SIGINT);
  int status = 0;
  waitpid(pid, &status, 0);
  if (before.cpuSeconds < 0 || after.cpuSeconds < 0) return result;
  result.cpuSeconds = after.cpuSeconds - before.cpuSeconds;
  result.wakeups = after.wakeups - before.wakeups;
  return result;
}

std::vector<uint8_t> LoopAnim() {
  AnimSpec spec;
  spec.first.width = kLoopSize;
  spec.first.height = kLoopSize;
  spec.first.planes = 2;
  for (uint32_t pen = 0; pen < 4; pen++) spec.first.palette.push_back(LoopColour(pen));
  for (uint32_t k = 0; k < kLoopFrames; k++) {
    std::vector<uint32_t> pens;
    for (uint32_t y = 0; y < kLoopSize; y++)
      for (uint32_t x = 0; x < kLoopSize; x++) pens.push_back(LoopPen(k, x, y));
    if (k == 0) spec.first.pixels = pens;
    else spec.frames.push_back(pens);
  }
  return WriteAnim(spec);
}

std::vector<std::string> BaseEnvironment() {
  std::vector<std::string> env;
  for (const char* name : {"PATH", "HOME", "XDG_RUNTIME_DIR", "LANG", "DISPLAY", "SDL_VIDEODRIVER", "SDL_RENDER_DRIVER", "LP_NUM_THREADS"}) {
    if (const char* v = std::getenv(name)) env.push_back(std::string(name) + "=" + v);
  }
  if (std::getenv("SDL_VIDEODRIVER") == nullptr) env.push_back("SDL_VIDEODRIVER=offscreen");
  env.push_back("SDL_AUDIODRIVER=dummy");
  return env;
}

void Print(const char* label, const Usage& u, double seconds) {
  std::printf("  %-12s CPU %6.1f%% of a core  %8.1f wake-ups/s  %5.2f wake-ups a frame\n", label,
              100 * u.cpuSeconds / seconds, double(u.wakeups) / seconds, double(u.wakeups) / (seconds * kRate));
}

}  // namespace

int main() {
  double seconds = 5;
  if (const char* s = std::getenv("ZV_BENCH_SECONDS")) seconds = std::max(1.0, std::atof(s));
  char dir[] = "/tmp/zv_frames_XXXXXX";
  if (mkdtemp(dir) == nullptr) return 1;
  std::string folder = dir;
  std::vector<uint8_t> anim = LoopAnim();
  std::ofstream(folder + "/loop.anim", std::ios::binary).write(reinterpret_cast<const char*>(anim.data()),
                                                                std::streamsize(anim.size()));
  std::ofstream(folder + "/frames.zvs") << "LoadAnim(1, \"loop.anim\")\nPlayAnim(1, #CENTER, #CENTER, 0, 0)\n";
  std::string compile = std::string(ZV_BENCH_ZVC) + " -o " + folder + "/frames.zvb -a " + folder + "/frames.zva " +
                        folder + "/frames.zvs >/dev/null";
  if (std::system(compile.c_str()) != 0) {
    std::fprintf(stderr, "zv_bench_frames: the applet did not compile\n");
    return 1;
  }
  std::printf("a 64x64 anim looping at 60 frames a second on a 640x480 display, measured over %.1f s\n", seconds);
  // The second pass keeps Mesa's software rasterizer on the drawing thread:
  // its pool of threads, woken at every present, is the driver's cost, the
  // same on both sides, and hides the programs' own.
  std::vector<std::string> env = BaseEnvironment(), ownThread = env;
  ownThread.push_back("LP_NUM_THREADS=0");
  struct Pass {
    const char* label;
    const std::vector<std::string>* env;
  } passes[] = {{"as configured", &env}, {"LP_NUM_THREADS=0", &ownThread}};
  int failed = 0;
  for (const Pass& pass : passes) {
    if (pass.env == &ownThread && std::getenv("LP_NUM_THREADS") != nullptr) continue;
    Usage player = Measure({ZV_BENCH_PLAYER, "frames.zva"}, *pass.env, folder, seconds);
    Usage bare = Measure({ZV_BENCH_BARE, std::to_string(kWarmUpSeconds + seconds + 60)}, *pass.env, folder, seconds);
    std::printf("%s:\n", pass.label);
    if (player.cpuSeconds < 0 || bare.cpuSeconds < 0) {
      std::printf("  failed to run (%s)\n", player.cpuSeconds < 0 ? "player" : "bare SDL2 program");
      failed = 1;
      continue;
    }
    Print("player", player, seconds);
    Print("bare SDL2", bare, seconds);
    std::printf("  ratio ours/bare: CPU time %.2f, wake-ups %.2f\n",
                bare.cpuSeconds > 0 ? player.cpuSeconds / bare.cpuSeconds : 0.0,
                bare.wakeups > 0 ? double(player.wakeups) / double(bare.wakeups) : 0.0);
  }
  std::system(("rm -rf " + folder).c_str());
  return failed;
}
