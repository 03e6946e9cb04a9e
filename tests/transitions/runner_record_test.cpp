// What the display keeps after a transition: the new background picture,
// the object drawn or recorded as a layer, the layer shown, hidden or
// removed; objects off the display, a quit in the middle and a failed effect.
#include <gtest/gtest.h>

#include <cstdlib>

#include "gfx/position.h"
#include "gfx/raster.h"
#include "objects/clip_region.h"
#include "objects/draw_target.h"
#include "objects/layer_store.h"
#include "objects/sprite_store.h"
#include "objects/text_objects.h"
#include "platform/display/frame_log.h"
#include "transitions/support/runner_probe.h"
#include "vm/state.h"

// These tests look at what stays on the display and in the object stores after RunProbed or
// RunTransition returns.
class RunnerRecord : public RunnerTest {
 protected:
  // The quit flag, text objects and sprites are cleared before the base teardown, because tests
  // set them and the looped tests call SetUp again.
  void TearDown() override {
    vmEngine.QuitFlag = 0;
    FreeAllTextObjects();
    FreeAllSprites();
    RunnerTest::TearDown();
  }
  // Text object id: a picture of pattern pixels without mask.
  zvTextObject* MakeTextObject(int32_t id, int32_t width, int32_t height) {
    // calloc zeroes every field that is not set below.
    zvTextObject* t = (zvTextObject*)std::calloc(1, sizeof(zvTextObject));
    t->bitmap = MakePatternPicture(width, height, (uint32_t)id);
    t->width = width;
    t->height = height;
    t->id = id;
    // The object is registered with the text object store, which TearDown empties with
    // FreeAllTextObjects.
    AppendTextObject(t);
    return t;
  }
};

TEST_F(RunnerRecord, ANewBackgroundPictureIsDisplayedComposedWithItsLayers) {
  OpenRunnerDisplay(40, 30, 0x000040, true);
  zvBGPic* two = MakeBGPic(2, 40, 30, 0x00FF00);
  MakeBrush(5, 6, 4, 0xFF0000);
  // A layer on picture 2, added while it was selected, still pending.
  ASSERT_EQ(SelectBGPicTarget(2), 0);
  ASSERT_EQ(AddLayer(OBJ_BRUSH, 5, 3, 3, 6, 4, nullptr, nullptr, nullptr, nullptr), 0);
  LeaveSelect();
  // The layer is marked pending so the check below can show that displaying the picture clears the
  // mark.
  two->layers.first->pending = 1;
  // CROSSFADE also takes a snapshot, whose redraw must not touch the new
  // picture composed before it.
  zvTransitionParams p = Record(ZV_FX_KIND_BGPIC, 2, 115);
  ASSERT_EQ(RunProbed(&p), 0);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].record.x, 0);
  EXPECT_EQ(calls[0].record.destWidth, 40);
  // The red layer covers picture x 3..8, so (3, 3) is red and (10, 3) is the bare green picture.
  EXPECT_EQ(calls[0].newPicture.At(3, 3), 0xFF0000u) << "played as shown, with its layers";
  EXPECT_EQ(calls[0].newPicture.At(10, 3), 0x00FF00u);
  EXPECT_EQ(calls[0].oldPicture.At(3, 3), 0x000040u);
  EXPECT_EQ(two->layers.first->pending, 0);
  EXPECT_EQ(DrawTarget.displayedBGPicId, 2);
  EXPECT_EQ(CurrentTarget, two);
  EXPECT_EQ(DrawTarget.targetKind, OBJ_MAINWINDOW);
  // The back store keeps the bare picture, while the window shows it composed with its layers.
  EXPECT_EQ(PixelAt(DisplayBackStore, 3, 3), 0x00FF00u) << "the back store holds the picture without layers";
  EXPECT_EQ(WindowPixel(3, 3), 0xFF0000u);
  EXPECT_EQ(WindowPixel(20, 20), 0x00FF00u);
}

