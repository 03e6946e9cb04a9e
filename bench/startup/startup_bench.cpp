// zv_bench_startup: the wall time and peak memory of the player starting a
// one-line applet that prints a line and opens its 640x480 display, beside a
// bare SDL2 program that opens a 640x480 window and an audio device. Both are
// measured without a display server (the player with no SDL driver named, the
// bare program on SDL's dummy drivers) and on an X server (DISPLAY, or an
// Xvfb the benchmark starts), taking turns, ZV_BENCH_RUNS times each (default
// 15); it prints the medians and the ratios ours/bare.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench/support/quiet_spawn.h"

extern char** environ;

namespace {

struct Sample {
  double ms = 0;
  double mib = 0;
};

// Runs the program once with the environment given (nothing else of ours)
// and returns its wall time and peak resident memory; ms < 0 on failure.
Sample RunOnce(const std::vector<std::string>& words, const std::vector<std::string>& env) {
  auto start = std::chrono::steady_clock::now();
  Sample s;
  pid_t pid = QuietSpawn(words, env);
  if (pid < 0) {
    s.ms = -1;
    return s;
  }
  int status = 0;
  struct rusage usage{};
  wait4(pid, &status, 0, &usage);
  s.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  s.mib = double(usage.ru_maxrss) / 1024.0;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) s.ms = -1;
  return s;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

std::vector<std::string> BaseEnvironment() {
  std::vector<std::string> env;
  for (const char* name : {"PATH", "HOME", "XDG_RUNTIME_DIR", "LANG"}) {
    if (const char* v = std::getenv(name)) env.push_back(std::string(name) + "=" + v);
  }
  return env;
}

// An X server for the display case: DISPLAY when set, else an Xvfb of ours.
struct XServer {
  std::string display;
  pid_t pid = -1;
  ~XServer() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }
};

bool StartXServer(XServer* x) {
  if (const char* d = std::getenv("DISPLAY"); d != nullptr && *d != '\0') {
    x->display = d;
    return true;
  }
  for (int n = 90; n < 100; n++) {
    std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
    struct stat st;
    if (stat(lock.c_str(), &st) == 0) continue;
    x->display = ":" + std::to_string(n);
    std::vector<std::string> words = {"/usr/bin/Xvfb", x->display, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"};
    std::vector<char*> argv;
    for (std::string& s : words) argv.push_back(s.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    int rc = posix_spawn(&x->pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return false;
    std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
    for (int i = 0; i < 100; i++) {
      if (stat(socket.c_str(), &st) == 0) return true;
      usleep(50000);
    }
    return false;
  }
  return false;
}

void Compare(const char* label, const std::vector<std::string>& player, const std::vector<std::string>& playerEnv,
             const std::vector<std::string>& bare, const std::vector<std::string>& bareEnv, int runs) {
  std::vector<double> pt, pm, bt, bm;
  RunOnce(player, playerEnv);  // warm the page cache for both
  RunOnce(bare, bareEnv);
  for (int i = 0; i < runs; i++) {
    Sample p = RunOnce(player, playerEnv), b = RunOnce(bare, bareEnv);
    if (p.ms < 0 || b.ms < 0) {
      std::printf("%-10s failed to run (%s)\n", label, p.ms < 0 ? "player" : "bare SDL2 program");
      return;
    }
    pt.push_back(p.ms);
    pm.push_back(p.mib);
    bt.push_back(b.ms);
    bm.push_back(b.mib);
  }
  double t = Median(pt), m = Median(pm), bt0 = Median(bt), bm0 = Median(bm);
  std::printf("%-10s player %7.1f ms %6.1f MiB   bare SDL2 %7.1f ms %6.1f MiB   ratio time %.2f memory %.2f\n", label, t,
              m, bt0, bm0, t / bt0, m / bm0);
}

}  // namespace

int main() {
  int runs = 15;
  if (const char* r = std::getenv("ZV_BENCH_RUNS")) runs = std::max(1, std::atoi(r));
  char dir[] = "/tmp/zv_startup_XXXXXX";
  if (mkdtemp(dir) == nullptr) return 1;
  std::string script = std::string(dir) + "/hello.zvs", applet = std::string(dir) + "/hello.zva";
  std::ofstream(script) << "DebugPrint(\"hello\")\n";
  std::string compile = std::string(ZV_BENCH_ZVC) + " -o " + dir + "/hello.zvb -a " + applet + " " + script + " >/dev/null";
  if (std::system(compile.c_str()) != 0) {
    std::fprintf(stderr, "zv_bench_startup: the applet did not compile\n");
    return 1;
  }
  std::vector<std::string> player = {ZV_BENCH_PLAYER, applet}, bare = {ZV_BENCH_BARE};
  std::printf("start-up of a one-line applet with a 640x480 display (median of %d runs)\n", runs);
  std::vector<std::string> headless = BaseEnvironment();
  std::vector<std::string> bareHeadless = headless;
  bareHeadless.push_back("SDL_VIDEODRIVER=dummy");
  bareHeadless.push_back("SDL_AUDIODRIVER=dummy");
  Compare("headless", player, headless, bare, bareHeadless, runs);
  XServer x;
  if (StartXServer(&x)) {
    std::vector<std::string> shown = BaseEnvironment();
    shown.push_back("DISPLAY=" + x.display);
    Compare("X server", player, shown, bare, shown, runs);
  } else {
    std::printf("X server   not available (no DISPLAY, no Xvfb)\n");
  }
  std::system((std::string("rm -rf ") + dir).c_str());
  return 0;
}
