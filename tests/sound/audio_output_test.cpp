// The audio output on the virtual clock: sample passes and their events,
// channel and sound exhaustion, what reaches the capture (level, frequency,
// panning), and music through the streaming task.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "player/broker.h"
#include "platform/audio/sound_events.h"
#include "platform/system/clock.h"
#include "sound/audio_output.h"
#include "sound/music_file.h"
#include "sound/sample_file.h"
#include "tests/player/support/captured_sound.h"
#include "tests/sound/support/module_writer.h"
#include "tests/sound/support/sound_fixtures.h"

namespace {

// One event as FetchSoundEvent hands it out. All four fields are compared, so a whole run's events
// can be checked against a vector with EXPECT_EQ.
struct Event {
  int32_t type, id, time, starts;
  bool operator==(const Event& o) const {
    return type == o.type && id == o.id && time == o.time && starts == o.starts;
  }
};

// Lets gtest print events readably when an expected vector differs from the fetched one.
std::ostream& operator<<(std::ostream& os, const Event& e) {
  return os << "{" << e.type << ", id " << e.id << ", " << e.time << " ms, starts " << e.starts << "}";
}

// Each test writes its output to a WAVE capture in its own scratch directory. It runs on the
// virtual clock, so sound only advances when RunFor moves that clock.
class AudioOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    capture = dir.File("capture.wav");
    // The capture path is set before the backend starts, so it is already in the environment when
    // the backend comes up.
    setenv("ZV_AUDIO_CAPTURE", capture.c_str(), 1);
    SelectClock(ZV_CLOCK_VIRTUAL);
    ASSERT_EQ(StartAudioBackend(), 0);
    ASSERT_EQ(OpenAudio(64), 0);
    // All three event kinds are switched on here; EventsThatAreNotWantedAreNotSent switches two of
    // them off again.
    for (uint32_t tag : {ZVA_ON_SAMPLE_LOOP, ZVA_ON_SAMPLE_END, ZVA_ON_MUSIC_END}) SetSoundEventFlag(tag, 1);
  }
  void TearDown() override {
    // The backend is shut down before the buffers and music objects are freed. The clock goes back
    // to monotonic so that later tests in the process do not run on the virtual one.
    Close();
    for (zvSampleBuffer* b : buffers) FreeSampleBuffer(b);
    for (auto& m : musics) FreeMusicObject(m.first, m.second);
    unsetenv("ZV_AUDIO_CAPTURE");
    SelectClock(ZV_CLOCK_MONOTONIC);
  }
  // Captured calls this during a test and TearDown calls it again at the end.
  void Close() { ShutdownAudioBackend(); }

  // One cycle of a sine of the amplitude per `period` frames, `cycles` times.
  zvSampleBuffer* Sine(int32_t period, int32_t cycles, int32_t amplitude = 100) {
    // Sine(48, 10) gives 480 samples. At pitch 48000 that is one 10 ms pass, with values between
    // -100 and 100.
    std::vector<int8_t> data;
    for (int32_t i = 0; i < period * cycles; i++)
      data.push_back(int8_t(std::lround(amplitude * std::sin(2 * M_PI * i / period))));
    return Buffer(data);
  }
  zvSampleBuffer* Buffer(const std::vector<int8_t>& data) {
    // The buffer is recorded before it is loaded, so TearDown frees it even if a check here fails.
    // EXPECT rather than ASSERT lets the caller carry on.
    zvSampleBuffer* b = nullptr;
    int32_t format = -1;
    EXPECT_EQ(CreateSampleBuffer(data.data(), int32_t(data.size()), &b, &format), 0);
    buffers.push_back(b);
    EXPECT_EQ(LoadSampleSound(b), 0);
    return b;
  }
  int32_t Play(zvSampleBuffer* b, int32_t id, int32_t pitch, int32_t time, int32_t repeats, int32_t volume = 64,
               int32_t pan = 128) {
    // Only a play that was queued without error is started. A refusal code goes back to the caller
    // unstarted.
    int32_t code = QueueSampleChannel(b, id, pitch, volume, pan, time, repeats);
    if (code == 0) StartQueuedSamples();
    return code;
  }
  std::vector<Event> RunFor(int64_t ms) {
    // The clock counts microseconds. Every event that became due is then drained; e is reused and
    // copied into the vector each time.
    AdvanceVirtualClock(ms * 1000);
    std::vector<Event> events;
    Event e;
    while (FetchSoundEvent(&e.type, &e.id, &e.time, &e.starts)) events.push_back(e);
    return events;
  }
  // A stream of a 16-bit mono WAVE at 48 kHz holding frames of one value.
  void* Stream(int32_t frames, int16_t value) {
    std::vector<uint8_t> pcm;
    for (int32_t i = 0; i < frames; i++) AppendLE16(pcm, uint16_t(value));
    // The file name carries the number of music objects opened so far, so every stream gets its
    // own file.
    std::string path = dir.File("music" + std::to_string(musics.size()) + ".wav");
    WriteWholeFile(path, MakeWave(16, 1, 1, 48000, 16, pcm));
    int32_t kind = 0;
    void* object = nullptr;
    EXPECT_EQ(OpenMusicFile(path.c_str(), &kind, &object), 0);
    // Kind 1 is what a WAVE opens as here; AModuleRepeatsWithoutAnEndEvent sees kind 2 for a
    // module.
    EXPECT_EQ(kind, 1);
    musics.push_back({kind, object});
    return object;
  }
  CapturedSound Captured() {
    // The backend is closed first, so everything played has reached the capture before it is read.
    Close();
    CapturedSound c;
    EXPECT_TRUE(ReadCapturedSound(capture, &c));
    EXPECT_EQ(c.rate, 48000);
    return c;
  }
  // Frames of the side that are not silent.
  static size_t Sounding(const std::vector<int16_t>& side) {
    // The streams hold one constant nonzero value, so this count equals the frames actually
    // played.
    size_t n = 0;
    for (int16_t v : side) n += v != 0;
    return n;
  }

  ScratchDir dir;
  std::string capture;
  std::vector<zvSampleBuffer*> buffers;
  // Pairs of kind and object, as FreeMusicObject needs them in TearDown.
  std::vector<std::pair<int32_t, void*>> musics;
};

