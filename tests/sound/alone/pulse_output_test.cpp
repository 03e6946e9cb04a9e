// The real player's audio output through a real sound server: PulseAudio
// with a null sink, recorded from its monitor while the player plays two
// modules through SDL2's PulseAudio back end, one with a tone on channel 0
// only, then one with a tone on channel 1 only.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "tests/sound/support/module_writer.h"
#include "tests/sound/support/spectrum.h"
#include "tests/player/support/player_run.h"
#include "tests/player/support/pulse_server.h"

namespace {

// A module with a looping square tone on one channel from its first row.
std::vector<uint8_t> ToneOnChannel(int32_t channel) {
  TestModule m;
  m.samples[0].bytes = 64;
  m.samples[0].repeatStart = 0;
  m.samples[0].repeatLength = 64;
  m.Cell(0, 0, channel) = {428, 1, 0, 0};
  return WriteModule(m);
}

struct Stretch {
  size_t first, end;  // frames
};

// Stretches of 10 ms windows whose louder side is above -40 dB, apart by at
// least 150 ms of quieter ones (shorter gaps are the server running short
// of data from a busy player).
std::vector<Stretch> LoudStretches(const std::vector<int16_t>& frames) {
  const size_t window = 480, gap = 7200;
  std::vector<Stretch> out;
  for (size_t w = 0; (w + 1) * window <= frames.size() / 2; w++) {
    const size_t at = w * window;
    if (std::max(LevelDb(frames, at, window, 0), LevelDb(frames, at, window, 1)) <= -40) continue;
    if (out.empty() || at - out.back().end >= gap) out.push_back({at, at});
    out.back().end = at + window;
  }
  return out;
}

TEST(PulseOutput, ModulesSoundThroughTheServerWithChannelZeroLeftAndOneRight) {
  PulseServer pulse;
  if (!pulse.ready() && pulse.refused()) GTEST_SKIP() << "pulseaudio cannot be started here";
  ASSERT_TRUE(pulse.ready()) << "step: pulseaudio answering a client";
  TempDir dir;
  WriteFileBytes(dir.File("left.mod"), ToneOnChannel(0));
  WriteFileBytes(dir.File("right.mod"), ToneOnChannel(1));
  const std::string script =
      "SetMasterVolume(64)\n"
      "OpenMusic(1, \"left.mod\")\n"
      "OpenMusic(2, \"right.mod\")\n"
      "PlayMusic(1)\n"
      "Wait(600, #MILLISECONDS)\n"
      "StopMusic(1)\n"
      "Wait(400, #MILLISECONDS)\n"
      "PlayMusic(2)\n"
      "Wait(600, #MILLISECONDS)\n"
      "StopMusic(2)\n"
      "Wait(400, #MILLISECONDS)\n";
  WriteFileBytes(dir.File("play.zva"), SimpleApplet(script, "play.zvs"));
  const std::string recording = dir.File("sink.raw");
  ASSERT_TRUE(pulse.StartRecording(recording)) << "step: the recording of the sink's monitor";
  PlayerLaunch launch;
  launch.args = {dir.File("play.zva"), "-DEBUGDEVICE", "1"};
  launch.cwd = dir.path();
  // libpulse keeps one small block of SDL's connection after the audio
  // subsystem has quit: not the player's to free.
  std::ofstream(dir.File("lsan.supp")) << "leak:libpulse.so\n";
  launch.env = {"SDL_AUDIODRIVER=pulseaudio", pulse.ClientEnvironment(), "LSAN_OPTIONS=suppressions=" + dir.File("lsan.supp")};
  PlayerRun run = LaunchPlayer(launch);
  pulse.StopRecording();
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.output, "");

  const std::string bytes = ReadFileText(recording);
  std::vector<int16_t> frames(bytes.size() / 4 * 2);
  std::memcpy(frames.data(), bytes.data(), frames.size() * 2);
  const std::vector<Stretch> parts = LoudStretches(frames);
  std::string found;
  for (const Stretch& p : parts) found += " " + std::to_string(p.first) + ".." + std::to_string(p.end);
  ASSERT_EQ(parts.size(), 2u) << "the server did not receive the two tones:" << found;
  for (int side = 0; side < 2; side++) {
    SCOPED_TRACE(side == 0 ? "channel 0" : "channel 1");
    const Stretch& p = parts[size_t(side)];
    const size_t length = p.end - p.first;
    // About the 600 ms the script played (the server's buffering moves the edges).
    EXPECT_NEAR(double(length), 0.6 * 48000, 0.15 * 48000);
    // The tone's level on its side, none on the other: the stretch is
    // measured whole, dropped-out windows included.
    const double sounding = LevelDb(frames, p.first, length, side), other = LevelDb(frames, p.first, length, 1 - side);
    EXPECT_GT(sounding, -20.0);
    EXPECT_LT(other, sounding - 40.0);
  }
}

}  // namespace
