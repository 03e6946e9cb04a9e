// PulseAudio for the tests. The server refuses to run as root outside its
// system mode, so a root test runs it as nobody; its socket takes any local
// client without a cookie.
#include "tests/player/support/pulse_server.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <vector>

#include "tests/player/support/player_run.h"
#include "tests/player/support/x_display.h"

PulseServer::PulseServer() {
  const std::string socket = dir_.File("native");
  std::ofstream(dir_.File("default.pa")) << "load-module module-null-sink sink_name=zvsink rate=48000 channels=2\n"
                                            "set-default-sink zvsink\n"
                                            "load-module module-native-protocol-unix auth-anonymous=1 socket="
                                         << socket << "\n";
  mkdir(dir_.File("run").c_str(), 0700);
  chmod(dir_.path().c_str(), 0755);
  std::vector<std::string> words;
  if (geteuid() == 0) {
    GiveToUnprivilegedUser(dir_.path());
    words = {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"};
  }
  for (const char* w : {"pulseaudio", "--daemonize=no", "--exit-idle-time=-1", "-n", "--use-pid-file=no",
                        "--disable-shm=yes", "--log-target=stderr", "--log-level=error", "-F"})
    words.push_back(w);
  words.push_back(dir_.File("default.pa"));
  server_ = SpawnWithOutput(words, {"HOME=" + dir_.path(), "XDG_RUNTIME_DIR=" + dir_.File("run")});
  if (server_ < 0) return;
  // Up once a client is answered through its socket; a server that ended
  // before refused to run here.
  const std::string ask = ClientEnvironment() + " pactl info >/dev/null 2>&1";
  WaitUntil(
      [&] {
        int status = 0;
        if (waitpid(server_, &status, WNOHANG) == server_) {
          server_ = -1;
          ended_ = true;
          return true;
        }
        ready_ = access(socket.c_str(), F_OK) == 0 && std::system(ask.c_str()) == 0;
        return ready_;
      },
      120);
}

PulseServer::~PulseServer() {
  StopRecording();
  if (server_ > 0) {
    kill(server_, SIGTERM);
    WaitForEnd(server_);
  }
}

std::string PulseServer::ClientEnvironment() const { return "PULSE_SERVER=unix:" + dir_.File("native"); }

bool PulseServer::StartRecording(const std::string& path) {
  StopRecording();
  recorder_ = SpawnWithOutput({"parec", "-d", "zvsink.monitor", "--format=s16le", "--rate=48000", "--channels=2",
                               "--raw", "--latency-msec=20"},
                              {ClientEnvironment()}, path);
  if (recorder_ < 0) return false;
  // The monitor delivers silence from the start: bytes arrive once it runs.
  return WaitUntil(
      [&] {
        struct stat st;
        return stat(path.c_str(), &st) == 0 && st.st_size > 0;
      },
      120);
}

void PulseServer::StopRecording() {
  if (recorder_ <= 0) return;
  kill(recorder_, SIGTERM);
  WaitForEnd(recorder_);
  recorder_ = -1;
}