struct PassCase {
  const char* name;
  int32_t repeats, time;
  std::vector<Event> events;
};

// 480 frames at 48000 Hz: one pass is 10 ms.
TEST_F(AudioOutput, PassesSendLoopEventsAtEachStartAndOneEndEvent) {
  // Time -1 leaves the length to repeats. A time keeps passes coming past the repeats: 15 ms with
  // 1 repeat starts a second pass at 10 ms and ends at 15 ms.
  const PassCase cases[] = {
      {"three repeats", 3, -1, {{6, 9, 0, 1}, {6, 9, 10, 2}, {6, 9, 20, 3}, {5, 9, 30, 3}}},
      {"one pass", 1, -1, {{6, 9, 0, 1}, {5, 9, 10, 1}}},
      {"a pass and a half", 1, 15, {{6, 9, 0, 1}, {6, 9, 10, 2}, {5, 9, 15, 2}}},
      {"whole passes add no empty pass", 1, 20, {{6, 9, 0, 1}, {6, 9, 10, 2}, {5, 9, 20, 2}}},
      {"less than a pass", 1, 5, {{6, 9, 0, 1}, {5, 9, 5, 1}}},
  };
  zvSampleBuffer* b = Sine(48, 10);
  for (const PassCase& c : cases) {
    // The same buffer and id serve every case. Each case runs 100 ms, long enough for its play to
    // end before the next is queued.
    ASSERT_EQ(Play(b, 9, 48000, c.time, c.repeats), 0) << c.name;
    EXPECT_EQ(RunFor(100), c.events) << c.name;
    EXPECT_FALSE(IsSampleBufferPlaying(b)) << c.name;
  }
}

TEST_F(AudioOutput, TheFinalPassIsCutToTheTimeAndTheSoundEndsThere) {
  zvSampleBuffer* b = Sine(48, 10);
  // 25 ms at 48 kHz is 1200 frames, so the last sounding frame falls there, in the middle of the
  // third pass.
  ASSERT_EQ(Play(b, 1, 48000, 25, 1), 0);
  RunFor(100);
  CapturedSound c = Captured();
  size_t first, end;
  SoundSpan(c.left, &first, &end);
  EXPECT_EQ(first, 1u);  // sin(0) is 0
  EXPECT_NEAR(double(end), 1200.0, 2.0);
}

TEST_F(AudioOutput, EndlessRepeatsOnlyLoopUntilStopped) {
  zvSampleBuffer* b = Sine(48, 10);
  // Repeats 0 loops forever. Over 95 ms, passes start at 0, 10, … 90 ms, which gives ten loop
  // events and no end event.
  ASSERT_EQ(Play(b, 4, 48000, -1, 0), 0);
  std::vector<Event> events = RunFor(95);
  ASSERT_EQ(events.size(), 10u);
  for (size_t i = 0; i < events.size(); i++) EXPECT_EQ(events[i], (Event{6, 4, int32_t(10 * i), int32_t(i + 1)}));
  EXPECT_TRUE(IsSampleBufferPlaying(b));
  StopSampleChannels(b);
  EXPECT_FALSE(IsSampleBufferPlaying(b));
  EXPECT_TRUE(RunFor(50).empty());
}

