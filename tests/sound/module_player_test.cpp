// The replayer: per-tick channel state of one-effect modules, the song's
// order of rows, loading limits and the mixer's output.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "sound/module_player.h"
#include "support/module_loader.h"
#include "support/module_writer.h"
#include "support/spectrum.h"
#include "support/xmp_render.h"

namespace {

typedef std::function<int32_t(const zvModulePlayer*, const zvModuleChannel*)> Field;

const Field Period = [](const zvModulePlayer*, const zvModuleChannel* c) { return c->period; };
const Field BasePeriod = [](const zvModulePlayer*, const zvModuleChannel* c) { return c->basePeriod; };
const Field Volume = [](const zvModulePlayer*, const zvModuleChannel* c) { return c->volume; };
const Field FinalVolume = [](const zvModulePlayer*, const zvModuleChannel* c) { return c->finalVolume; };
const Field Counter = [](const zvModulePlayer*, const zvModuleChannel* c) { return c->counter; };
const Field Pending = [](const zvModulePlayer*, const zvModuleChannel* c) { return c->pendingSample; };
const Field BytePosition = [](const zvModulePlayer*, const zvModuleChannel* c) {
  return c->position < 0 ? -1 : int32_t(c->position >> ZV_MODULE_FIXED);
};
const Field TickCounter = [](const zvModulePlayer* p, const zvModuleChannel*) { return p->tickCounter; };
// The period whose step the channel plays (arpeggio changes only the step).
const Field StepPeriod = [](const zvModulePlayer* p, const zvModuleChannel* c) {
  for (int32_t period = 100; period < 1000; period++)
    if (ModuleStep(period, p->innerRate) == c->step) return period;
  return -1;
};

// Sample 1: 1000 bytes, volume 40. Sample 2: finetune 1, volume 64.
TestModule BaseModule() {
  TestModule m;
  m.samples[0].bytes = 1000;
  m.samples[0].volume = 40;
  m.samples[1].bytes = 1000;
  m.samples[1].finetune = 1;
  m.samples[1].volume = 64;
  return m;
}

struct TickCase {
  const char* name;
  std::vector<TestCell> rows;  // channel 0, from row 0; the last row is observed
  Field field;
  std::vector<int32_t> expected;  // after each tick of the last row
};

TEST(ModulePlayer, EffectsChangeTheChannelTickByTick) {
  const TestCell note = {428, 1, 0, 0};
  const std::vector<TickCase> cases = {
      {"1xx slides up from the second tick", {note, {0, 0, 0x1, 10}}, Period, {428, 418, 408, 398, 388, 378}},
      {"2xx slides down", {note, {0, 0, 0x2, 0x20}}, Period, {428, 460, 492, 524, 556, 588}},
      {"1xx stops at 113", {{120, 1, 0, 0}, {0, 0, 0x1, 5}}, Period, {120, 115, 113, 113, 113, 113}},
      {"2xx stops at 856", {{808, 1, 0, 0}, {0, 0, 0x2, 30}}, Period, {808, 838, 856, 856, 856, 856}},
      {"3xx moves toward the note", {note, {404, 0, 0x3, 8}}, Period, {428, 420, 412, 404, 404, 404}},
      {"3xx from below", {{381, 1, 0, 0}, {404, 0, 0x3, 10}}, Period, {381, 391, 401, 404, 404, 404}},
      {"3xx keeps its speed", {note, {404, 0, 0x3, 2}, {0, 0, 0x3, 0}}, Period, {418, 416, 414, 412, 410, 408}},
      {"E3y rounds portamento to table periods", {{428, 1, 0xE, 0x31}, {404, 0, 0x3, 3}}, Period,
       {428, 404, 404, 404, 404, 404}},
      {"E3y leaves the base period exact", {{428, 1, 0xE, 0x31}, {404, 0, 0x3, 3}}, BasePeriod,
       {428, 425, 422, 419, 416, 413}},
      {"EFy leaves portamento unrounded", {{428, 1, 0xE, 0xF1}, {404, 0, 0x3, 3}}, Period,
       {428, 425, 422, 419, 416, 413}},
      {"EFy after E3y keeps the rounding", {{428, 1, 0xE, 0x31}, {0, 0, 0xE, 0xF1}, {404, 0, 0x3, 3}}, Period,
       {428, 404, 404, 404, 404, 404}},
      {"4xy vibrato", {note, {0, 0, 0x4, 0x48}}, Period, {428, 428, 434, 439, 442, 443}},
      {"E41 ramp vibrato", {{428, 1, 0xE, 0x41}, {0, 0, 0x4, 0x48}}, Period, {428, 428, 430, 432, 434, 436}},
      {"E42 square vibrato", {{428, 1, 0xE, 0x42}, {0, 0, 0x4, 0x48}}, Period, {428, 443, 443, 443, 443, 443}},
      {"6xy goes on with the vibrato", {note, {0, 0, 0x4, 0x48}, {0, 0, 0x6, 0x01}}, Period,
       {443, 442, 439, 434, 428, 421}},
      {"6xy slides the volume", {note, {0, 0, 0x4, 0x48}, {0, 0, 0x6, 0x01}}, Volume, {39, 38, 37, 36, 35, 34}},
      {"a row after vibrato returns to the base period", {note, {0, 0, 0x4, 0x48}, {0, 0, 0, 0}}, Period,
       {428, 428, 428, 428, 428, 428}},
      {"5xy goes on with the portamento", {note, {404, 0, 0x3, 4}, {0, 0, 0x5, 0x20}}, Period,
       {408, 404, 404, 404, 404, 404}},
      {"5xy slides the volume", {note, {404, 0, 0x3, 4}, {0, 0, 0x5, 0x20}}, Volume, {42, 44, 46, 48, 50, 52}},
      {"0xy arpeggio", {note, {0, 0, 0x0, 0x47}}, StepPeriod, {285, 339, 428, 285, 339, 428}},
      {"a row after arpeggio plays the note again", {note, {0, 0, 0x0, 0x47}, {0, 0, 0, 0}}, StepPeriod,
       {428, 428, 428, 428, 428, 428}},
      {"7xy tremolo", {note, {0, 0, 0x7, 0x48}}, FinalVolume, {40, 46, 51, 54, 55, 54}},
      {"7xy leaves the volume", {note, {0, 0, 0x7, 0x48}}, Volume, {40, 40, 40, 40, 40, 40}},
      {"Axy slides on every tick", {note, {0, 0, 0xA, 0x20}}, Volume, {42, 44, 46, 48, 50, 52}},
      {"A0y slides down", {note, {0, 0, 0xA, 0x05}}, Volume, {35, 30, 25, 20, 15, 10}},
      {"Axy stops at 63", {note, {0, 0, 0xA, 0xF0}}, Volume, {55, 63, 63, 63, 63, 63}},
      {"A0y stops at 0", {note, {0, 0, 0xA, 0x0F}}, Volume, {25, 10, 0, 0, 0, 0}},
      {"Cxx caps at 63", {note, {0, 0, 0xC, 0x50}}, Volume, {63, 63, 63, 63, 63, 63}},
      {"EAy once", {note, {0, 0, 0xE, 0xA5}}, Volume, {45, 45, 45, 45, 45, 45}},
      {"EBy once", {note, {0, 0, 0xE, 0xB7}}, Volume, {33, 33, 33, 33, 33, 33}},
      {"ECy cuts on tick y", {note, {0, 0, 0xE, 0xC2}}, Volume, {40, 40, 0, 0, 0, 0}},
      {"E1y once", {note, {0, 0, 0xE, 0x13}}, Period, {425, 425, 425, 425, 425, 425}},
      {"E2y once", {note, {0, 0, 0xE, 0x23}}, Period, {431, 431, 431, 431, 431, 431}},
      {"E5y with a note", {{428, 1, 0xE, 0x51}}, Period, {425, 425, 425, 425, 425, 425}},
      {"E9y counts down and reloads", {note, {0, 0, 0xE, 0x92}}, Counter, {2, 1, 2, 1, 2, 1}},
      {"EDy holds the sample back", {{428, 1, 0xE, 0xD3}}, BytePosition, {-1, -1, -1, 0, 0, 0}},
      {"EDy sets the period at once", {{428, 1, 0xE, 0xD3}}, Period, {428, 428, 428, 428, 428, 428}},
      {"9xx starts at xx * 256", {{428, 1, 0x9, 2}}, BytePosition, {512, 512, 512, 512, 512, 512}},
      {"900 uses the remembered offset", {{428, 1, 0x9, 3}, {428, 1, 0x9, 0}}, BytePosition,
       {768, 768, 768, 768, 768, 768}},
      {"a sample's volume 64 plays as 63", {{428, 2, 0, 0}}, Volume, {63, 63, 63, 63, 63, 63}},
      {"finetune 1 takes its own period row", {{428, 2, 0, 0}}, Period, {425, 425, 425, 425, 425, 425}},
      {"a sample number above 31 is ignored", {{428, 1, 0xC, 0x10}, {0, 40, 0, 0}}, Volume, {16, 16, 16, 16, 16, 16}},
      {"a note without sample number keeps the volume", {{428, 1, 0xC, 0x10}, {404, 0, 0, 0}}, Volume,
       {16, 16, 16, 16, 16, 16}},
      {"a sample number without a note waits for the loop end", {note, {0, 2, 0, 0}}, Pending, {2, 2, 2, 2, 2, 2}},
      {"a sample number without a note sets the volume", {note, {0, 2, 0, 0}}, Volume, {63, 63, 63, 63, 63, 63}},
      {"Fxx sets the speed", {{428, 1, 0xF, 3}}, TickCounter, {2, 1, 0}},
  };
  for (const TickCase& c : cases) {
    SCOPED_TRACE(c.name);
    TestModule m = BaseModule();
    for (size_t r = 0; r < c.rows.size(); r++) m.Cell(0, int32_t(r), 0) = c.rows[r];
    LoadedModule lm(m);
    ASSERT_NE(lm.player, nullptr);
    const int32_t lastRow = int32_t(c.rows.size()) - 1;
    // Up to the last row's first tick.
    do {
      RunModuleTick(lm.player);
    } while (!(lm.player->row == lastRow && lm.player->firstTick));
    std::vector<int32_t> seen;
    for (size_t t = 0; t < c.expected.size(); t++) {
      if (t > 0) RunModuleTick(lm.player);
      seen.push_back(c.field(lm.player, &lm.player->channels[0]));
    }
    EXPECT_EQ(seen, c.expected);
  }
}

struct OrderCase {
  const char* name;
  std::function<void(TestModule&)> build;
  std::vector<std::pair<int32_t, int32_t>> expected;  // (position, row) of each row read
  int32_t songEnds;                                    // after those rows
};

TEST(ModulePlayer, SongOrderFollowsJumpsBreaksAndLoops) {
  const std::vector<OrderCase> cases = {
      {"Bxx jumps to row 0 of its position",
       [](TestModule& m) { m.Cell(0, 2, 0) = {0, 0, 0xB, 2}; },
       {{0, 0}, {0, 1}, {0, 2}, {2, 0}, {2, 1}},
       0},
      {"Dxy breaks to row 10x + y of the next position",
       [](TestModule& m) { m.Cell(0, 1, 0) = {0, 0, 0xD, 0x12}; },
       {{0, 0}, {0, 1}, {1, 12}, {1, 13}},
       0},
      {"a break row above 63 gives row 0", [](TestModule& m) { m.Cell(0, 0, 2) = {0, 0, 0xD, 0x70}; },
       {{0, 0}, {1, 0}, {1, 1}}, 0},
      {"Bxx and Dxy together", [](TestModule& m) {
         m.Cell(0, 1, 0) = {0, 0, 0xB, 2};
         m.Cell(0, 1, 1) = {0, 0, 0xD, 0x05};
       },
       {{0, 0}, {0, 1}, {2, 5}}, 0},
      {"Bxx beyond the song starts it again", [](TestModule& m) { m.Cell(0, 0, 0) = {0, 0, 0xB, 0x7F}; },
       {{0, 0}, {0, 0}, {0, 0}}, 2},
      {"after the last position the song starts at 0, not at the restart byte",
       [](TestModule& m) {
         m.restart = 1;
         m.Cell(0, 0, 0) = {0, 0, 0xD, 0};
       },
       {{0, 0}, {1, 0}, {1, 1}}, 0},
      {"a break after the last position wraps to position 0", [](TestModule& m) {
         m.Cell(0, 0, 0) = {0, 0, 0xB, 2};
         m.Cell(2, 1, 0) = {0, 0, 0xD, 0};
       },
       {{0, 0}, {2, 0}, {2, 1}, {0, 0}}, 1},
      {"E6y repeats from the E60 row", [](TestModule& m) {
         m.Cell(0, 1, 3) = {0, 0, 0xE, 0x60};
         m.Cell(0, 3, 3) = {0, 0, 0xE, 0x62};
       },
       {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 1}, {0, 2}, {0, 3}, {0, 1}, {0, 2}, {0, 3}, {0, 4}}, 0},
      {"F00 does not stop the song", [](TestModule& m) { m.Cell(0, 0, 0) = {0, 0, 0xF, 0}; },
       {{0, 0}, {0, 1}, {0, 2}}, 1},
  };
  for (const OrderCase& c : cases) {
    SCOPED_TRACE(c.name);
    TestModule m = BaseModule();
    m.songLength = 3;
    m.orders[1] = uint8_t(m.AddPattern());
    m.orders[2] = uint8_t(m.AddPattern());
    c.build(m);
    LoadedModule lm(m);
    ASSERT_NE(lm.player, nullptr);
    std::vector<std::pair<int32_t, int32_t>> seen;
    while (seen.size() < c.expected.size()) {
      RunModuleTick(lm.player);
      if (lm.player->firstTick) seen.push_back({lm.player->songPosition, lm.player->row});
    }
    EXPECT_EQ(seen, c.expected);
    EXPECT_EQ(lm.player->songEnds, c.songEnds);
  }
}

