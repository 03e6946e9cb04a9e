// Every effect id through the runner, for each kind of object: the effect
// ends, and the display shows exactly what it must afterwards (the new
// picture, the object through its mask at its place, the area without a
// hidden layer), with nothing outside the object touched.
#include <gtest/gtest.h>

#include "gfx/plane.h"
#include "gfx/raster.h"
#include "objects/draw_target.h"
#include "objects/layer_store.h"
#include "platform/display/frame_log.h"
#include "transitions/support/runner_probe.h"
#include "vm/state.h"

namespace {

constexpr int32_t kFrameLimit = 20000;

struct FrameCap {
  int32_t frames = 0;
};

// Counts frames; a runaway effect is stopped by a quit so that the test
// fails instead of hanging.
void CountOrStop(void* context) {
  FrameCap* cap = static_cast<FrameCap*>(context);
  if (++cap->frames >= kFrameLimit) vmEngine.QuitFlag = 1;
}

}  // namespace

class EveryEffect : public RunnerTest {
 protected:
  void TearDown() override {
    vmEngine.QuitFlag = 0;
    RunnerTest::TearDown();
  }
  // Runs the record; the frames it took (the cap reached fails the test).
  int32_t Run(zvTransitionParams* p, int32_t* code) {
    FrameCap cap;
    SetFrameObserver(CountOrStop, &cap);
    *code = RunTransition(p);
    SetFrameObserver(nullptr, nullptr);
    EXPECT_LT(cap.frames, kFrameLimit) << "effect " << p->effect << " did not end";
    return cap.frames;
  }
  static std::vector<int32_t> Effects() {
    std::vector<int32_t> ids;
    for (int32_t e = 0; e <= 139; e++)
      if (e != 113) ids.push_back(e);
    return ids;
  }
};

TEST_F(EveryEffect, ANewBackgroundPictureEndsDisplayedPixelForPixel) {
  for (int32_t effect : Effects()) {
    OpenRunnerDisplay(64, 48, 0x000040, false);
    zvBitmap* next = MakePatternPicture(64, 48, 11);
    ASSERT_EQ(AddBGPicRecord(2, 64, 48, nullptr, next, nullptr, -1, nullptr), 0);
    zvTransitionParams p = Record(1, 2, effect);
    int32_t code = 0;
    int32_t frames = Run(&p, &code);
    EXPECT_EQ(code, 0) << "effect " << effect;
    EXPECT_GE(frames, 1) << "effect " << effect << " played no frame";
    EXPECT_EQ(DrawTarget.displayedBGPicId, 2) << "effect " << effect;
    EXPECT_TRUE(WindowShows(next, 0, 0)) << "effect " << effect;
    TearDown();
    SetUp();
  }
}

TEST_F(EveryEffect, AMaskedBrushEndsDrawnThroughItsMaskAndNothingElseChanges) {
  int32_t total = 0;
  for (int32_t effect : Effects()) {
    OpenRunnerDisplay(64, 48, 0x000040, false);
    zvBrush* b = MakePatternBrush(5, 30, 20, 3);
    b->mask = MakeMask(b, [](int32_t x, int32_t y) { return (x / 5 + y / 4) % 3 != 0; });
    zvTransitionParams p = Record(3, 5, effect, 20, 10);
    int32_t code = 0;
    total += Run(&p, &code);
    EXPECT_EQ(code, 0) << "effect " << effect;
    bool same = true;
    for (int32_t y = 0; y < 48 && same; y++)
      for (int32_t x = 0; x < 64 && same; x++) {
        bool inside = x >= 20 && x < 50 && y >= 10 && y < 30 && (((x - 20) / 5 + (y - 10) / 4) % 3 != 0);
        uint32_t want = inside ? PixelAt(b->bitmap, x - 20, y - 10) : 0x000040u;
        if (WindowPixel(x, y) != want) {
          ADD_FAILURE() << "effect " << effect << ": window (" << x << ", " << y << ") is 0x" << std::hex
                        << WindowPixel(x, y) << ", not 0x" << want;
          same = false;
        }
      }
    TearDown();
    SetUp();
  }
  EXPECT_GT(total, 139) << "the effects played frames";
}

TEST_F(EveryEffect, ABrushPartlyOffTheDisplayBecomesALayerShownClipped) {
  for (int32_t effect : Effects()) {
    OpenRunnerDisplay(64, 48, 0x000040, true);
    zvBrush* b = MakePatternBrush(5, 30, 20, 5);
    zvTransitionParams p = Record(3, 5, effect, 44, 36);
    int32_t code = 0;
    Run(&p, &code);
    EXPECT_EQ(code, 0) << "effect " << effect;
    EXPECT_EQ(CurrentTarget->layers.count, 1) << "effect " << effect;
    EXPECT_TRUE(WindowShows(b->bitmap, 44, 36)) << "effect " << effect;
    EXPECT_TRUE(OutsideUnchanged(44, 36, 20, 12, 0x000040)) << "effect " << effect;
    TearDown();
    SetUp();
  }
}

