#include "tests/player/support/player_run.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/player/support/spawn_signals.h"
#include "tools/zvc/zvc.h"
#include "zv_test_programs.h"

extern char** environ;

std::vector<uint8_t> CompileForTest(const std::string& source, const std::string& name) {
  ZvcOptions options;
  AddLibraryConstants(&options.constants);
  ZvcOutput out;
  std::string error;
  int rc = CompileScript(source, "@" + name, options, &out, &error);
  EXPECT_EQ(rc, 0) << error;
  return out.chunk;
}

AppletLineRange WholeFileRange(const std::string& source, const std::string& name) {
  AppletLineRange r;
  r.first = 1;
  r.last = int32_t(std::count(source.begin(), source.end(), '\n')) + 1;
  r.base = 0;  // the report shows line - first + base + 1
  r.name = name;
  return r;
}

std::string ReadFileText(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<uint8_t> SimpleApplet(const std::string& source, const std::string& name) {
  AppletWriter w;
  w.LineRanges({WholeFileRange(source, name)});
  w.Script(CompileForTest(source, name));
  return w.Build();
}

std::string FilledBrushScript(int mib) {
  // 1024 x 256 pixels of four bytes are 1 MiB.
  return "local n = 1\nCreateBrush(1, 1024, " + std::to_string(256 * mib) + ", $FFFFFF)\n";
}

double HeldPerPictureByte(long idleKilobytes, long filledKilobytes, int mib) {
  return double(filledKilobytes - idleKilobytes) / (mib * 1024.0);
}

static std::string ReadAll(int fd) {
  std::string text;
  char buffer[4096];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, size_t(n));
  return text;
}

// Whether the signal is in one of the two signal masks of the process pid
// that /proc/pid/status lists under those names.
static bool SignalInMasks(pid_t pid, int signal, const char* first, const char* second) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  unsigned long long mask = 0;
  while (std::getline(f, line)) {
    if (line.rfind(first, 0) == 0 || line.rfind(second, 0) == 0) mask |= std::stoull(line.substr(7), nullptr, 16);
  }
  return (mask >> (signal - 1)) & 1;
}

// Whether the process pid ignores or catches the signal.
static bool HandlesSignal(pid_t pid, int signal) { return SignalInMasks(pid, signal, "SigIgn:", "SigCgt:"); }

// Whether the process pid holds the signal (blocks it in its main thread).
static bool HoldsSignal(pid_t pid, int signal) { return SignalInMasks(pid, signal, "SigBlk:", "SigBlk:"); }

// Whether the signal waits for its delivery to the process pid.
static bool SignalPending(pid_t pid, int signal) { return SignalInMasks(pid, signal, "SigPnd:", "ShdPnd:"); }

bool FileHoldsText(const std::string& path, const std::string& text) {
  return ReadFileText(path).find(text) != std::string::npos;
}

// Whether the file at fd holds the text.
static bool FileHolds(int fd, const std::string& text) {
  if (text.empty()) return true;
  std::string all;
  char buffer[4096];
  ssize_t n;
  for (off_t at = 0; (n = pread(fd, buffer, sizeof buffer, at)) > 0; at += n) all.append(buffer, size_t(n));
  return all.find(text) != std::string::npos;
}