TEST(ModulePlayer, PatternDelayRepeatsTheRowsTicks) {
  TestModule m = BaseModule();
  m.Cell(0, 0, 1) = {0, 0, 0xE, 0xE2};
  LoadedModule lm(m);
  int32_t ticksOnRow0 = 0;
  do {
    RunModuleTick(lm.player);
    ticksOnRow0 += lm.player->row == 0;
  } while (lm.player->row == 0);
  EXPECT_EQ(ticksOnRow0, 3 * 6);
}

TEST(ModulePlayer, SongPositionJumpsAreChecked) {
  TestModule m = BaseModule();
  m.songLength = 3;
  m.orders[1] = uint8_t(m.AddPattern());
  m.orders[2] = uint8_t(m.AddPattern());
  LoadedModule lm(m);
  for (int i = 0; i < 20; i++) RunModuleTick(lm.player);
  const int32_t row = lm.player->row;
  EXPECT_EQ(ModulePosition(lm.player, 0, 3), -1);
  EXPECT_EQ(ModulePosition(lm.player, 0, -1), -1);
  EXPECT_EQ(ModulePosition(lm.player, 1, 0), row);
  EXPECT_EQ(ModulePosition(lm.player, 2, 0), 0);
  EXPECT_EQ(ModulePosition(lm.player, 0, 2), 0);
  RunModuleTick(lm.player);
  EXPECT_EQ(lm.player->firstTick, 1);
  EXPECT_EQ(ModulePosition(lm.player, 2, 0), 2);
  EXPECT_EQ(ModulePosition(lm.player, 1, 0), 0);
}