TEST_F(RunnerRecord, ANewBackgroundPictureDropsTheOldOnesSpritesAndClipRegion) {
  OpenRunnerDisplay(40, 30, 0x000040, false);
  MakeBGPic(2, 40, 30, 0x00FF00);
  zvSprite* s = NewSprite(1, 6, 4, 1, -1);
  s->frameBitmaps[0] = AllocScreenBitmap(6, 4);
  FillRectRGB(s->frameBitmaps[0], 0, 0, 6, 4, 0xFFFFFF);
  LinkSprite(s);
  ASSERT_EQ(PlaceSprite(1, 2, 2, 1), 0);
  // The region lives on the stack and only its size is set; the transition must unlink it from the
  // old picture, as checked below.
  zvClipRegion region{};
  region.width = 10;
  region.height = 10;
  zvBGPic* one = CurrentTarget;
  one->clipRegion = &region;
  zvTransitionParams p = Record(ZV_FX_KIND_BGPIC, 2, 115);
  ASSERT_EQ(RunProbed(&p), 0);
  EXPECT_EQ(one->sprites, nullptr);
  EXPECT_EQ(one->clipRegion, nullptr);
  ASSERT_EQ(calls.size(), 1u);
  // (3, 3) lies under the white sprite at (2, 2), and (20, 20) lies outside the 10x10 region; blue
  // at both means neither was in the snapshot.
  EXPECT_EQ(calls[0].oldPicture.At(3, 3), 0x000040u) << "the snapshot is taken without sprites";
  EXPECT_EQ(calls[0].oldPicture.At(20, 20), 0x000040u) << "and without the clip region";
}

TEST_F(RunnerRecord, AFreedDisplayedPictureGoesOnceAnotherIsDisplayed) {
  OpenRunnerDisplay(40, 30, 0x000040, false);
  MakeBGPic(2, 40, 30, 0x00FF00);
  // Freeing the displayed picture 1 leaves it in place under ZV_FREED_BGPIC_ID while it is still
  // on the display.
  ASSERT_EQ(FreeBGPicById(1), 0);
  ASSERT_NE(FindBGPic(ZV_FREED_BGPIC_ID), nullptr);
  zvTransitionParams p = Record(ZV_FX_KIND_BGPIC, 2, 0);
  ASSERT_EQ(RunProbed(&p), 0);
  EXPECT_EQ(FindBGPic(ZV_FREED_BGPIC_ID), nullptr);
  EXPECT_EQ(DrawTarget.displayedBGPicId, 2);
}

TEST_F(RunnerRecord, TransparentPicturesAreRefusedAndTheClipRegionIsDropped) {
  OpenRunnerDisplay(40, 30, 0x000040, false);
  zvBGPic* two = MakeBGPic(2, 40, 30, 0x00FF00);
  // A key color on the new picture gets the transition refused with 1055.
  two->keyColor = 0x00FF00;
  zvTransitionParams p = Record(ZV_FX_KIND_BGPIC, 2, 0);
  EXPECT_EQ(RunProbed(&p), 1055);
  // -1 clears the key color; a key color on the old, displayed picture is refused with the same
  // code.
  two->keyColor = -1;
  CurrentTarget->keyColor = 0x000040;
  p = Record(ZV_FX_KIND_BGPIC, 2, 0);
  EXPECT_EQ(RunProbed(&p), 1055);
  // No effect ran and picture 1 is still displayed.
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(DrawTarget.displayedBGPicId, 1);
}