TEST_F(AudioOutput, EventsThatAreNotWantedAreNotSent) {
  zvSampleBuffer* b = Sine(48, 10);
  SetSoundEventFlag(ZVA_ON_SAMPLE_LOOP, 0);
  ASSERT_EQ(Play(b, 2, 48000, -1, 2), 0);
  // With loop events off, two passes leave only the end event at 20 ms. With end events off as
  // well, nothing comes.
  EXPECT_EQ(RunFor(50), (std::vector<Event>{{5, 2, 20, 2}}));
  SetSoundEventFlag(ZVA_ON_SAMPLE_END, 0);
  ASSERT_EQ(Play(b, 2, 48000, -1, 2), 0);
  EXPECT_TRUE(RunFor(50).empty());
}

TEST_F(AudioOutput, ANinthSoundFindsNoChannel) {
  zvSampleBuffer* b = Sine(48, 10);
  // Eight plays fill every channel. A ninth sample and a music start are both refused with 1288
  // until StopSampleChannels(nullptr) frees them.
  for (int i = 0; i < 8; i++) ASSERT_EQ(Play(b, i, 48000, -1, 0), 0);
  EXPECT_EQ(Play(b, 8, 48000, -1, 0), 1288);
  EXPECT_EQ(StartMusicChannel(1, Stream(100, 1000), 1, 1, 64), 1288);
  StopSampleChannels(nullptr);
  EXPECT_EQ(Play(b, 8, 48000, -1, 1), 0);
}

TEST_F(AudioOutput, QueuedSamplesThatAreCancelledFreeTheirChannels) {
  zvSampleBuffer* b = Sine(48, 10);
  // Samples that were queued but never started still hold channels until they are cancelled.
  for (int i = 0; i < 8; i++) ASSERT_EQ(QueueSampleChannel(b, i, 48000, 64, 128, -1, 1), 0);
  CancelQueuedSamples();
  EXPECT_FALSE(IsSampleBufferPlaying(b));
  EXPECT_EQ(Play(b, 1, 48000, -1, 1), 0);
}

TEST_F(AudioOutput, SoundNumbersRunOutAfter1021Samples) {
  std::vector<int8_t> one = {1, 2, 3};
  // 1021 loads succeed and the next is refused with 1195. Unloading any one of them lets it load.
  for (int i = 0; i < 1021; i++) ASSERT_NE(Buffer(one), nullptr);
  zvSampleBuffer* extra = nullptr;
  int32_t format = 0;
  ASSERT_EQ(CreateSampleBuffer(one.data(), 3, &extra, &format), 0);
  buffers.push_back(extra);
  EXPECT_EQ(LoadSampleSound(extra), 1195);
  UnloadSampleSound(buffers[500]);
  EXPECT_EQ(LoadSampleSound(extra), 0);
  EXPECT_GE(extra->sound, 3);
}

TEST_F(AudioOutput, RefusedPlays) {
  zvSampleBuffer* b = Sine(48, 10);
  struct Refusal {
    int32_t pitch, time, repeats;
  } refusals[] = {{0, -1, 1}, {-44100, -1, 1}, {48000, 0, 1}, {48000, -5, 1}, {48000, -1, -1}};
  for (const Refusal& r : refusals) {
    EXPECT_EQ(QueueSampleChannel(b, 1, r.pitch, 64, 128, r.time, r.repeats), 1055)
        << r.pitch << " " << r.time << " " << r.repeats;
  }
  EXPECT_FALSE(IsSampleBufferPlaying(b));
}

struct MixCase {
  int32_t pitch, volume, pan;
  double frequency;
  int32_t left, right;  // peak levels
};