TEST(ModulePlayer, LoadingCountsPatternsAndCutsSamplesToTheFile) {
  TestModule m = BaseModule();
  for (int i = 0; i < 5; i++) m.AddPattern();
  m.orders[100] = 5;  // beyond the song length, still counted
  std::vector<uint8_t> image = WriteModule(m);
  EXPECT_EQ(InitModulePlayer(nullptr, image.data(), int64_t(image.size()), 48000),
            InitModulePlayer(nullptr, image.data(), 1084 + 6 * 1024, 48000));
  EXPECT_EQ(InitModulePlayer(nullptr, image.data(), 1084 + 6 * 1024 - 1, 48000), 0);
  EXPECT_EQ(InitModulePlayer(nullptr, image.data(), 1000, 48000), 0);

  // Sample 1 (1000 bytes) is cut by 300; sample 2 begins beyond the end.
  LoadedModule lm(std::vector<uint8_t>(image.begin(), image.begin() + 1084 + 6 * 1024 + 700), 48000);
  ASSERT_NE(lm.player, nullptr);
  EXPECT_EQ(lm.player->patternCount, 6);
  EXPECT_EQ(lm.player->samples[1].length >> ZV_MODULE_FIXED, 700);
  EXPECT_EQ(lm.player->samples[2].length, 0);
  EXPECT_EQ(lm.player->samples[2].data, nullptr);
}

