// A real sound server for the tests that prove the audio output: PulseAudio
// with one null sink, in a folder of its own, started and stopped by the
// test; what reaches the sink is recorded from its monitor.
#pragma once

#include <sys/types.h>

#include <string>

#include "tests/player/support/temp_dir.h"

class PulseServer {
 public:
  // Starts the server; ready() tells whether it answers (it is given two
  // minutes), refused() whether it ended instead (it cannot run here).
  PulseServer();
  ~PulseServer();
  PulseServer(const PulseServer&) = delete;
  PulseServer& operator=(const PulseServer&) = delete;
  bool ready() const { return ready_; }
  bool refused() const { return ended_ || server_ < 0; }
  // The environment entry that sends a client to this server.
  std::string ClientEnvironment() const;
  // Records the sink as raw 48 kHz 16-bit stereo into path until
  // StopRecording; true once the recording runs (it is given two minutes).
  bool StartRecording(const std::string& path);
  void StopRecording();

 private:
  TempDir dir_;
  pid_t server_ = -1, recorder_ = -1;
  bool ready_ = false, ended_ = false;
};
