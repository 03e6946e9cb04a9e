// The sound library in the real player, on the virtual clock, with the
// mixed output captured: what scripts play is checked in the capture.
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/player/support/captured_sound.h"
#include "tests/player/support/player_run.h"

namespace {

// A 100-frame sine cycle of amplitude 100 as sample 1 at pitch 44000 (440 Hz).
const char kSine[] =
    "local t = {}\n"
    "for i = 0, 99 do t[i] = Int(100 * Sin(2 * 3.14159265358979 * i / 100)) end\n"
    "CreateSample(1, t, 44000)\n";

// A half-open range of capture frames, [first, end), with first the first sound frame and end one
// past the last.
struct Segment {
  size_t first, end;
};

// Stretches of sound separated by at least 10 ms of silence on both sides.
std::vector<Segment> Segments(const CapturedSound& s) {
  // At 48000 frames a second, 480 frames is 10 ms. Sound at frames 0 to 99, silence at 100 to 579
  // (480 frames) and sound again at 580 gives two segments, {0,100} and {580,...}. With only 479
  // silent frames the second stretch would extend the first. Silence before the first sound is
  // ignored, because out.empty() starts a segment anyway.
  std::vector<Segment> out;
  size_t quiet = 0;
  for (size_t i = 0; i < s.left.size(); i++) {
    bool silent = s.left[i] == 0 && s.right[i] == 0;
    if (!silent) {
      if (out.empty() || quiet >= 480) out.push_back({i, i + 1});
      // Each sound frame moves end, so trailing silence never belongs to a segment.
      out.back().end = i + 1;
      quiet = 0;
    } else {
      quiet++;
    }
  }
  return out;
}

// Each test gets a fresh TempDir. Run writes app.zva into it and has the player capture its mix to
// out.wav there, so Capture is only meaningful after a Run.
class SoundProgram : public ::testing::Test {
 protected:
  PlayerRun Run(const std::string& source, std::vector<std::string> extra = {}) {
    WriteFileBytes(dir.File("app.zva"), SimpleApplet(source, "app.zvs"));
    std::vector<std::string> args = {dir.File("app.zva"), "-DEBUGDEVICE", "1"};
    args.insert(args.end(), extra.begin(), extra.end());
    // The virtual clock makes waits and sound lengths exact in frames, which is what the frame
    // counts and tolerances below rely on.
    return RunPlayerProgramUntilSignal(args, 0, {"ZV_VIRTUAL_CLOCK=1", "ZV_AUDIO_CAPTURE=" + dir.File("out.wav")});
  }
  CapturedSound Capture() {
    CapturedSound s;
    // Only an EXPECT: a capture that cannot be read yields an empty CapturedSound, and the
    // callers' later checks then fail.
    EXPECT_TRUE(ReadCapturedSound(dir.File("out.wav"), &s));
    return s;
  }
  TempDir dir;
};

// Expected segments are worked from the script. The first plays 500 ms (24000 frames) of the
// 100-frame cycle at pitch 44000, which is 440 Hz, on the left only. The second plays 20 passes at
// pitch 22000: 2000/22000 s times 48000 is 4363.6, so about 4364 frames at 220 Hz. The third plays
// 200 ms (9600 frames) at 88000, which is 880 Hz.
TEST_F(SoundProgram, PitchVolumePanningAndMasterVolumeShapeTheOutput) {
  PlayerRun run = Run(std::string(kSine) +
                      "SetPanning(1, 0)\n"
                      "PlaySample(1, {time = 500})\n"
                      "WaitSampleEnd(1)\n"
                      "Wait(100, #MILLISECONDS)\n"
                      "SetMasterVolume(64)\n"
                      "SetVolume(1, \"50%\")\n"
                      "SetPitch(1, 22000)\n"
                      "SetPanning(1, 128)\n"
                      "PlaySample(1, 20)\n"
                      "WaitSampleEnd(1)\n"
                      "Wait(100, #MILLISECONDS)\n"
                      "SetPanning(1, 300)\n"
                      "PlaySample(1, {time = 200, pitch = 88000, volume = 64})\n"
                      "WaitSampleEnd(1)\n"
                      "DebugPrint(IsSamplePlaying(1), IsSound())\n");
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.output, "0 1\n");
  CapturedSound s = Capture();
  std::vector<Segment> parts = Segments(s);
  // Each 100 ms wait between plays leaves 4800 silent frames, well over the 480 that split
  // segments, so exactly three come out.
  ASSERT_EQ(parts.size(), 3u);
  struct Expected {
    size_t frames;
    double frequency;
    int32_t left, right;
  } expected[] = {
      {24000, 440.0, 12000, 0},  // master volume 30 of 64
      {4364, 220.0, 12800, 12800},
      {9600, 880.0, 0, 25600},
  };
  for (size_t i = 0; i < 3; i++) {
    const Segment& p = parts[i];
    const Expected& e = expected[i];
    EXPECT_NEAR(double(p.end - p.first), double(e.frames), 3.0) << i;
    // Level tolerance is 2% plus one; an expected 0 thus allows at most a level of 1 on the silent
    // side.
    EXPECT_NEAR(PeakLevel(s.left, p.first, p.end), e.left, e.left / 50 + 1) << i;
    EXPECT_NEAR(PeakLevel(s.right, p.first, p.end), e.right, e.right / 50 + 1) << i;
    // Frequency is measured on the side that carries the sound; the third play has nothing on the
    // left, so its right side is used.
    const std::vector<int16_t>& side = e.left > 0 ? s.left : s.right;
    EXPECT_NEAR(ZeroCrossingFrequency(side, p.first, p.end, 48000), e.frequency, 0.5) << i;
  }
}