TEST(ModulePlayer, LoopsStayInsideTheirSample) {
  struct Case {
    int32_t bytes, repeatStart, repeatLength;
    int64_t start, end;  // bytes after loading
  } cases[] = {
      {100, 20, 40, 20, 60},
      {100, 80, 100, 80, 100},   // loop end cut to the sample
      {100, 200, 50, 100, 100},  // loop start beyond the sample: no loop
      {0, 10, 10, 0, 0},
  };
  for (const Case& c : cases) {
    TestModule m = BaseModule();
    m.samples[2].bytes = c.bytes;
    m.samples[2].repeatStart = c.repeatStart;
    m.samples[2].repeatLength = c.repeatLength;
    LoadedModule lm(m);
    const zvModuleSample& s = lm.player->samples[3];
    EXPECT_EQ(s.repeatStart >> ZV_MODULE_FIXED, c.start);
    EXPECT_EQ(s.loopEnd >> ZV_MODULE_FIXED, c.end);
    EXPECT_EQ(s.repeatLength >> ZV_MODULE_FIXED, c.end - c.start);
  }
}

// A sample of one constant byte value.
TestSample ConstantSample(int32_t bytes, int8_t value, int32_t repeatStart = 0, int32_t repeatLength = 2) {
  TestSample s;
  s.bytes = bytes;
  s.volume = 64;
  s.repeatStart = repeatStart;
  s.repeatLength = repeatLength;
  s.data.assign(size_t(bytes), value);
  return s;
}

