// The SCROLL effects: objects slide in from outside the display with the move
// engine, layers slide out; pictures travel as the temporary brush 12131213,
// which is gone afterwards on every way out.
#include <gtest/gtest.h>

#include "gfx/raster.h"
#include "objects/draw_target.h"
#include "objects/layer_store.h"
#include "platform/display/frame_log.h"
#include "transitions/support/runner_probe.h"
#include "vm/state.h"

// TearDown resets QuitFlag, which a frame observer sets in one test.
class RunnerScroll : public RunnerTest {
 protected:
  void TearDown() override {
    vmEngine.QuitFlag = 0;
    RunnerTest::TearDown();
  }
};

TEST_F(RunnerScroll, APictureSlidesInAndIsThenDisplayedNormally) {
  for (bool layers : {false, true}) {
    SCOPED_TRACE(layers ? "layers on" : "layers off");
    OpenRunnerDisplay(40, 30, 0x000040, layers);
    zvBGPic* two = MakeBGPic(2, 40, 30, 0);
    DisposeBitmap(two->bitmap);
    // Pattern pixels make each column of the picture tell where it came from.
    two->bitmap = MakePatternPicture(40, 30, 21);
    zvEffectRecording rec;
    zvTransitionParams p = Record(ZV_FX_KIND_BGPIC, 2, 47);  // SCROLLLEFT
    // At 8 pixels a frame, the 40-pixel-wide picture needs 5 steps.
    p.speed = 8;
    int32_t code = 0;
    {
      // Frames through the harness recorder.
      EffectRoutineOverride = nullptr;
      // After each frame, the observer records window pixel (0, 5); the offsets returned by
      // WindowBitmap are not used.
      auto observe = [](void* c) {
        auto* r = static_cast<std::vector<uint32_t>*>(c);
        int32_t l = 0, t = 0;
        r->push_back(PixelAt(WindowBitmap(&l, &t), 0, 5));
      };
      std::vector<uint32_t> left;
      SetFrameObserver(observe, &left);
      code = RunTransition(&p);
      SetFrameObserver(nullptr, nullptr);
      ASSERT_GE(left.size(), 4u) << "40 pixels at 8 a frame";
      // The first frame shows the picture's right edge at the window's left.
      EXPECT_EQ(left.front(), PixelAt(two->bitmap, 32, 5));
      // In the last frame the picture is fully in, so window (0, 5) is picture (0, 5).
      EXPECT_EQ(left.back(), PixelAt(two->bitmap, 0, 5));
    }
    ASSERT_EQ(code, 0);
    EXPECT_EQ(DrawTarget.displayedBGPicId, 2);
    // The temporary brush is gone after a successful move.
    EXPECT_EQ(FindBrush(ZV_TRANSITION_BRUSH_ID), nullptr);
    // The move ran as a layer on picture 1, and that layer is removed afterwards.
    EXPECT_EQ(FindBGPic(1)->layers.count, 0) << "the move's layer is gone";
    EXPECT_EQ(two->layers.count, 0);
    EXPECT_NE(two->bitmap, nullptr) << "the picture keeps its bitmap";
    EXPECT_TRUE(WindowShows(two->bitmap, 0, 0));
    EXPECT_EQ(PixelAt(DisplayBackStore, 7, 7), PixelAt(two->bitmap, 7, 7));
    TearDown();
    SetUp();
  }
}