// Sends the signal every 20 ms (or once) until the child ends, but only once
// the child handles it (the default action would end it before the player
// runs), ready (when given) says so and its standard output (at outFd) holds
// waitFor; whenReady runs once at the same moment. Then the steps, in
// order. A child that has not ended by the launch's deadline is killed.
static int WaitSignalling(pid_t pid, const PlayerLaunch& launch, int outFd, struct rusage* usage) {
  int status = 0;
  bool sent = false, acted = false;
  const int signal = launch.signal;
  const std::function<bool()>& ready = launch.signalReady;
  const std::vector<PlayerSignalStep>& steps = launch.steps;
  size_t step = 0;
  int lastSignal = 0;
  const auto start = std::chrono::steady_clock::now();
  const auto deadline = start + std::chrono::seconds(launch.deadlineSeconds);
  const auto signalAt = start + std::chrono::milliseconds(launch.signalAfterMs < 0 ? 0 : launch.signalAfterMs);
  while (std::chrono::steady_clock::now() < deadline) {
    if (wait4(pid, &status, WNOHANG, usage) == pid) return status;
    // Looked at once a round: the player may make the condition true at any
    // moment, and the signal must not go before whenReady has run (the
    // condition false for the one, true for the other).
    const bool isReady = (!ready || ready()) && FileHolds(outFd, launch.waitFor);
    if (launch.whenReady && !acted && isReady) {
      launch.whenReady();
      acted = true;
    }
    bool due = signal != 0 && (launch.repeatSignal || !sent) && isReady && std::chrono::steady_clock::now() >= signalAt;
    if (due && (HandlesSignal(pid, signal) || (launch.signalAfterMs >= 0 && HoldsSignal(pid, signal)))) {
      kill(pid, signal);
      sent = true;
      lastSignal = signal;
      if (launch.stormSignal) {
        while (std::chrono::steady_clock::now() < deadline) {
          if (wait4(pid, &status, WNOHANG, usage) == pid) return status;
          kill(pid, signal);
        }
        break;
      }
    }
    if ((signal == 0 || sent) && step < steps.size()) {
      const PlayerSignalStep& next = steps[step];
      bool delivered = lastSignal == 0 || !SignalPending(pid, lastSignal);
      bool due = delivered && (!next.ready || next.ready()) && FileHolds(outFd, next.waitFor);
      if (due && HandlesSignal(pid, next.signal)) {
        kill(pid, next.signal);
        lastSignal = next.signal;
        step++;
      }
    }
    // A signal due at a time goes on time, or as soon as the player can take it.
    auto nap = std::chrono::microseconds(20000);
    if (launch.signalAfterMs >= 0 && !sent) {
      auto untilSignal = std::chrono::duration_cast<std::chrono::microseconds>(signalAt - std::chrono::steady_clock::now());
      if (untilSignal < nap) nap = untilSignal;
    }
    usleep(useconds_t(nap.count() > 1000 ? nap.count() : 1000));
  }
  std::string waiting = "its end";
  if (signal != 0 && !sent) {
    waiting = "the moment to send its signal " + std::to_string(signal);
    if (ready && !ready()) waiting += " (the test's condition for it never held)";
    if (!FileHolds(outFd, launch.waitFor)) waiting += " (its output never held \"" + launch.waitFor + "\")";
  } else if (step < steps.size()) {
    waiting = "the moment to send signal " + std::to_string(steps[step].signal) + " of step " + std::to_string(step + 1);
    if (!FileHolds(outFd, steps[step].waitFor)) waiting += " (its output never held \"" + steps[step].waitFor + "\")";
  }
  ADD_FAILURE() << "step: the player still ran after " << launch.deadlineSeconds << " s, waiting for " << waiting
                << "; it was killed";
  kill(pid, SIGKILL);
  wait4(pid, &status, 0, usage);
  return status;
}