TEST(ModulePlayer, ChannelsMixWithFixedPanningAsLibxmpPlacesThem) {
  // A channel's value is byte * volume; the right side takes it times the
  // panning, the left times 255 - panning, both >> 7. Channels 0 and 3
  // have panning 0 (left), channels 1 and 2 panning 255 (right), as the
  // modules were composed for and as libxmp plays them.
  const int32_t level = (64 * 63 * 255) >> 7;
  for (int32_t channel = 0; channel < 4; channel++) {
    SCOPED_TRACE(channel);
    TestModule m;
    m.samples[0] = ConstantSample(20000, 64, 0, 20000);
    m.Cell(0, 0, channel) = {428, 1, 0, 0};
    LoadedModule lm(m);
    std::vector<int16_t> out = lm.Render(2000);
    // The first tick comes after one tick of inner samples (960 frames).
    EXPECT_EQ(out[2 * 959], 0);
    const bool left = channel == 0 || channel == 3;
    EXPECT_EQ(out[2 * 1500], left ? level : 0);
    EXPECT_EQ(out[2 * 1500 + 1], left ? 0 : level);

    std::vector<int16_t> theirs = RenderWithXmp(lm.image, 48000, 1);
    ASSERT_EQ(theirs.size(), size_t(2 * 48000));
    const double theirLeft = LevelDb(theirs, 0, 48000, 0), theirRight = LevelDb(theirs, 0, 48000, 1);
    EXPECT_EQ(theirLeft > theirRight + 40, left) << theirLeft << " " << theirRight;
    EXPECT_EQ(theirRight > theirLeft + 40, !left) << theirLeft << " " << theirRight;
  }
}

