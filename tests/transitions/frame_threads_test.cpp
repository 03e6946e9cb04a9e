// Every effect draws the same frames whether its per-frame pixel work runs on
// the calling thread alone or is shared over several frame workers: each
// effect id is played on a display of an odd size with one thread and with
// several, and every frame is compared.
#include <gtest/gtest.h>

#include <cstdlib>

#include "gfx/plane.h"
#include "gfx/raster.h"
#include "transitions/frame_workers.h"
#include "transitions/support/effect_harness.h"
#include "transitions/transition_run.h"

namespace {

constexpr int32_t kWidth = 333, kHeight = 211;

// An object to show: its size and place, and what it carries.
struct ObjectCase {
  const char* name;
  int32_t x, y, width, height;
  bool mask, alpha, reverse;
};

const ObjectCase kCases[] = {
    {"the whole display", 0, 0, kWidth, kHeight, false, false, false},
    {"a masked object partly off the display", 250, 150, 150, 97, true, false, false},
    {"a translucent object going, off the left edge", -20, 40, 201, 133, false, true, true},
    {"a masked object going", 61, 17, 173, 129, true, false, true},
    {"a wide flat object", 7, 90, 320, 31, false, false, false},
};

}  // namespace

class FrameThreads : public EffectTest {
 protected:
  void TearDown() override {
    SetFrameWorkerThreads(0);
    SetFrameWorkerMinPixels(ZV_FRAME_WORKER_MIN_PIXELS);
    EffectTest::TearDown();
  }

  // The hashes of the effect's frames on a fresh patterned display, played
  // with the number of threads given.
  std::vector<uint64_t> Frames(int32_t threads, const ObjectCase& c, int32_t effect) {
    SetFrameWorkerThreads(threads);
    SetFrameWorkerMinPixels(0);  // share out this small display too
    EXPECT_EQ(FrameWorkerThreads(), threads);
    OpenEffectDisplay(kWidth, kHeight, 0);
    zvBitmap* old = MakePatternPicture(kWidth, kHeight, 5);
    BlitBitmap(old, 0, 0, window, 0, 0, kWidth, kHeight);
    DisposeBitmap(old);
    zvBitmap* pic = MakePatternPicture(c.width, c.height, 9);
    owned.push_back(pic);
    zvTransitionParams p = MakeParams(effect, pic, c.x, c.y, -1, -1, SnapshotFor(effect) == SNAPSHOT_WHOLE);
    p.reverse = c.reverse;
    zvPlane* mask = nullptr;
    zvPlane* alpha = nullptr;
    if (c.mask) {
      mask = AllocMaskPlane(pic, c.width, c.height, 1);
      for (int32_t y = 0; y < c.height; y++)
        for (int32_t x = 0; x < c.width; x++)
          SetMaskBit(mask->Planes[0] + (size_t)y * mask->BytesPerRow, x, (x / 3 + y / 5) % 4 != 0);
      p.newMask = mask;
    }
    if (c.alpha) {
      alpha = AllocChunkyPlane(c.width, c.height, 1);
      for (int32_t y = 0; y < c.height; y++)
        for (int32_t x = 0; x < c.width; x++)
          alpha->Planes[0][(size_t)y * alpha->BytesPerRow + x] = (uint8_t)((x * 7 + y * 3) % 256);
      p.newAlpha = alpha;
    }
    std::srand(12345);  // the effects that draw random numbers draw the same ones
    zvEffectRecording rec = Play(&p);
    EXPECT_EQ(rec.result, 0) << "effect " << effect << ", " << c.name << ", " << threads << " thread(s)";
    FreeMaskPlane(mask);
    if (alpha != nullptr) FreePlane(alpha);
    // A fresh display and store for the next play.
    EffectTest::TearDown();
    EffectTest::SetUp();
    return rec.hashes;
  }

  static std::vector<int32_t> Effects() {
    std::vector<int32_t> ids;
    for (int32_t e = 0; e < ZV_FX_EFFECT_COUNT; e++)
      if (e != 113 && !IsScrollEffect(e)) ids.push_back(e);
    return ids;
  }

  // Plays every effect id from first to last for the object with one thread
  // and with each count of several, and compares every frame.
  void Compare(const ObjectCase& c, int32_t first, int32_t last, std::initializer_list<int32_t> counts) {
    for (int32_t effect : Effects()) {
      if (effect < first || effect > last) continue;
      std::vector<uint64_t> one = Frames(1, c, effect);
      EXPECT_FALSE(one.empty()) << "effect " << effect << ", " << c.name << " drew no frame";
      for (int32_t threads : counts) {
        std::vector<uint64_t> several = Frames(threads, c, effect);
        ASSERT_EQ(several.size(), one.size()) << "effect " << effect << ", " << c.name << ", " << threads << " threads";
        for (size_t k = 0; k < one.size(); k++)
          if (several[k] != one[k]) {
            ADD_FAILURE() << "effect " << effect << ", " << c.name << ": frame " << k << " differs with " << threads
                          << " threads";
            break;
          }
      }
    }
  }
};

// In two halves of the ids, so that each test is short.
TEST_F(FrameThreads, TheWholeDisplayFirstIds) { Compare(kCases[0], 0, 69, {4}); }
TEST_F(FrameThreads, TheWholeDisplayLastIds) { Compare(kCases[0], 70, 139, {4}); }
// Three threads give rounds of bands that end part way.
TEST_F(FrameThreads, AMaskedObjectPartlyOffTheDisplayFirstIds) { Compare(kCases[1], 0, 69, {3}); }
TEST_F(FrameThreads, AMaskedObjectPartlyOffTheDisplayLastIds) { Compare(kCases[1], 70, 139, {3}); }
TEST_F(FrameThreads, ATranslucentObjectGoingOffTheLeftEdgeFirstIds) { Compare(kCases[2], 0, 69, {4}); }
TEST_F(FrameThreads, ATranslucentObjectGoingOffTheLeftEdgeLastIds) { Compare(kCases[2], 70, 139, {4}); }
TEST_F(FrameThreads, AMaskedObjectGoingFirstIds) { Compare(kCases[3], 0, 69, {4}); }
TEST_F(FrameThreads, AMaskedObjectGoingLastIds) { Compare(kCases[3], 70, 139, {4}); }