TEST_F(EveryEffect, AHiddenLayerLeavesTheAreaAsItIsWithoutIt) {
  for (int32_t effect : Effects()) {
    OpenRunnerDisplay(64, 48, 0x000040, true);
    MakePatternBrush(5, 24, 16, 7);
    MakeBrush(6, 10, 10, 0xFF0000);
    ASSERT_EQ(AddLayer(OBJ_BRUSH, 6, 30, 20, 10, 10, nullptr, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(AddLayer(OBJ_BRUSH, 5, 20, 12, 24, 16, nullptr, nullptr, nullptr, nullptr), 0);
    RefreshLayerArea(0, 0, 64, 48);
    zvTransitionParams p = Record(25, 2, effect);
    int32_t code = 0;
    Run(&p, &code);
    EXPECT_EQ(code, 0) << "effect " << effect;
    EXPECT_EQ(FindLayer(CurrentTarget, 2)->hidden, 1) << "effect " << effect;
    EXPECT_EQ(WindowPixel(32, 22), 0xFF0000u) << "effect " << effect << ": the layer below shows again";
    EXPECT_TRUE(OutsideUnchanged(30, 20, 10, 10, 0x000040)) << "effect " << effect;
    TearDown();
    SetUp();
  }
}

namespace {

// Speeds a script may give: the speed constants and the values beyond them,
// the smallest steps, the values around every divisor and limit the effects
// apply to an extent or a speed, the display's own sizes, and the largest
// values a 32-bit speed holds, where a step doubled, rounded up to even or
// added to a size leaves the range.
std::vector<int32_t> SweptSpeeds(int32_t width, int32_t height) {
  std::vector<int32_t> speeds = {INT32_MIN, INT32_MIN + 1, -4, -3, -2, -1, 0, 1, 2, 3,
                                 width - 1, width, width + 1, height - 1, height, height + 1, 2 * width,
                                 (1 << 30) - 1, 1 << 30, (1 << 30) + 1, INT32_MAX - 2, INT32_MAX - 1, INT32_MAX};
  const int32_t divisors[] = {4,  5,  6,  8,   10,  12,  16,  20,  24,  30,  40,  50,
                              60, 70, 80, 100, 120, 130, 140, 200, 240, 255, 320, 10000};
  for (int32_t d : divisors)
    for (int32_t v : {d - 1, d, d + 1}) speeds.push_back(v);
  return speeds;
}

// The scrolling effects move the object as a move does, which takes no speed
// of 0 or below other than the speed constants.
bool RefusedByTheMove(int32_t effect, int32_t speed) { return effect >= 47 && effect <= 54 && (speed == 0 || speed < -3); }

// The LINES effects take the speed 10000 as "no effect".
bool SkippedByTheLines(int32_t effect, int32_t speed) { return effect >= 34 && effect <= 37 && speed == 10000; }

}  // namespace

TEST_F(EveryEffect, EverySpeedEndsOnTheNewPicture) {
  // Odd sizes, so that halves and rounded steps do not come out even; wider
  // than high and higher than wide.
  for (const auto& [width, height] : {std::pair{21, 13}, std::pair{13, 21}})
    for (int32_t effect : Effects())
      for (int32_t speed : SweptSpeeds(width, height)) {
        OpenRunnerDisplay(width, height, 0x000040, false);
        zvBitmap* next = MakePatternPicture(width, height, 17);
        ASSERT_EQ(AddBGPicRecord(2, width, height, nullptr, next, nullptr, -1, nullptr), 0);
        zvTransitionParams p = Record(1, 2, effect);
        p.speed = speed;
        int32_t code = 0;
        int32_t frames = Run(&p, &code);
        if (RefusedByTheMove(effect, speed)) {
          EXPECT_EQ(code, 1055) << "effect " << effect << " speed " << speed;
          EXPECT_EQ(DrawTarget.displayedBGPicId, 1) << "effect " << effect << " speed " << speed;
        } else if (SkippedByTheLines(effect, speed)) {
          EXPECT_EQ(code, 0) << "effect " << effect;
          EXPECT_EQ(frames, 0) << "effect " << effect;
          EXPECT_EQ(DrawTarget.displayedBGPicId, 2) << "effect " << effect;
        } else {
          EXPECT_EQ(code, 0) << "effect " << effect << " speed " << speed;
          EXPECT_GE(frames, 1) << "effect " << effect << " speed " << speed << " played no frame";
          EXPECT_TRUE(WindowShows(next, 0, 0)) << "effect " << effect << " speed " << speed;
        }
        TearDown();
        SetUp();
      }
}

TEST_F(EveryEffect, EverySpeedDrawsABrushPartlyOffTheDisplayClipped) {
  constexpr int32_t kWidth = 21, kHeight = 13;
  for (int32_t effect : Effects())
    for (int32_t speed : SweptSpeeds(kWidth, kHeight)) {
      OpenRunnerDisplay(kWidth, kHeight, 0x000040, false);
      zvBrush* b = MakePatternBrush(5, 11, 9, 3);
      zvTransitionParams p = Record(3, 5, effect, -4, 7);
      p.speed = speed;
      int32_t code = 0;
      Run(&p, &code);
      EXPECT_EQ(code, RefusedByTheMove(effect, speed) ? 1055 : 0) << "effect " << effect << " speed " << speed;
      if (code == 0) {
        EXPECT_TRUE(WindowShows(b->bitmap, -4, 7)) << "effect " << effect << " speed " << speed;
      }
      EXPECT_TRUE(OutsideUnchanged(0, 7, 7, 6, 0x000040)) << "effect " << effect << " speed " << speed;
      TearDown();
      SetUp();
    }
}