// Zero crossings upward per second of the left side.
double Frequency(const std::vector<int16_t>& out, int32_t rate) {
  int32_t crossings = 0;
  for (size_t i = 2; i < out.size(); i += 2) crossings += out[i - 2] < 0 && out[i] >= 0;
  return crossings / (double(out.size() / 2) / rate);
}

TEST(ModulePlayer, NotesPlayAtTheirPeriodsPitch) {
  // One cycle of a square in a 32-byte loop: the tone is the clock /
  // (period * 32), the clock being 1172874197 * 50 / 2^14 Hz.
  const double clock = 1172874197.0 * 50 / 16384;
  for (int32_t period : {856, 428, 214, 113}) {
    SCOPED_TRACE(period);
    TestModule m;
    TestSample s;
    s.bytes = 32;
    s.volume = 64;
    s.repeatStart = 0;
    s.repeatLength = 32;
    for (int i = 0; i < 32; i++) s.data.push_back(i < 16 ? 100 : -100);
    m.samples[0] = s;
    m.Cell(0, 0, 0) = {period, 1, 0, 0};
    LoadedModule lm(m);
    lm.Render(960);
    EXPECT_NEAR(Frequency(lm.Render(48000), 48000), clock / (period * 32.0), 2.0);
  }
}

// A slow tone portamento over an octave after EFy on the same channel
// follows libxmp's pitch, half a second after the other: the invert loop's
// speed does not switch glissando on. The sample is long and has no loop,
// so that the invert loop has nothing to change in either player.
TEST(ModulePlayer, PortamentoAfterInvertLoopSlidesAsLibxmpSlidesIt) {
  const double ourClock = 1172874197.0 * 50 / 16384, palClock = 3546895.0;
  TestModule m;
  m.samples[0].bytes = 120000;  // a square of 16-byte cycles
  m.AddPattern();
  m.songLength = 2;
  m.orders[1] = 1;
  m.Cell(0, 0, 0) = {856, 1, 0xE, 0xF1};
  m.Cell(0, 1, 0) = {428, 0, 0x3, 1};
  for (int32_t row = 2; row < 128; row++) m.Cell(row / 64, row % 64, 0) = {0, 0, 0x3, 0};
  LoadedModule lm(m);
  ASSERT_NE(lm.player, nullptr);
  const int32_t rate = 48000, seconds = 12;
  const std::vector<int16_t> theirs = RenderWithXmp(lm.image, rate, seconds);
  ASSERT_EQ(theirs.size(), size_t(2 * rate * seconds));
  const std::vector<int16_t> ours = lm.Render(rate * seconds);
  // From 1 s (the slide has begun) to 11 s (it has ended at 10.3 s).
  const size_t half = size_t(rate);  // half a second of stereo frames
  double sum = 0, worst = 0;
  int32_t windows = 0;
  for (size_t at = 2 * half; at + half <= 22 * half; at += half, windows++) {
    const std::vector<int16_t> a(ours.begin() + long(at), ours.begin() + long(at + half));
    const std::vector<int16_t> b(theirs.begin() + long(at), theirs.begin() + long(at + half));
    // Our period clock is 0.9% faster than libxmp's PAL clock.
    const double off = std::abs(Frequency(a, rate) * palClock / ourClock / Frequency(b, rate) - 1);
    sum += off, worst = std::max(worst, off);
  }
  // One zero crossing more or less in a window is 0.7% at the lowest note;
  // glissando would hold each note up to a semitone (6%) above the slide.
  EXPECT_LT(sum / windows, 0.005);
  EXPECT_LT(worst, 0.015);
}

