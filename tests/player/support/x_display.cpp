#include "tests/player/support/x_display.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

extern char** environ;

static bool Answers(const char* display) {
  return std::system((std::string("xdpyinfo -display ") + display + " >/dev/null 2>&1").c_str()) == 0;
}

XvfbServer::XvfbServer(const char* display, const std::vector<std::string>& extra) : display_(display) {
  std::vector<std::string> words{"Xvfb", display, "-screen", "0", "800x600x24", "-nolisten", "tcp"};
  words.insert(words.end(), extra.begin(), extra.end());
  pid_ = SpawnWithOutput(words, {});
  for (int i = 0; i < 200 && pid_ > 0 && !ready_; i++) {
    ready_ = Answers(display_);
    if (!ready_) usleep(50000);
  }
}

XvfbServer::~XvfbServer() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

pid_t SpawnWithOutput(const std::vector<std::string>& words, const std::vector<std::string>& env,
                      const std::string& outPath) {
  std::vector<std::string> w(words), e(env);
  std::vector<char*> argv, envp;
  for (std::string& s : w) argv.push_back(s.data());
  argv.push_back(nullptr);
  for (std::string& s : e) envp.push_back(s.data());
  for (char** p = environ; *p != nullptr; p++) envp.push_back(*p);
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

std::string RunOnDisplay(const char* display, const std::string& command) {
  std::string line = std::string("DISPLAY=") + display + " " + command + " 2>/dev/null";
  FILE* p = popen(line.c_str(), "r");
  if (p == nullptr) return "";
  std::string out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
  pclose(p);
  return out;
}

int WaitForEnd(pid_t pid) {
  int status = -1;
  for (int i = 0; i < 600; i++) {
    if (waitpid(pid, &status, WNOHANG) == pid) return status;
    usleep(50000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -1;
}

void AddPlayerOnDisplay(std::vector<std::string>* env, const char* display) {
  env->insert(env->end(), {"SDL_VIDEODRIVER=x11", "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent",
                           std::string("DISPLAY=") + display});
}

int EndWithBreak(pid_t* pid) {
  int status = -1;
  if (*pid > 0) {
    kill(*pid, SIGINT);
    waitpid(*pid, &status, 0);
    *pid = -1;
  }
  return status;
}