TEST_F(RunnerRecord, ObjectsBecomeLayersOrAreDrawnIntoTheBackStore) {
  struct Case {
    int32_t kind;
    bool layers;
  } cases[] = {{ZV_FX_KIND_BRUSH, true},  {ZV_FX_KIND_BRUSH, false},     {ZV_FX_KIND_TEXTOBJECT, true},
               {ZV_FX_KIND_TEXTOBJECT, false}, {ZV_FX_KIND_BGPICPART, true}, {ZV_FX_KIND_BGPICPART, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " layers " << c.layers);
    OpenRunnerDisplay(40, 30, 0x000040, c.layers);
    zvBrush* b = MakePatternBrush(5, 9, 7, 5);
    zvTextObject* t = MakeTextObject(5, 9, 7);
    zvBGPic* src = MakeBGPic(6, 30, 20, 0);
    DisposeBitmap(src->bitmap);
    src->bitmap = MakePatternPicture(30, 20, 11);
    const zvBitmap* picture = c.kind == ZV_FX_KIND_BRUSH ? b->bitmap : t->bitmap;
    // The brush and the text object use id 5, the part uses picture 6, and every object lands at
    // (12, 9).
    zvTransitionParams p = Record(c.kind, c.kind == ZV_FX_KIND_BGPICPART ? 6 : 5, 0, 12, 9);
    if (c.kind == ZV_FX_KIND_BGPICPART) {
      // For a part, x, y, width and height give the source rectangle (4, 2) 9x7 in picture 6,
      // while partX and partY give the display position; the runner leaves p.x and p.y at (12, 9).
      p.x = 4, p.y = 2, p.width = 9, p.height = 7, p.partX = 12, p.partY = 9;
    }
    ASSERT_EQ(RunProbed(&p), 0);
    // Effect 0 plays exactly one frame.
    EXPECT_EQ(frames, 1);
    EXPECT_EQ(p.x, 12);
    EXPECT_EQ(p.y, 9);
    for (int32_t y = 0; y < 7; y++)
      for (int32_t x = 0; x < 9; x++) {
        uint32_t want = c.kind == ZV_FX_KIND_BGPICPART ? PixelAt(src->bitmap, 4 + x, 2 + y) : PixelAt(picture, x, y);
        ASSERT_EQ(WindowPixel(12 + x, 9 + y), want);
        // With layers on, the object lives only as a layer and the back store stays blue; with
        // layers off it is drawn into the back store.
        ASSERT_EQ(PixelAt(DisplayBackStore, 12 + x, 9 + y), c.layers ? 0x000040u : want)
            << "drawn for good only without layers";
      }
    if (c.layers) {
      ASSERT_EQ(CurrentTarget->layers.count, 1);
      const zvLayer* l = CurrentTarget->layers.first;
      EXPECT_EQ(l->kind, c.kind);
      EXPECT_EQ(l->id, p.id);
      EXPECT_EQ(l->x, 12);
      EXPECT_EQ(l->y, 9);
      EXPECT_EQ(l->width, 9);
      EXPECT_EQ(l->height, 7);
      // The layer draws from its object by id and holds no copy of its own.
      EXPECT_EQ(l->ownBitmap, nullptr) << "linked to its object";
      if (c.kind == ZV_FX_KIND_BGPICPART) {
        // The part's layer keeps its source origin (4, 2).
        EXPECT_EQ(l->sourceX, 4);
        EXPECT_EQ(l->sourceY, 2);
      }
    } else {
      EXPECT_EQ(CurrentTarget->layers.count, 0);
    }
    TearDown();
    SetUp();
  }
}

TEST_F(RunnerRecord, APartWithLayersIsCopiedAndHandedToItsLayer) {
  OpenRunnerDisplay(40, 30, 0x000040, true);
  MakeBrush(5, 4, 4, 0xFF0000);
  // Picture 6 with a layer of its own, made while it was selected.
  MakeBGPic(6, 30, 20, 0x00FF00);
  ASSERT_EQ(SelectBGPicTarget(6), 0);
  // Picture 6 gets a red 4x4 layer at (6, 4).
  ASSERT_EQ(AddLayer(OBJ_BRUSH, 5, 6, 4, 4, 4, nullptr, nullptr, nullptr, nullptr), 0);
  LeaveSelect();
  zvTransitionParams p = Record(ZV_FX_KIND_BGPICPART, 6, 0, 4, 2);
  // POS_RIGHT puts the 10-wide part against the display's right edge, giving x = 40 - 10 = 30;
  // partWithLayers asks for picture 6 composed with its layers.
  p.width = 10, p.height = 8, p.partX = POS_RIGHT, p.partY = 0, p.partWithLayers = 1;
  ASSERT_EQ(RunProbed(&p), 0);
  EXPECT_EQ(p.x, 30) << "the display position resolved against the display";
  ASSERT_EQ(CurrentTarget->layers.count, 1);
  const zvLayer* l = CurrentTarget->layers.first;
  // Id -1 with an own bitmap means the layer holds a copy and is not linked to picture 6.
  EXPECT_EQ(l->id, -1);
  ASSERT_NE(l->ownBitmap, nullptr);
  // The source origin is (4, 2), so part (2, 2) is picture (6, 4), the red layer's corner, and
  // part (0, 0) is picture (4, 2), which is green.
  EXPECT_EQ(PixelAt(l->ownBitmap, 2, 2), 0xFF0000u) << "the part as composed with its layers";
  EXPECT_EQ(PixelAt(l->ownBitmap, 0, 0), 0x00FF00u);
  // Display (32, 2) is part (2, 2).
  EXPECT_EQ(WindowPixel(32, 2), 0xFF0000u);
}