TEST(ModulePlayer, SamplesEndOrLoopWithinTheirBytes) {
  struct Case {
    const char* name;
    TestSample sample;
    int32_t effect, parameter;
    bool silentAfter;
  } cases[] = {
      {"a sample without loop ends", ConstantSample(1000, 50), 0, 0, true},
      {"a repeat length of one word plays once", ConstantSample(1000, 50, 0, 2), 0, 0, true},
      {"an offset beyond a sample without loop silences it", ConstantSample(1000, 50), 0x9, 0x10, true},
      {"a loop goes on", ConstantSample(1000, 50, 100, 500), 0, 0, false},
      {"an offset beyond a loop wraps into it", ConstantSample(1000, 50, 100, 300), 0x9, 0x20, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestModule m;
    m.samples[0] = c.sample;
    m.Cell(0, 0, 0) = {428, 1, c.effect, c.parameter};
    LoadedModule lm(m);
    lm.Render(48000);
    const zvModuleChannel& ch = lm.player->channels[0];
    std::vector<int16_t> tail = lm.Render(100);
    if (c.silentAfter) {
      EXPECT_EQ(ch.position, -1);
      EXPECT_EQ(tail[0], 0);
    } else {
      EXPECT_GE(ch.position >> ZV_MODULE_FIXED, c.sample.repeatStart);
      EXPECT_LT(ch.position >> ZV_MODULE_FIXED, c.sample.repeatStart + c.sample.repeatLength);
      EXPECT_NE(tail[0], 0);
    }
  }
}

double Rms(const std::vector<int16_t>& out) {
  double sum = 0;
  for (size_t i = 0; i < out.size(); i += 2) sum += double(out[i]) * out[i];
  return std::sqrt(sum / double(out.size() / 2));
}

TEST(ModulePlayer, FilterDampsHighTonesAndKeepsLowOnes) {
  // E00 turns the filter on, E01 off. A 2-byte square at period 113 is far
  // above the filter's corner; a long square at 856 far below it.
  auto render = [](int32_t filter, int32_t bytesPerHalf, int32_t period) {
    TestModule m;
    TestSample s;
    s.bytes = 2 * bytesPerHalf;
    s.volume = 64;
    s.repeatLength = s.bytes;
    for (int i = 0; i < s.bytes; i++) s.data.push_back(i < bytesPerHalf ? 100 : -100);
    m.samples[0] = s;
    m.Cell(0, 0, 0) = {period, 1, 0xE, filter};
    LoadedModule lm(m);
    lm.Render(2000);
    return Rms(lm.Render(24000));
  };
  EXPECT_LT(render(0x00, 2, 113), 0.5 * render(0x01, 2, 113));
  EXPECT_NEAR(render(0x00, 64, 856), render(0x01, 64, 856), 0.05 * render(0x01, 64, 856));
}

TEST(ModulePlayer, RenderingInPiecesGivesTheSameSound) {
  TestModule m = BaseModule();
  m.samples[0] = ConstantSample(3000, 30, 1000, 1000);
  for (int r = 0; r < 64; r += 3) m.Cell(0, r, r % 4) = {r % 2 ? 428 : 214, 1, 0xF, r % 2 ? 0x21 : 0x7D};
  LoadedModule whole(m), pieces(m);
  std::vector<int16_t> a = whole.Render(30001);
  std::vector<int16_t> b;
  for (int32_t n : {1, 2, 3, 1000, 7, 2400, 26588}) {
    std::vector<int16_t> part = pieces.Render(n);
    b.insert(b.end(), part.begin(), part.end());
  }
  EXPECT_EQ(a, b);
}

}  // namespace

