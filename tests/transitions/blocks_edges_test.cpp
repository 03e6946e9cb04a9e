// Block pattern and scaling effects at their edges: pictures of a pixel or
// a few, every kind of speed, and a quit in the middle of an effect.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

#include "transitions/blocks_fixture.h"

namespace {

// Every routine of the family, by one of its ids.
const int32_t kEffects[] = {82,  83, 105, 106, 107, 108, 109, 110, 55,  56,  57,  58,
                            59,  60, 61,  63,  65,  69,  118, 119, 128, 129, 130, 131};

bool DrawsAtOrigin(int32_t effect) { return effect >= 118; }

class BlocksEdgeTest : public BlocksTest {
 protected:
  // Plays the record; a routine that runs past the limit is made to quit.
  zvEffectRecording PlayAtMost(zvTransitionParams* p, int32_t limit) {
    struct Guard {
      zvEffectRecording* rec;
      int32_t limit;
    };
    zvEffectRecording rec;
    Guard guard{&rec, limit};
    SetFrameObserver(
        [](void* context) {
          Guard* g = static_cast<Guard*>(context);
          int32_t left = 0, top = 0;
          g->rec->hashes.push_back(HashBitmapPixels(WindowBitmap(&left, &top)));
          if ((int32_t)g->rec->hashes.size() >= g->limit) vmEngine.QuitFlag = 1;
        },
        &guard);
    rec.result = EffectRoutine(p->effect)(p);
    SetFrameObserver(nullptr, nullptr);
    vmEngine.QuitFlag = 0;
    return rec;
  }
};

TEST_F(BlocksEdgeTest, EveryRoutineEndsWithThePictureForTinySizesAndAnySpeed) {
  const int32_t sizes[][2] = {{1, 1}, {2, 3}, {3, 2}, {7, 5}, {1, 9}, {9, 1}};
  const int32_t speeds[] = {0, -1, -2, -3, 1, 5000, -7, INT32_MAX};
  const int32_t limit = 10000;
  OpenEffectDisplay(16, 16, kBackground);
  std::srand(1);
  for (int32_t effect : kEffects)
    for (const auto& size : sizes)
      for (int32_t speed : speeds)
        for (int32_t reverse = 0; reverse <= (effect >= 55 && effect <= 69 ? 1 : 0); reverse++) {
          SCOPED_TRACE(::testing::Message() << "effect " << effect << " " << size[0] << "x" << size[1] << " speed "
                                            << speed << " reverse " << reverse);
          FillRectRGB(window, 0, 0, displayWidth, displayHeight, kBackground);
          zvBitmap* pic = Picture(size[0], size[1], (uint32_t)effect + (uint32_t)speed);
          const int32_t x = DrawsAtOrigin(effect) ? 0 : 3, y = DrawsAtOrigin(effect) ? 0 : 2;
          zvTransitionParams p = ParamsFor(effect, pic, x, y, speed);
          if (reverse) {
            BlitBitmap(pic, 0, 0, window, x, y, size[0], size[1]);
            p.reverse = 1;
          }
          zvEffectRecording rec = PlayAtMost(&p, limit);
          EXPECT_EQ(rec.result, 0);
          EXPECT_GE(rec.hashes.size(), 1u);
          ASSERT_LT(rec.hashes.size(), (size_t)limit) << "the effect does not end";
          if (reverse) {
            EXPECT_TRUE(OutsideUnchanged(0, 0, 0, 0, kBackground));
          } else {
            EXPECT_TRUE(WindowShows(pic, x, y));
            EXPECT_TRUE(OutsideUnchanged(x, y, size[0], size[1], kBackground));
          }
        }
}

TEST_F(BlocksEdgeTest, AQuitEndsTheEffectAtTheNextFrameWithoutDrawing) {
  OpenEffectDisplay(80, 60, kBackground);
  std::srand(1);
  for (int32_t effect : kEffects)
    for (int32_t reverse = 0; reverse <= (effect == 61 ? 1 : 0); reverse++) {
      SCOPED_TRACE(::testing::Message() << "effect " << effect << " reverse " << reverse);
      PaintOldDisplay(9);
      zvBitmap* pic = Picture(60, 40);
      zvTransitionParams p = ParamsFor(effect, pic, 0, 0, -1);
      p.reverse = reverse;
      // The user quits during the third frame: the routine returns 0 at the
      // start of the fourth and leaves the display as the third showed it.
      zvEffectRecording rec = PlayAtMost(&p, 3);
      EXPECT_EQ(rec.result, 0);
      ASSERT_EQ(rec.hashes.size(), 3u);
      EXPECT_EQ(HashBitmapPixels(window), rec.hashes[2]);
      EXPECT_NE(rec.hashes[2], rec.hashes[0]) << "the effect drew nothing to stop";
    }
}

}  // namespace