TEST_F(RunnerRecord, LayersAreShownHiddenRemovedAndUndone) {
  OpenRunnerDisplay(40, 30, 0x000040, true);
  MakeBrush(5, 6, 4, 0xFF0000);
  MakeBrush(7, 6, 4, 0x00FF00);
  // Layers from the bottom: 1 brush 5, 2 brush 7, 3 brush 5, 4 brush 5.
  for (auto [id, x] : {std::pair{5, 0}, std::pair{7, 8}, std::pair{5, 16}, std::pair{5, 24}})
    ASSERT_EQ(AddLayer(OBJ_BRUSH, id, x, 2, 6, 4, nullptr, nullptr, nullptr, nullptr), 0);
  // Layer 2 starts hidden and pending, and showing it must clear both.
  FindLayer(CurrentTarget, 2)->hidden = 1;
  FindLayer(CurrentTarget, 2)->pending = 1;

  zvTransitionParams show = Record(ZV_FX_KIND_LAYER, 2, 0);
  ASSERT_EQ(RunProbed(&show), 0);
  EXPECT_EQ(FindLayer(CurrentTarget, 2)->hidden, 0);
  EXPECT_EQ(FindLayer(CurrentTarget, 2)->pending, 0);
  // (8, 2) is layer 2's top-left pixel.
  EXPECT_EQ(WindowPixel(8, 2), 0x00FF00u);

  zvTransitionParams hide = Record(ZV_FX_KIND_HIDELAYER, 2, 0);
  ASSERT_EQ(RunProbed(&hide), 0);
  EXPECT_EQ(FindLayer(CurrentTarget, 2)->hidden, 1);
  EXPECT_EQ(WindowPixel(8, 2), 0x000040u) << "the effect showed what stays";
  EXPECT_EQ(CurrentTarget->layers.count, 4);

  // Undo level 2 of brush 5: the second-topmost, the one at x 16.
  zvTransitionParams undo = Record(ZV_FX_KIND_UNDO, 5, 0);
  undo.undoKind = OBJ_BRUSH;
  undo.undoLevel = 2;
  ASSERT_EQ(RunProbed(&undo), 0);
  ASSERT_EQ(CurrentTarget->layers.count, 3);
  // Layer numbers close up after the undo: the layer at x 24 is now layer 3, and layer 1 is
  // untouched.
  EXPECT_EQ(FindLayer(CurrentTarget, 3)->x, 24);
  EXPECT_EQ(FindLayer(CurrentTarget, 1)->x, 0);
  // Two layers of brush 5 are left: level 3 is not there.
  undo = Record(ZV_FX_KIND_UNDO, 5, 0);
  undo.undoKind = OBJ_BRUSH;
  undo.undoLevel = 3;
  // The failed undo returns 1041.
  EXPECT_EQ(RunProbed(&undo), 1041);

  zvTransitionParams remove = Record(ZV_FX_KIND_REMOVELAYER, 1, 0);
  ASSERT_EQ(RunProbed(&remove), 0);
  ASSERT_EQ(CurrentTarget->layers.count, 2);
  // Removing layer 1 (brush 5 at x 0) makes brush 7's layer the new layer 1.
  EXPECT_EQ(FindLayer(CurrentTarget, 1)->id, 7);
  EXPECT_EQ(WindowPixel(0, 2), 0x000040u);
}