namespace {

TEST(ModulePlayer, InvertLoopChangesOnlyBytesOfItsLoop) {
  // EFF: every row the next byte of the loop is inverted. Sample 1 loops
  // over bytes 10..29; sample 2's loop start lies at its very end, so
  // nothing of it (or after it) may change.
  TestModule m;
  m.samples[0] = TestSample{40, 0, 64, 10, 20, std::vector<int8_t>(40, 5)};
  m.samples[1] = TestSample{40, 0, 64, 40, 20, std::vector<int8_t>(40, 7)};
  m.Cell(0, 0, 0) = {428, 1, 0xE, 0xFF};
  m.Cell(0, 0, 1) = {428, 2, 0xE, 0xFF};
  LoadedModule lm(m);
  const std::vector<uint8_t> before = lm.image;
  for (int t = 0; t < 6 * 25; t++) RunModuleTick(lm.player);  // 25 rows
  const size_t first = before.size() - 80;  // sample 1's data
  size_t changed = 0;
  for (size_t i = 0; i < before.size(); i++) {
    if (lm.image[i] == before[i]) continue;
    changed++;
    EXPECT_GE(i, first + 10) << i;
    EXPECT_LT(i, first + 30) << i;
    EXPECT_EQ(int8_t(lm.image[i]), int8_t(~5)) << i;
  }
  // 24 rows after the first advance one position each through the
  // 20-byte loop, wrapping once: positions 1..19 and 0..4 are hit once,
  // 1..4 twice (inverted back).
  EXPECT_EQ(changed, 16u);
  // Glissando switched on and off meanwhile (E31, E30 on the next rows)
  // leaves the invert loop's speed alone: the same bytes change.
  m.Cell(0, 1, 0) = {0, 0, 0xE, 0x31};
  m.Cell(0, 2, 0) = {0, 0, 0xE, 0x30};
  LoadedModule glissando(m);
  for (int t = 0; t < 6 * 25; t++) RunModuleTick(glissando.player);
  ASSERT_EQ(glissando.image.size(), lm.image.size());
  EXPECT_TRUE(std::equal(glissando.image.begin() + long(first), glissando.image.end(), lm.image.begin() + long(first)));
}

}  // namespace

namespace {

TEST(ModulePlayer, PendingSampleTakesOverAtTheLoopEnd) {
  // Row 0 plays looping sample 1 (bytes of 10); row 1 names sample 2 (bytes
  // of 50) without a note: its volume applies at once, its data from the
  // next loop end of sample 1 on.
  TestModule m;
  m.samples[0] = ConstantSample(20000, 10, 0, 20000);
  m.samples[1] = ConstantSample(400, 50, 0, 400);
  m.samples[1].volume = 32;
  m.Cell(0, 0, 0) = {428, 1, 0, 0};
  m.Cell(0, 1, 0) = {0, 2, 0, 0};
  LoadedModule lm(m);
  const std::vector<int16_t> out = lm.Render(48000 * 4);
  // Tick k comes at frame 960 k; row 0 is read on tick 1, row 1 on tick 7.
  // The loop of 20000 bytes at period 428 (about 8.4 kHz) lasts about 2.4 s.
  EXPECT_EQ(out[2 * 6000], (10 * 63 * 255) >> 7);
  EXPECT_EQ(out[2 * 8000], (10 * 32 * 255) >> 7);
  EXPECT_EQ(out[2 * 48000 * 3], (50 * 32 * 255) >> 7);
  EXPECT_EQ(lm.player->channels[0].sample, 2);
  EXPECT_EQ(lm.player->channels[0].pendingSample, 0);
}

}  // namespace