TEST_F(AudioOutput, PitchVolumeAndPanningReachTheOutput) {
  // One sine cycle per 100 frames, amplitude 100 of 127: 25600 of 32767.
  const MixCase cases[] = {
      {44000, 64, 128, 440.0, 25600, 25600},
      {22000, 32, 128, 220.0, 12800, 12800},
      {44000, 64, 0, 440.0, 25600, 0},
      {44000, 64, 255, 440.0, 0, 25600},
      {88000, 16, 64, 880.0, 6400, 3225},
  };
  zvSampleBuffer* b = Sine(100, 1);
  for (const MixCase& c : cases) {
    ASSERT_EQ(Play(b, 1, c.pitch, 200, 1, c.volume, c.pan), 0);
    RunFor(300);
  }
  CapturedSound s = Captured();
  // Each case gets 300 ms, 14400 frames. It sounds for 200 ms and must be silent from 201 ms on;
  // it is measured from 10 to 190 ms to keep clear of the edges.
  const size_t slot = 300 * 48;
  ASSERT_GE(s.left.size(), slot * 5);
  for (size_t i = 0; i < 5; i++) {
    const MixCase& c = cases[i];
    size_t from = i * slot + 480, to = i * slot + 190 * 48;  // inside the 200 ms
    EXPECT_NEAR(PeakLevel(s.left, from, to), c.left, c.left / 50 + 1) << i;
    EXPECT_NEAR(PeakLevel(s.right, from, to), c.right, c.right / 50 + 1) << i;
    const std::vector<int16_t>& side = c.left > 0 ? s.left : s.right;
    EXPECT_NEAR(ZeroCrossingFrequency(side, from, to, 48000), c.frequency, 0.5) << i;
    EXPECT_EQ(PeakLevel(s.left, i * slot + 201 * 48, (i + 1) * slot), 0) << i;
  }
}

TEST_F(AudioOutput, ChangesApplyToThePlayingChannelAtOnce) {
  zvSampleBuffer* b = Sine(100, 1);
  ASSERT_EQ(Play(b, 1, 44000, -1, 0), 0);
  RunFor(100);
  // From here the left side plays 220 Hz at full level. After the next change only the right side
  // sounds, at 12800; master volume 16 then brings it down to 3200.
  SetSampleChannelParams(b, 22000, 0, 0);
  RunFor(100);
  SetSampleChannelParams(b, -1, 32, 255);
  RunFor(100);
  SetMasterVolumeOutput(16);
  RunFor(100);
  CapturedSound s = Captured();
  // Each phase is 100 ms, 4800 frames; the 10-frame margins skip the moments of change.
  const size_t t = 4800;
  EXPECT_NEAR(ZeroCrossingFrequency(s.left, 10, t - 10, 48000), 440.0, 0.5);
  EXPECT_NEAR(ZeroCrossingFrequency(s.left, t + 10, 2 * t - 10, 48000), 220.0, 0.5);
  EXPECT_NEAR(PeakLevel(s.left, t + 10, 2 * t - 10), 25600, 600);
  EXPECT_EQ(PeakLevel(s.left, 2 * t + 10, 3 * t - 10), 0);
  EXPECT_NEAR(PeakLevel(s.right, 2 * t + 10, 3 * t - 10), 12800, 300);
  EXPECT_NEAR(PeakLevel(s.right, 3 * t + 10, 4 * t - 10), 3200, 100);
}

TEST_F(AudioOutput, AStreamPlayedTwiceEndsAfterItsTailWithOneEvent) {
  // Two plays of 4000 frames make 8000 frames, about 167 ms. At 160 ms it is still playing and has
  // sent no event.
  void* stream = Stream(4000, 8000);  // 83.3 ms
  ASSERT_EQ(StartMusicChannel(1, stream, 7, 2, 64), 0);
  EXPECT_TRUE(RunFor(160).empty());
  EXPECT_TRUE(IsMusicPlaying(stream));
  EXPECT_EQ(RunFor(300), (std::vector<Event>{{7, 7, 0, 2}}));
  EXPECT_FALSE(IsMusicPlaying(stream));
  CapturedSound s = Captured();
  EXPECT_EQ(Sounding(s.left), 8000u);
  EXPECT_EQ(PeakLevel(s.left, 0, s.left.size()), 8000);
}

TEST_F(AudioOutput, PausedStreamsGoOnWhereTheyStoppedAndStoppedOnesStartAgain) {
  void* stream = Stream(4800, 8000);  // 100 ms
  ASSERT_EQ(StartMusicChannel(1, stream, 1, 1, 64), 0);
  RunFor(50);
  PauseMusicOutput(1, stream);
  EXPECT_FALSE(IsMusicPlaying(stream));
  RunFor(50);
  // Starting after the pause plays only the 50 ms that were left. The later start, after a stop,
  // plays from the beginning.
  ASSERT_EQ(StartMusicChannel(1, stream, 1, -1, 64), 0);
  std::vector<Event> events = RunFor(300);
  EXPECT_EQ(events.size(), 1u);
  ASSERT_EQ(StartMusicChannel(1, stream, 1, 1, 64), 0);
  RunFor(30);
  StopMusicOutput(1, stream);
  ASSERT_EQ(StartMusicChannel(1, stream, 1, 1, 64), 0);
  RunFor(300);
  CapturedSound s = Captured();
  // 100 ms in two parts, then 30 ms and a whole play from the start.
  EXPECT_EQ(Sounding(s.left), 4800u + 1440u + 4800u);
}