TEST_F(RunnerRecord, ALayerShownUnderAnotherEndsUnderIt) {
  // The effect plays the layer's own picture over what lies under it; once
  // it is recorded the area shows the stack as it is, the layer above on top.
  OpenRunnerDisplay(40, 30, 0x000040, true);
  MakeBrush(5, 10, 8, 0xFF0000);
  MakeBrush(7, 10, 8, 0x00FF00);
  ASSERT_EQ(AddLayer(OBJ_BRUSH, 5, 4, 4, 10, 8, nullptr, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(AddLayer(OBJ_BRUSH, 7, 8, 6, 10, 8, nullptr, nullptr, nullptr, nullptr), 0);
  // Layer 1 starts hidden, so at first only the green layer 2 shows.
  FindLayer(CurrentTarget, 1)->hidden = 1;
  RefreshLayerArea(0, 0, 40, 30);
  // Each round shows layer 1, so the loop hides it again before every run.
  for (int32_t effect : {30, 0, 61}) {
    FindLayer(CurrentTarget, 1)->hidden = 1;
    RefreshLayerArea(0, 0, 40, 30);
    // (9, 7) lies where both layers overlap, so green shows on top; (5, 5) lies only in the hidden
    // layer 1.
    ASSERT_EQ(WindowPixel(9, 7), 0x00FF00u);
    ASSERT_EQ(WindowPixel(5, 5), 0x000040u);
    zvTransitionParams show = Record(ZV_FX_KIND_LAYER, 1, effect);
    ASSERT_EQ(RunTransition(&show), 0) << "effect " << effect;
    EXPECT_EQ(WindowPixel(5, 5), 0xFF0000u) << "effect " << effect;
    EXPECT_EQ(WindowPixel(9, 7), 0x00FF00u) << "effect " << effect << ": the upper layer stays on top";
  }
}

TEST_F(RunnerRecord, ObjectsWhollyOffTheDisplayPlayNoFrameButAreRecorded) {
  for (bool layers : {true, false}) {
    // Each position puts the 9x7 brush just past one edge: x -9 ends at column -1, x 40 starts
    // past the right edge, y -7 ends at row -1, and y 30 starts past the bottom.
    for (auto [x, y] : {std::pair{-9, 0}, std::pair{40, 0}, std::pair{0, -7}, std::pair{0, 30}}) {
      SCOPED_TRACE(testing::Message() << "layers " << layers << " at " << x << "," << y);
      OpenRunnerDisplay(40, 30, 0x000040, layers);
      MakePatternBrush(5, 9, 7, 5);
      zvTransitionParams p = Record(ZV_FX_KIND_BRUSH, 5, 113, x, y);  // not even the dispatch is reached
      ASSERT_EQ(RunProbed(&p), 0);
      EXPECT_EQ(frames, 0);
      EXPECT_TRUE(calls.empty());
      // Even without a frame, the object is recorded as a layer when layers are on.
      EXPECT_EQ(CurrentTarget->layers.count, layers ? 1 : 0);
      // With a zero-sized rectangle, the whole window must still be background.
      EXPECT_TRUE(OutsideUnchanged(0, 0, 0, 0, 0x000040));
      TearDown();
      SetUp();
    }
  }
  // A layer off the display is hidden at once.
  OpenRunnerDisplay(40, 30, 0x000040, true);
  MakePatternBrush(5, 9, 7, 5);
  // A layer at x 50 lies wholly off the 40-wide display.
  ASSERT_EQ(AddLayer(OBJ_BRUSH, 5, 50, 2, 9, 7, nullptr, nullptr, nullptr, nullptr), 0);
  zvTransitionParams hide = Record(ZV_FX_KIND_HIDELAYER, 1, 24);
  ASSERT_EQ(RunProbed(&hide), 0);
  EXPECT_EQ(frames, 0);
  EXPECT_EQ(CurrentTarget->layers.first->hidden, 1);
  // One pixel on the display is enough to play.
  zvTransitionParams brush = Record(ZV_FX_KIND_BRUSH, 5, 0, -8, 29);
  ASSERT_EQ(RunProbed(&brush), 0);
  EXPECT_EQ(frames, 1);
}

// Three frames of the whole picture; counts its frames.
static int32_t frameCalls = 0;
// A nonzero return from BeginEffectFrame ends the routine with 0; each frame draws one third of
// the rows, so height 9 gives rows 0..2, 3..5 and 6..8.
static int32_t ThreeFrames(zvTransitionParams* p) {
  for (int32_t i = 0; i < 3; i++) {
    if (BeginEffectFrame(p)) return 0;
    frameCalls++;
    DrawNewRect(p, 0, i * p->height / 3, p->width, p->height / 3);
    EndEffectFrame();
  }
  return 0;
}
// The routine draws one frame of the left half and then returns 1000, which RunTransition passes
// on.
static int32_t FailingEffect(zvTransitionParams* p) {
  if (BeginEffectFrame(p)) return 0;
  DrawNewRect(p, 0, 0, p->width / 2, p->height);
  EndEffectFrame();
  return 1000;
}

static void QuitAfterFirstFrame(void*) { vmEngine.QuitFlag = 1; }

TEST_F(RunnerRecord, AQuitEndsTheEffectButTheObjectIsStillRecorded) {
  OpenRunnerDisplay(40, 30, 0x000040, true);
  MakeBGPic(2, 40, 30, 0x00FF00);
  MakePatternBrush(5, 9, 9, 5);
  for (int32_t kind : {ZV_FX_KIND_BRUSH, ZV_FX_KIND_BGPIC}) {
    frameCalls = 0;
    vmEngine.QuitFlag = 0;
    // The override replaces the dispatched effect routine until it is reset to nullptr below.
    EffectRoutineOverride = ThreeFrames;
    SetFrameObserver(QuitAfterFirstFrame, nullptr);
    zvTransitionParams p = Record(kind, kind == ZV_FX_KIND_BRUSH ? 5 : 2, 0, 4, 4);
    EXPECT_EQ(RunTransition(&p), 0);
    SetFrameObserver(nullptr, nullptr);
    EffectRoutineOverride = nullptr;
    // The second BeginEffectFrame saw the quit, so only one frame was counted.
    EXPECT_EQ(frameCalls, 1) << "nothing is drawn after the quit";
    vmEngine.QuitFlag = 0;
  }
  // Despite the quit, picture 2 was displayed.
  EXPECT_EQ(DrawTarget.displayedBGPicId, 2);
  // The brush's layer went to picture 1, displayed at the time.
  EXPECT_EQ(FindBGPic(1)->layers.count, 1);
}

TEST_F(RunnerRecord, AFailedEffectRecordsNothing) {
  OpenRunnerDisplay(40, 30, 0x000040, false);
  MakeBGPic(2, 40, 30, 0x00FF00);
  MakePatternBrush(5, 8, 8, 5);
  EffectRoutineOverride = FailingEffect;
  zvTransitionParams brush = Record(ZV_FX_KIND_BRUSH, 5, 0, 4, 4);
  EXPECT_EQ(RunTransition(&brush), 1000);
  // The failed brush was not drawn into the back store even though layers are off.
  EXPECT_EQ(PixelAt(DisplayBackStore, 4, 4), 0x000040u);
  EXPECT_NE(WindowPixel(4, 4), 0x000040u) << "the frames drawn so far stay";
  zvTransitionParams bgpic = Record(ZV_FX_KIND_BGPIC, 2, 0);
  // The picture fails the same way, so picture 1 stays displayed.
  EXPECT_EQ(RunTransition(&bgpic), 1000);
  EffectRoutineOverride = nullptr;
  EXPECT_EQ(DrawTarget.displayedBGPicId, 1);
}