// The 30 ms wait is 1440 frames at 48000, so both samples must start on frame 1440. A single
// PlaySample call starts both.
TEST_F(SoundProgram, SamplesStartedTogetherBeginOnTheSameFrame) {
  PlayerRun run = Run(std::string(kSine) +
                      "local u = {}\n"
                      "for i = 0, 49 do u[i] = 50 end\n"
                      "CreateSample(2, u, 48000)\n"
                      "SetPanning(1, 0)\n"
                      "SetPanning(2, 255)\n"
                      "Wait(30, #MILLISECONDS)\n"
                      "PlaySample(1, 1, 2)\n"
                      "WaitSampleEnd(1)\n");
  EXPECT_EQ(run.status, 0) << run.errors;
  CapturedSound s = Capture();
  size_t leftFirst, leftEnd, rightFirst, rightEnd;
  SoundSpan(s.left, &leftFirst, &leftEnd);
  SoundSpan(s.right, &rightFirst, &rightEnd);
  EXPECT_EQ(rightFirst, 1440u);
  EXPECT_EQ(leftFirst, 1441u);  // the sine starts at 0
  // Sample 2 has 50 values played at 48000, the output rate, so one pass lasts exactly 50 frames.
  EXPECT_EQ(rightEnd - rightFirst, 50u);
}

struct Refusal {
  const char* name;
  const char* script;  // after kSine
  const char* message;
};

// Each refusal must show its message in the output and stop the script before its "not reached"
// line.
TEST_F(SoundProgram, RefusalsAreReportedWithTheirMessages) {
  const Refusal cases[] = {
      {"a ninth sound", "for i = 1, 9 do PlaySample(1, 0) end\n", "Could not allocate audio channel for this sound!"},
      {"sound numbers run out", "for i = 2, 1030 do CreateSample(i, {1, 2}, 8000) end\n",
       "Error loading sample to sound card!"},
      {"five samples", "PlaySample(1, 1, 1, 1, 1, 1, 1, 1, 1)\n", "Wrong usage/parameters"},
      {"no such sample", "PlaySample(1, 1, 5)\n", "Could not find sample 5!"},
      {"pitch 0", "SetPitch(1, 0)\n", "Wrong usage/parameters"},
      {"a time of 0", "PlaySample(1, {time = 0})\n", "Wrong usage/parameters"},
      {"stop without music", "StopMusic()\n", "Wrong usage/parameters"},
      {"no such music", "PlayMusic(3)\n", "Could not find music 3!"},
      {"an empty table", "CreateSample(2, {}, 8000)\n", "Wrong usage/parameters"},
  };
  for (const Refusal& c : cases) {
    // Every case rewrites app.zva in the same folder and runs the player afresh, so no refusal
    // carries over into the next case.
    PlayerRun run = Run(std::string(kSine) + c.script + "DebugPrint(\"not reached\")\n");
    EXPECT_NE(run.output.find(c.message), std::string::npos) << c.name << ": " << run.output;
    EXPECT_EQ(run.output.find("not reached"), std::string::npos) << c.name;
  }
}

// With -NOSOUND, calls that are refused with sound (a missing sample 7, pitch 0, a missing music
// file) must pass quietly and report no sound.
TEST_F(SoundProgram, WithoutSoundEveryCommandDoesNothingQuietly) {
  PlayerRun run = Run(std::string(kSine) +
                      "PlaySample(1, 1, 7)\n"
                      "SetPitch(1, 0)\n"
                      "OpenMusic(1, \"missing.wav\")\n"
                      "PlayMusic(1)\n"
                      "StopMusic(1)\n"
                      "WaitSampleEnd(1)\n"
                      "DebugPrint(IsSound(), IsSamplePlaying(1))\n",
                      {"-NOSOUND"});
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.output, "0 0\n");
}