// While a stream plays, the streaming task reads it; its position, asked
// for meanwhile, comes from the task: from 0 on it never goes back, keeps
// ahead of what was heard by at most the two buffer halves, and after a
// stop is the start again.
TEST_F(AudioOutput, APlayingStreamsPositionFollowsWhatWasRead) {
  void* stream = Stream(48000, 8000);  // 1 s
  // Before the stream starts its position is 0.
  EXPECT_EQ(QueryMusic(ZV_MUSIC_POSITION, 1, stream, nullptr), 0);
  ASSERT_EQ(StartMusicChannel(1, stream, 1, 1, 64), 0);
  int64_t last = 0;
  for (int64_t heard = 10; heard <= 500; heard += 10) {
    RunFor(10);
    int64_t at = QueryMusic(ZV_MUSIC_POSITION, 1, stream, nullptr);
    EXPECT_GE(at, last) << heard;
    EXPECT_GE(at, heard) << heard;
    // Two buffer halves converted to ms, plus 1 for rounding down.
    EXPECT_LE(at, heard + 2 * ZV_STREAM_HALF_FRAMES * 1000 / 48000 + 1) << heard;
    last = at;
  }
  StopMusicOutput(1, stream);
  EXPECT_EQ(QueryMusic(ZV_MUSIC_POSITION, 1, stream, nullptr), 0);
}

TEST_F(AudioOutput, SeekingAPlayingStreamShortensWhatIsLeft) {
  void* stream = Stream(9600, 8000);  // 200 ms
  ASSERT_EQ(StartMusicChannel(1, stream, 3, 1, 64), 0);
  RunFor(20);
  // After 20 ms (960 frames), seeking to 150 ms leaves 50 ms (2400 frames). Seeking to 200 ms, the
  // end, or to -1 is refused with 1232. The wide margin allows for frames the task read before the
  // seek.
  EXPECT_EQ(SeekMusicOutput(1, stream, 150), 0);
  EXPECT_TRUE(IsMusicPlaying(stream));
  EXPECT_EQ(SeekMusicOutput(1, stream, 200), 1232);
  EXPECT_EQ(SeekMusicOutput(1, stream, -1), 1232);
  RunFor(300);
  CapturedSound s = Captured();
  EXPECT_NEAR(double(Sounding(s.left)), 960.0 + 2400.0, 1764.0);
}

TEST_F(AudioOutput, AModuleRepeatsWithoutAnEndEvent) {
  TestModule module;
  module.samples[0].bytes = 64;
  module.samples[0].repeatLength = 64;
  module.Cell(0, 0, 0) = {428, 1, 0, 0};
  std::vector<uint8_t> bytes = WriteModule(module);
  std::string path = dir.File("song.mod");
  WriteWholeFile(path, bytes);
  int32_t kind = 0;
  void* player = nullptr;
  ASSERT_EQ(OpenMusicFile(path.c_str(), &kind, &player), 0);
  musics.push_back({kind, player});
  ASSERT_EQ(kind, 2);
  ASSERT_EQ(StartMusicChannel(2, player, 5, 1, 64), 0);
  // The looping sample keeps the module going, so 3 s bring no end event. The capture then holds
  // exactly 3 s at 48 kHz, 144000 frames.
  EXPECT_TRUE(RunFor(3000).empty());
  EXPECT_TRUE(IsMusicPlaying(player));
  EXPECT_GE(ModuleOutputPosition(player, 1, 0), 0);
  StopMusicOutput(2, player);
  // Once stopped, the module reports no position.
  EXPECT_EQ(ModuleOutputPosition(player, 1, 0), -1);
  CapturedSound s = Captured();
  EXPECT_GT(std::max(PeakLevel(s.left, 0, s.left.size()), PeakLevel(s.right, 0, s.right.size())), 10000);
  EXPECT_EQ(s.left.size(), 144000u);
}

}  // namespace

namespace {

TEST_F(AudioOutput, AStreamWithoutFramesEndsInsteadOfSpinning) {
  void* stream = Stream(0, 0);
  if (stream == nullptr) GTEST_SKIP() << "an empty WAVE does not open as music";
  // With zero frames and repeats 0, the stream sends one end event at once and stops playing.
  ASSERT_EQ(StartMusicChannel(1, stream, 2, 0, 64), 0);
  EXPECT_EQ(RunFor(200), (std::vector<Event>{{7, 2, 0, 1}}));
  EXPECT_FALSE(IsMusicPlaying(stream));
}

}  // namespace