TEST_F(RunnerScroll, AFailedMoveLeavesNoTemporaryBrush) {
  OpenRunnerDisplay(40, 30, 0x000040, true);
  MakeBGPic(2, 40, 30, 0x00FF00);
  zvTransitionParams p = Record(ZV_FX_KIND_BGPIC, 2, 50);
  // The speed-0 move is refused with 1055 before picture 2 is displayed or any layer is left.
  p.speed = 0;  // the move engine refuses it
  EXPECT_EQ(RunTransition(&p), 1055);
  EXPECT_EQ(FindBrush(ZV_TRANSITION_BRUSH_ID), nullptr);
  EXPECT_NE(FindBGPic(2)->bitmap, nullptr);
  EXPECT_EQ(DrawTarget.displayedBGPicId, 1);
  EXPECT_EQ(CurrentTarget->layers.count, 0);
  // The part path must also clean up after the same refusal.
  p = Record(ZV_FX_KIND_BGPICPART, 2, 50);
  p.width = p.height = 5;
  p.speed = 0;
  EXPECT_EQ(RunTransition(&p), 1055);
  EXPECT_EQ(FindBrush(ZV_TRANSITION_BRUSH_ID), nullptr);
  EXPECT_EQ(CurrentTarget->layers.count, 0);
}

TEST_F(RunnerScroll, AQuitStillDisplaysThePicture) {
  OpenRunnerDisplay(40, 30, 0x000040, false);
  MakeBGPic(2, 40, 30, 0x00FF00);
  // The observer sets the quit after the first frame; the transition still returns 0 and displays
  // picture 2.
  SetFrameObserver([](void*) { vmEngine.QuitFlag = 1; }, nullptr);
  zvTransitionParams p = Record(ZV_FX_KIND_BGPIC, 2, 49);
  EXPECT_EQ(RunTransition(&p), 0);
  SetFrameObserver(nullptr, nullptr);
  EXPECT_EQ(DrawTarget.displayedBGPicId, 2);
  EXPECT_EQ(FindBrush(ZV_TRANSITION_BRUSH_ID), nullptr);
}

TEST_F(RunnerScroll, PartsSlideInAndBecomeLayers) {
  for (int32_t withLayers : {0, 1}) {
    OpenRunnerDisplay(40, 30, 0x000040, true);
    zvBGPic* src = MakeBGPic(6, 30, 20, 0);
    DisposeBitmap(src->bitmap);
    src->bitmap = MakePatternPicture(30, 20, 4);
    zvTransitionParams p = Record(ZV_FX_KIND_BGPICPART, 6, 52, 3, 2);  // SCROLLSOUTHEAST
    // The source rectangle is (3, 2) 10x8 in picture 6, and the part's display position is (20,
    // 12).
    p.width = 10, p.height = 8, p.partX = 20, p.partY = 12, p.partWithLayers = withLayers;
    ASSERT_EQ(RunProbed(&p), 0);
    EXPECT_GT(frames, 1);
    EXPECT_EQ(FindBrush(ZV_TRANSITION_BRUSH_ID), nullptr);
    ASSERT_EQ(CurrentTarget->layers.count, 1) << withLayers;
    const zvLayer* l = CurrentTarget->layers.first;
    EXPECT_EQ(l->kind, OBJ_BGPICPART);
    EXPECT_EQ(l->x, 20);
    EXPECT_EQ(l->y, 12);
    // With layers the part is a copy with id -1; without them it links to picture 6 by its source
    // origin.
    EXPECT_EQ(l->id, withLayers ? -1 : 6);
    if (withLayers) {
      ASSERT_NE(l->ownBitmap, nullptr);
      // Own-bitmap pixel (1, 1) is source pixel (4, 3).
      EXPECT_EQ(PixelAt(l->ownBitmap, 1, 1), PixelAt(src->bitmap, 4, 3));
    } else {
      EXPECT_EQ(l->sourceX, 3);
      EXPECT_EQ(l->sourceY, 2);
    }
    for (int32_t y = 0; y < 8; y++)
      for (int32_t x = 0; x < 10; x++) ASSERT_EQ(WindowPixel(20 + x, 12 + y), PixelAt(src->bitmap, 3 + x, 2 + y));
    TearDown();
    SetUp();
  }
}