TEST_F(SoundProgram, WaitingForSoundEventsMovesTheVirtualClockToThem) {
  // No timer and no input: only the sound itself can end these waits.
  WriteFileBytes(dir.File("flat.wav"), FlatWave(4800, 10000));  // 100 ms
  // Three passes of the 100-frame sample at 44000 last 3*100*48000/44000, about 327 frames. The 50
  // ms wait puts 2400 silent frames before the music, which plays the 4800-frame file twice.
  PlayerRun run = Run(std::string(kSine) +
                      "function ended(m) DebugPrint(m.action, m.id, m.starts) done = 1 end\n"
                      "function over(m) DebugPrint(m.action, m.id) done = 1 end\n"
                      "InstallEventHandler({onsampleend = ended, onmusicend = over})\n"
                      "done = 0\n"
                      "PlaySample(1, 3)\n"
                      "while done == 0 do WaitEvent() end\n"
                      "Wait(50, #MILLISECONDS)\n"
                      "done = 0\n"
                      "OpenMusic(1, \"" + dir.File("flat.wav") + "\")\n"
                      "PlayMusic(1, 2)\n"
                      "while done == 0 do WaitEvent() end\n"
                      "DebugPrint(\"end\")\n");
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.output, "OnSampleEnd 1 3\nOnMusicEnd 1\nend\n");
  std::vector<Segment> parts = Segments(Capture());
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_NEAR(double(parts[0].end - parts[0].first), 3 * 100 * 48000.0 / 44000, 3.0);  // three passes
  EXPECT_NEAR(double(parts[1].end - parts[1].first), 9600.0, 2.0);                     // two plays
}

TEST_F(SoundProgram, MusicPlaysItsTimesPausesResumesAndStops) {
  WriteFileBytes(dir.File("flat.wav"), FlatWave(4800, 10000));  // 100 ms
  // Worked timeline: two plays last 9600 frames, and the 400 ms wait leaves silence after them.
  // The next play runs 40 ms (1920 frames) before the pause; the 100 ms pause splits it, and
  // resuming plays the remaining 60 ms (2880 frames). At music volume 32 the last play peaks at
  // 5000 and is stopped after 50 ms (2400 frames).
  PlayerRun run = Run(
      "local ok, name = IsMusic(\"" + dir.File("flat.wav") + "\")\n"
      "local no, none = IsMusic(\"" + dir.File("app.zva") + "\")\n"
      "DebugPrint(ok, name, no, none)\n"
      "SetMasterVolume(64)\n"
      "OpenMusic(1, \"" + dir.File("flat.wav") + "\")\n"
      "PlayMusic(1, 2)\n"
      "Wait(400, #MILLISECONDS)\n"
      "PlayMusic(1)\n"
      "Wait(40, #MILLISECONDS)\n"
      "PauseMusic()\n"
      "Wait(100, #MILLISECONDS)\n"
      "ResumeMusic()\n"
      "Wait(200, #MILLISECONDS)\n"
      "SetMusicVolume(1, 32)\n"
      "PlayMusic(1, 0)\n"
      "Wait(50, #MILLISECONDS)\n"
      "StopMusic(1)\n"
      "DebugPrint(GetPatternPosition())\n"
      "ResumeMusic(1)\n");
  // IsMusic gives 1 and "RIFF WAVE" for the WAV and 0 and "Unknown" for the applet.
  // GetPatternPosition gives -1 for music that is no module. ResumeMusic after StopMusic raises
  // error 19, which ends the script.
  EXPECT_EQ(run.output,
            "1 RIFF WAVE 0 Unknown\n-1\n@_zverror19:app.zvs*This music is not in pause state!\n");
  CapturedSound s = Capture();
  std::vector<Segment> parts = Segments(s);
  ASSERT_EQ(parts.size(), 4u);
  EXPECT_NEAR(double(parts[0].end - parts[0].first), 9600.0, 2.0);  // two plays
  EXPECT_NEAR(double(parts[1].end - parts[1].first), 1920.0, 2.0);  // paused after 40 ms
  EXPECT_NEAR(double(parts[2].end - parts[2].first), 2880.0, 2.0);  // the rest
  EXPECT_NEAR(double(parts[3].end - parts[3].first), 2400.0, 2.0);  // stopped after 50 ms
  EXPECT_EQ(PeakLevel(s.left, parts[0].first, parts[2].end), 10000);
  EXPECT_EQ(PeakLevel(s.left, parts[3].first, parts[3].end), 5000);
}

