// The mixer's device semantics: sounds repeat until something else is
// queued, the hook sees every start (also of silence), unloading a sound
// takes it from every channel, and output is mixed exactly.
#include <gtest/gtest.h>

#include <vector>

#include "platform/audio/audio_mixer.h"

namespace {

// Keeps each start the hook reports, with the mixer's frameNow at that moment. When queueAfter is
// 0 or more, the hook queues that sound behind the current one on the first start only.
struct HookLog {
  std::vector<std::pair<int32_t, int64_t>> starts;  // channel, output frame
  zvMixer* mixer;
  int32_t queueAfter = -1;  // on the first start, queue this sound after the current one
};

void Hook(void* user, int32_t channel) {
  HookLog* log = static_cast<HookLog*>(user);
  log->starts.push_back({channel, log->mixer->frameNow});
  // The starts.size() == 1 check limits queueing to the first start, so later starts are only
  // logged.
  if (log->queueAfter >= 0 && log->starts.size() == 1) SetMixerSound(log->mixer, channel, log->queueAfter, 0, 0, 0);
}

class Mixer : public ::testing::Test {
 protected:
  void SetUp() override {
    log.mixer = &mixer;
    InitMixer(&mixer, Hook, &log);
    // Output scales with masterVolume. At 8 × unity, an 8-bit sample of -20 comes out as -20 ×
    // 256; at 4 × unity, each side gets half of that.
    mixer.masterVolume = 8 * ZV_MIXER_UNITY;  // one channel at full scale
  }
  std::vector<int16_t> Render(int32_t frames) {
    // Each frame holds two interleaved int16 values, left then right, which is why the tests read
    // out[2 * i] and out[2 * i + 1].
    std::vector<int16_t> out(size_t(frames) * 2);
    RenderMixer(&mixer, out.data(), frames);
    return out;
  }
  void Start(int32_t channel, int32_t sound, int32_t frequency = ZV_MIXER_RATE, int32_t pan = 0x8000) {
    // Pan 0x8000 is the centre and 0x10000 is right only, as the stereo test shows. The mixer lock
    // is held around the call, as it is wherever a test changes channels.
    zvMixerStart s = {channel, frequency, ZV_MIXER_UNITY, pan, sound, 0, 0};
    std::lock_guard<std::mutex> hold(mixer.lock);
    PlayMixerChannels(&mixer, &s, 1);
  }
  zvMixer mixer;
  HookLog log;
};

TEST_F(Mixer, ASoundRepeatsAndTheHookSeesEachStart) {
  std::vector<int16_t> pcm = {1000, 2000, 3000, 4000};
  LoadMixerSound(&mixer, 3, ZV_MIX_M16, pcm.data(), 4);
  Start(0, 3);
  std::vector<int16_t> out = Render(10);
  for (int i = 0; i < 10; i++) {
    EXPECT_EQ(out[2 * i], pcm[i % 4]) << i;
    EXPECT_EQ(out[2 * i + 1], pcm[i % 4]) << i;
  }
  // Ten frames of a 4-frame sound give three starts: frame 0, then one at each wrap, at frames 4
  // and 8.
  ASSERT_EQ(log.starts.size(), 3u);
  EXPECT_EQ(log.starts[1].second, 4);
  EXPECT_EQ(log.starts[2].second, 8);
}

TEST_F(Mixer, SilenceQueuedAfterASoundStopsItAndTheHookSeesTheSilenceStart) {
  std::vector<int16_t> pcm = {500, 500, 500};
  LoadMixerSound(&mixer, 3, ZV_MIX_M16, pcm.data(), 3);
  log.queueAfter = ZV_MIXER_NOSOUND;
  Start(2, 3);
  std::vector<int16_t> out = Render(8);
  // out[4] is frame 2, the last frame of the sound. out[6] is frame 3, where the silence queued by
  // the hook has begun.
  EXPECT_EQ(out[4], 500);
  EXPECT_EQ(out[6], 0);
  ASSERT_EQ(log.starts.size(), 2u);
  EXPECT_EQ(log.starts[1], (std::pair<int32_t, int64_t>{2, 3}));
  // Silence does not repeat, so no further starts are reported.
  Render(100);
  EXPECT_EQ(log.starts.size(), 2u);
}

TEST_F(Mixer, UnloadingASoundTakesItFromTheChannels) {
  std::vector<int8_t> pcm(100, 10);
  LoadMixerSound(&mixer, 5, ZV_MIX_M8, pcm.data(), 100);
  Start(0, 5);
  Start(1, 5);
  UnloadMixerSound(&mixer, 5);
  std::vector<int16_t> out = Render(50);
  for (int16_t v : out) ASSERT_EQ(v, 0);
}

TEST_F(Mixer, StereoSoundsPanningAndTheMasterVolume) {
  std::vector<int8_t> pcm = {10, -20};  // one stereo frame: left 10, right -20
  LoadMixerSound(&mixer, 4, ZV_MIX_S8, pcm.data(), 1);
  Start(0, 4, ZV_MIXER_RATE, 0x10000);  // right only
  std::vector<int16_t> out = Render(2);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], -20 * 256);
  {
    std::lock_guard<std::mutex> hold(mixer.lock);
    SetMixerVolume(&mixer, 0, ZV_MIXER_UNITY, 0x8000);
    mixer.masterVolume = 4 * ZV_MIXER_UNITY;
  }
  out = Render(1);
  // At centre pan and 4 × unity, the left side gets 10 × 256 / 2 = 1280.
  EXPECT_EQ(out[0], 10 * 128);
  EXPECT_EQ(out[1], -20 * 128);
}

TEST_F(Mixer, SumsClipInsteadOfWrapping) {
  std::vector<int16_t> pcm = {30000};
  LoadMixerSound(&mixer, 3, ZV_MIX_M16, pcm.data(), 1);
  Start(0, 3);
  Start(1, 3);
  std::vector<int16_t> out = Render(4);
  // The two channels sum to 60000, which is held at 32767 rather than wrapping to a negative
  // value.
  for (int16_t v : out) EXPECT_EQ(v, 32767);
}

TEST_F(Mixer, TinySoundsAtHighRatesDoNotStallTheMix) {
  std::vector<int8_t> pcm = {50};
  LoadMixerSound(&mixer, 3, ZV_MIX_M8, pcm.data(), 1);
  // At this rate the 1-frame sound ends many times within each output frame. The test asks only
  // that rendering returns and that more than 10 starts are seen.
  Start(0, 3, 2000000000);
  Render(1000);
  EXPECT_GT(log.starts.size(), 10u);
}

TEST_F(Mixer, AHalfRatePlayInterpolatesBetweenFrames) {
  std::vector<int16_t> pcm = {0, 1000, 2000, 3000};
  LoadMixerSound(&mixer, 3, ZV_MIX_M16, pcm.data(), 4);
  Start(0, 3, ZV_MIXER_RATE / 2);
  std::vector<int16_t> out = Render(6);
  // At half rate each source frame spans two output frames, so every odd output lies halfway
  // between neighbours, e.g. 500 between 0 and 1000. A tolerance of 1 allows for rounding.
  const int16_t expected[] = {0, 500, 1000, 1500, 2000, 2500};
  for (int i = 0; i < 6; i++) EXPECT_NEAR(out[2 * i], expected[i], 1) << i;
}

}  // namespace