PlayerRun LaunchPlayer(const PlayerLaunch& launch) {
  PlayerRun run;
  char outName[] = "/tmp/zvplayer-out-XXXXXX";
  char errName[] = "/tmp/zvplayer-err-XXXXXX";
  int outFd = mkstemp(outName);
  int errFd = mkstemp(errName);
  int pipeFds[2] = {-1, -1};
  if (launch.closedOutput && pipe2(pipeFds, O_CLOEXEC) != 0) ADD_FAILURE() << "no pipe";
  // A process exec'd from the test's own (posix_spawn shares it until
  // then) keeps the test's resident size as its peak: a process of time's
  // own runs the player instead when its peak is to be measured.
  char peakName[] = "/tmp/zvplayer-peak-XXXXXX";
  int peakFd = launch.ownPeak ? mkstemp(peakName) : -1;
  std::vector<std::string> words;
  if (launch.ownPeak) words = {"/usr/bin/time", "-f", "%M", "-o", peakName};
  words.insert(words.end(), launch.wrapper.begin(), launch.wrapper.end());
  words.push_back(launch.program.empty() ? std::string(ZV_PLAYER_PATH) : launch.program);
  words.insert(words.end(), launch.args.begin(), launch.args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  std::vector<std::string> envWords(launch.env);
  std::vector<char*> envp;
  for (std::string& w : envWords) envp.push_back(w.data());
  for (char** e = environ; *e != nullptr; e++) envp.push_back(*e);
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, launch.closedOutput ? pipeFds[1] : outFd, 1);
  posix_spawn_file_actions_adddup2(&actions, errFd, 2);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (!launch.cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, launch.cwd.c_str());
  posix_spawnattr_t attr;
  InitDefaultSignalAttributes(&attr);
  pid_t pid;
  int rc = posix_spawn(&pid, words[0].c_str(), &actions, &attr, argv.data(), envp.data());
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  if (launch.closedOutput) {
    close(pipeFds[0]);  // nobody reads: a write to it meets a closed pipe
    close(pipeFds[1]);
  }
  EXPECT_EQ(rc, 0) << "cannot start " << words[0];
  if (rc == 0) {
    struct rusage usage = {};
    int status = WaitSignalling(pid, launch, outFd, &usage);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.peakKilobytes = usage.ru_maxrss;
  }
  if (peakFd >= 0) {
    // Its last line (a failed run's status comes before it).
    std::string peak = ReadAll(peakFd);
    while (!peak.empty() && peak.back() == '\n') peak.pop_back();
    run.peakKilobytes = std::atol(peak.c_str() + (peak.rfind('\n') == std::string::npos ? 0 : peak.rfind('\n') + 1));
    close(peakFd);
    unlink(peakName);
  }
  lseek(outFd, 0, SEEK_SET);
  lseek(errFd, 0, SEEK_SET);
  run.output = ReadAll(outFd);
  run.errors = ReadAll(errFd);
  close(outFd);
  close(errFd);
  unlink(outName);
  unlink(errName);
  return run;
}

PlayerRun RunPlayerProgram(const std::vector<std::string>& args, const std::string& cwd) {
  PlayerLaunch launch;
  launch.args = args;
  launch.cwd = cwd;
  return LaunchPlayer(launch);
}

PlayerRun RunPlayerProgramUntilSignal(const std::vector<std::string>& args, int signal,
                                      const std::vector<std::string>& env, const std::string& waitFor) {
  PlayerLaunch launch;
  launch.args = args;
  launch.env = env;
  launch.signal = signal;
  launch.waitFor = waitFor;
  return LaunchPlayer(launch);
}

std::vector<std::string> UnprivilegedWrapper() {
  if (geteuid() != 0) return {};
  return {"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--"};
}

PlayerRun RunAppletUnprivileged(const std::string& applet, const std::string& cwd) {
  PlayerLaunch launch;
  launch.args = {applet, "-DEBUGDEVICE", "1"};
  launch.env = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"};
  launch.cwd = cwd;
  launch.wrapper = UnprivilegedWrapper();
  return LaunchPlayer(launch);
}

void GiveToUnprivilegedUser(const std::string& path) {
  if (geteuid() != 0) return;
  struct passwd* user = getpwnam("nobody");
  ASSERT_NE(user, nullptr);
  std::error_code error;
  std::vector<std::string> paths{path};
  if (std::filesystem::is_directory(path)) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path, error))
      paths.push_back(entry.path().string());
  }
  for (const std::string& p : paths) ASSERT_EQ(lchown(p.c_str(), user->pw_uid, user->pw_gid), 0) << p;
}