TEST_F(SoundProgram, ModulePositionWaitsReturnWhenNoModulePlays) {
  WriteFileBytes(dir.File("flat.wav"), FlatWave(480000, 100));  // 10 s
  // A WAV is no module, so each position wait returns at once and both positions read -1. Against
  // the 10 s file, seeking to 9990 is accepted and the wait after it still returns; seeking to
  // 10000 is refused as out of range.
  PlayerRun run = Run("WaitPatternPosition(10)\n"
                      "WaitSongPosition(3)\n"
                      "OpenMusic(2, \"" + dir.File("flat.wav") + "\")\n"
                      "PlayMusic(2)\n"
                      "WaitPatternPosition(10)\n"
                      "WaitSongPosition(3)\n"
                      "DebugPrint(GetPatternPosition(), GetSongPosition())\n"
                      "SeekMusic(2, 9990)\n"
                      "Wait(100, #MILLISECONDS)\n"
                      "WaitPatternPosition(10)\n"
                      "DebugPrint(\"after\")\n"
                      "SeekMusic(2, 10000)\n");
  EXPECT_EQ(run.output, "-1 -1\nafter\n@_zverror12:app.zvs*Specified seek position is out of range!\n");
}

// ZV_AUDIO_CAPTURE names its file as every setting does: a relative path is
// taken from the folder the player was started in, not from the applet's.
// A capture that cannot be made is said in one line on standard error as
// the player starts, sound or not, and the applet runs on; a run without
// sound records an empty capture.
TEST_F(SoundProgram, TheCaptureIsTakenFromTheStartFolderAndAFailureIsSaid) {
  ASSERT_EQ(mkdir(dir.File("applet").c_str(), 0700), 0);
  ASSERT_EQ(mkdir(dir.File("start").c_str(), 0700), 0);
  const std::string played = std::string(kSine) + "PlaySample(1)\nWaitSampleEnd(1)\nDebugPrint(\"ran\")\n";
  const std::string silent = "DebugPrint(\"ran\")\n";
  struct Case {
    std::string setting;
    // References to played and silent, which live until the end of the test, so the table holds no
    // copies of the scripts.
    const std::string& script;
    std::string written;  // the capture that must exist afterwards ("" none)
    bool said;            // the failure line on standard error
    bool sound;           // the capture holds sound
  } cases[] = {
      {"out.wav", played, "start/out.wav", false, true},
      {"../start/up.wav", played, "start/up.wav", false, true},
      {dir.File("absolute.wav"), played, "absolute.wav", false, true},
      {"quiet.wav", silent, "start/quiet.wav", false, false},
      {"missing/out.wav", played, "", true, false},
      {"missing/out.wav", silent, "", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    WriteFileBytes(dir.File("applet/app.zva"), SimpleApplet(c.script, "app.zvs"));
    PlayerLaunch launch;
    launch.args = {dir.File("applet/app.zva"), "-DEBUGDEVICE", "1"};
    // SDL's dummy drivers need no display or sound device; the cases still expect sound in the
    // capture.
    launch.env = {"ZV_VIRTUAL_CLOCK=1", "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy",
                  "ZV_AUDIO_CAPTURE=" + c.setting};
    // The player starts in "start" while the applet lies in "applet". A relative setting such as
    // "../start/up.wav" is therefore resolved from "start" and ends up as start/up.wav.
    launch.cwd = dir.File("start");
    PlayerRun run = LaunchPlayer(launch);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "ran\n");
    // The failure line names the setting exactly as it was given, not the path resolved from it.
    EXPECT_EQ(run.errors, c.said ? "ZorvanePlayer: cannot write the audio capture " + c.setting +
                                       " (ZV_AUDIO_CAPTURE): No such file or directory\n"
                                 : "");
    // Nothing lands beside the applet.
    std::vector<std::string> beside;
    if (DIR* d = opendir(dir.File("applet").c_str())) {
      while (dirent* e = readdir(d))
        if (e->d_name[0] != '.') beside.push_back(e->d_name);
      closedir(d);
    }
    EXPECT_EQ(beside, std::vector<std::string>{"app.zva"});
    if (c.written.empty()) continue;
    CapturedSound sound;
    ASSERT_TRUE(ReadCapturedSound(dir.File(c.written), &sound));
    // A run that plays nothing must still write a capture, one with no frames.
    EXPECT_EQ(sound.left.empty(), !c.sound);
    std::remove(dir.File(c.written).c_str());
  }
}

}  // namespace