TEST_F(RunnerScroll, LayersSlideOutAndAreHiddenRemovedOrUndone) {
  struct Case {
    int32_t kind, id, effect;
  } cases[] = {{ZV_FX_KIND_HIDELAYER, 2, 49}, {ZV_FX_KIND_REMOVELAYER, 2, 48}, {ZV_FX_KIND_UNDO, 5, 53}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    OpenRunnerDisplay(40, 30, 0x000040, true);
    MakeBrush(5, 6, 4, 0xFF0000);
    MakeBrush(7, 6, 4, 0x00FF00);
    ASSERT_EQ(AddLayer(OBJ_BRUSH, 7, 2, 2, 6, 4, nullptr, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(AddLayer(OBJ_BRUSH, 5, 20, 10, 6, 4, nullptr, nullptr, nullptr, nullptr), 0);
    RefreshLayerArea(0, 0, 40, 30);
    ASSERT_EQ(WindowPixel(20, 10), 0xFF0000u);
    zvTransitionParams p = Record(c.kind, c.id, c.effect);
    p.undoKind = OBJ_BRUSH;
    ASSERT_EQ(RunProbed(&p), 0);
    EXPECT_GT(frames, 1);
    EXPECT_EQ(WindowPixel(20, 10), 0x000040u) << "moved off the display";
    EXPECT_EQ(WindowPixel(2, 2), 0x00FF00u);
    if (c.kind == ZV_FX_KIND_HIDELAYER) {
      ASSERT_EQ(CurrentTarget->layers.count, 2);
      const zvLayer* l = FindLayer(CurrentTarget, 2);
      EXPECT_EQ(l->hidden, 1);
      // The hidden layer keeps its final position, its full height of 4 above the top edge, with x
      // unchanged.
      EXPECT_EQ(l->y, -4) << "out through the top";
      EXPECT_EQ(l->x, 20);
    } else {
      ASSERT_EQ(CurrentTarget->layers.count, 1);
      EXPECT_EQ(CurrentTarget->layers.first->id, 7);
    }
    TearDown();
    SetUp();
  }
}

TEST_F(RunnerScroll, ObjectsAndHiddenLayersSlideIn) {
  for (bool layers : {true, false}) {
    OpenRunnerDisplay(40, 30, 0x000040, layers);
    zvBrush* b = MakePatternBrush(5, 6, 4, 8);
    zvTransitionParams p = Record(ZV_FX_KIND_BRUSH, 5, 51, 12, 9);  // SCROLLNORTHEAST
    ASSERT_EQ(RunProbed(&p), 0);
    EXPECT_GT(frames, 1);
    EXPECT_TRUE(WindowShows(b->bitmap, 12, 9));
    // Nothing outside the brush's 6x4 area changed.
    EXPECT_TRUE(OutsideUnchanged(12, 9, 6, 4, 0x000040));
    EXPECT_EQ(CurrentTarget->layers.count, layers ? 1 : 0);
    // Without layers, the brush ends up in the back store.
    if (!layers) { EXPECT_EQ(PixelAt(DisplayBackStore, 12, 9), PixelAt(b->bitmap, 0, 0)); }
    TearDown();
    SetUp();
  }
  OpenRunnerDisplay(40, 30, 0x000040, true);
  MakeBrush(5, 6, 4, 0xFF0000);
  ASSERT_EQ(AddLayer(OBJ_BRUSH, 5, 20, 10, 6, 4, nullptr, nullptr, nullptr, nullptr), 0);
  CurrentTarget->layers.first->hidden = 1;
  zvTransitionParams p = Record(ZV_FX_KIND_LAYER, 1, 50);  // SCROLLBOTTOM
  ASSERT_EQ(RunProbed(&p), 0);
  EXPECT_EQ(CurrentTarget->layers.first->hidden, 0);
  // The layer slides in and ends at its recorded y of 10.
  EXPECT_EQ(CurrentTarget->layers.first->y, 10);
  EXPECT_EQ(WindowPixel(20, 10), 0xFF0000u);
}
