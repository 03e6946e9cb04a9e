// The runner's checks and the effect it finally plays: target refusals,
// errors, the random draw, the replacement of whole-picture effects for
// other objects, and the reversed forms for disappearing objects.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "objects/draw_target.h"
#include "objects/layer_store.h"
#include "transitions/support/runner_probe.h"

// Uses RunnerTest's display, object helpers, RunProbed and the recorded calls list unchanged.
class RunnerChecks : public RunnerTest {};

// Each case selects a draw target and then asks for an effect. Every other object is refused and
// the selection is kept. The selected BGPic, the selected brush, or the brush whose mask is
// selected plays on the display instead.
TEST_F(RunnerChecks, SelectedTargetsRefuseExceptTheSelectedPictureOrBrushItself) {
  struct Case {
    const char* what;
    int32_t selectKind;  // OBJ_BGPIC, OBJ_BRUSH, OBJ_MASK, OBJ_ALPHACHANNEL
    int32_t selectId;
    int32_t kind, id;
    int32_t result;
  } cases[] = {
      {"other BGPic while one is selected", OBJ_BGPIC, 2, ZV_FX_KIND_BGPIC, 3, 1056},
      {"brush while a BGPic is selected", OBJ_BGPIC, 2, ZV_FX_KIND_BRUSH, 5, 1056},
      {"other brush while a brush is selected", OBJ_BRUSH, 6, ZV_FX_KIND_BRUSH, 5, 1082},
      {"BGPic while a brush is selected", OBJ_BRUSH, 5, ZV_FX_KIND_BGPIC, 2, 1082},
      {"other brush while a mask is selected", OBJ_MASK, 6, ZV_FX_KIND_BRUSH, 5, 1146},
      {"other brush while an alpha channel is selected", OBJ_ALPHACHANNEL, 6, ZV_FX_KIND_BRUSH, 5, 1166},
      {"the selected BGPic itself", OBJ_BGPIC, 2, ZV_FX_KIND_BGPIC, 2, 0},
      {"the selected brush itself", OBJ_BRUSH, 5, ZV_FX_KIND_BRUSH, 5, 0},
      {"the brush whose mask is selected", OBJ_MASK, 5, ZV_FX_KIND_BRUSH, 5, 0},
  };
  // Each case builds its objects on a fresh 32x24 display with layers enabled.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OpenRunnerDisplay(32, 24, 0x203040, true);
    MakeBGPic(2, 32, 24, 0x00FF00);
    MakeBGPic(3, 32, 24, 0x0000FF);
    MakePatternBrush(5, 8, 6, 1);
    // Brush 6 gets an all-set mask so that its mask can be selected.
    zvBrush* six = MakePatternBrush(6, 8, 6, 2);
    six->mask = MakeMask(six, [](int32_t, int32_t) { return true; });
    six->alpha = nullptr;
    // For the alpha-channel case, brush 6's mask is replaced by an 8x6 alpha plane, so that an
    // alpha channel is what gets selected.
    if (c.selectKind == OBJ_ALPHACHANNEL) {
      FreePlane(six->mask);
      six->mask = nullptr;
      six->alpha = AllocChunkyPlane(8, 6, 1);
    }
    zvBrush* five = FindBrush(5);
    // Brush 5 also gets a mask, so that the "brush whose mask is selected" case has a mask to
    // select.
    five->mask = MakeMask(five, [](int32_t, int32_t) { return true; });
    // A BGPic is selected through its own call; the other kinds go through SelectTarget.
    ASSERT_EQ(c.selectKind == OBJ_BGPIC ? SelectBGPicTarget(c.selectId) : SelectTarget(c.selectKind, c.selectId), 0);
    // Only calls made by this run are counted.
    calls.clear();
    zvTransitionParams p = Record(c.kind, c.id, 0, 3, 4);
    EXPECT_EQ(RunProbed(&p), c.result);
    // A refusal makes no effect call and leaves the target as selected.
    if (c.result != 0) {
      EXPECT_TRUE(calls.empty());
      EXPECT_EQ(DrawTarget.targetKind, c.selectKind) << "a refused call keeps the selection";
    } else {
      // On success, exactly one effect call is made and the target is back on the main window.
      EXPECT_EQ(calls.size(), 1u);
      EXPECT_EQ(DrawTarget.targetKind, OBJ_MAINWINDOW) << "the effect plays on the display";
    }
    // Reset between cases so that selections and objects do not leak into the next case.
    TearDown();
    SetUp();
  }
}

// Each failing request must return its code without calling an effect, adding a layer, changing
// the displayed BGPic, or leaving pictures in the params.
TEST_F(RunnerChecks, ErrorsOfEachKind) {
  struct Case {
    const char* what;
    bool layers;
    zvTransitionParams p;
    int32_t result;
  } cases[] = {
      {"no brush", true, Record(ZV_FX_KIND_BRUSH, 9, 0), 1173},
      {"no text object", true, Record(ZV_FX_KIND_TEXTOBJECT, 9, 0), 1174},
      {"no BGPic", true, Record(ZV_FX_KIND_BGPIC, 9, 0), 1176},
      {"no BGPic for a part", true, Record(ZV_FX_KIND_BGPICPART, 9, 0), 1176},
      {"show layer without layers", false, Record(ZV_FX_KIND_LAYER, 1, 0), 1078},
      {"hide layer without layers", false, Record(ZV_FX_KIND_HIDELAYER, 1, 0), 1078},
      {"remove layer without layers", false, Record(ZV_FX_KIND_REMOVELAYER, 1, 0), 1078},
      {"undo without layers", false, Record(ZV_FX_KIND_UNDO, 5, 0), 1078},
      {"layer out of range", true, Record(ZV_FX_KIND_LAYER, 3, 0), 1081},
      {"layer 0 (a name nobody has)", true, Record(ZV_FX_KIND_HIDELAYER, 0, 0), 1081},
      {"nothing to undo", true, Record(ZV_FX_KIND_UNDO, 7, 0), 1041},
      {"effect 113", true, Record(ZV_FX_KIND_BRUSH, 5, 113), 1055},
      {"effect 141", true, Record(ZV_FX_KIND_BRUSH, 5, 141), 1055},
      {"effect -2", true, Record(ZV_FX_KIND_BRUSH, 5, -2), 1055},
      {"effect 113 for a BGPic", true, Record(ZV_FX_KIND_BGPIC, 2, 113), 1055},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Layers are enabled only for the cases that need them; the "without layers" cases run with
    // layers off.
    OpenRunnerDisplay(32, 24, 0x203040, c.layers);
    MakeBGPic(2, 32, 24, 0x00FF00);
    MakePatternBrush(5, 8, 6, 1);
    MakePatternBrush(7, 8, 6, 2);
    // One brush 5 layer makes layer 1 valid, layer 3 out of range, and leaves brush 7 with nothing
    // to undo.
    if (c.layers) { ASSERT_EQ(AddLayer(OBJ_BRUSH, 5, 2, 2, 8, 6, nullptr, nullptr, nullptr, nullptr), 0); }
    int32_t layersBefore = CurrentTarget->layers.count;
    zvTransitionParams p = c.p;
    // Every undo case undoes brushes.
    if (p.kind == ZV_FX_KIND_UNDO) p.undoKind = OBJ_BRUSH;
    calls.clear();
    EXPECT_EQ(RunProbed(&p), c.result);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(CurrentTarget->layers.count, layersBefore) << "a failed call records nothing";
    // The display still shows BGPic 1, so no failure switched pictures.
    EXPECT_EQ(DrawTarget.displayedBGPicId, 1);
    // Neither picture pointer is left set after a failure.
    EXPECT_EQ(p.newPicture, nullptr);
    EXPECT_EQ(p.oldPicture, nullptr);
    TearDown();
    SetUp();
  }
}

// A 40x30 picture on a 32x24 display. The part's corner and size are checked against the picture
// before any effect is made.
TEST_F(RunnerChecks, PartsAreCheckedAgainstTheirPictureBeforeAnythingIsMade) {
  struct Case {
    int32_t x, y, width, height;
    int32_t result;
  } cases[] = {
      {-1, 0, 10, 10, 1153}, {0, -3, 10, 10, 1153}, {40, 0, 10, 10, 1216}, {0, 30, 10, 10, 1216},
      {0, 0, 0, 10, 1055},   {0, 0, 10, -4, 1055},  {39, 29, 10, 10, 0},
  };
  // Negative corners, corners at or past the picture's 40 or 30, and zero or negative sizes each
  // fail with their own code.
  for (const Case& c : cases) {
    OpenRunnerDisplay(32, 24, 0x203040, true);
    MakeBGPic(2, 40, 30, 0x00FF00);
    zvTransitionParams p = Record(ZV_FX_KIND_BGPICPART, 2, 0, c.x, c.y);
    p.width = c.width;
    p.height = c.height;
    // partX and partY are set so that they are not 0.
    p.partX = 1;
    p.partY = 1;
    EXPECT_EQ(RunProbed(&p), c.result) << c.x << "," << c.y << " " << c.width << "x" << c.height;
    if (c.result == 0) {
      // Cut at the picture's right and bottom edges.
      ASSERT_EQ(calls.size(), 1u);
      // Corner (39, 29) with size 10x10 is cut to 40 - 39 = 1 wide and 30 - 29 = 1 high.
      EXPECT_EQ(calls[0].record.width, 1);
      EXPECT_EQ(calls[0].record.height, 1);
    }
    TearDown();
    SetUp();
  }
}

// Effects come in pairs, each the other's reversed form. Ids outside the pairs map to themselves.
TEST_F(RunnerChecks, ReversedFormsForDisappearingObjects) {
  struct Case {
    int32_t effect, played;
  } cases[] = {{24, 25}, {25, 24}, {26, 27}, {27, 26}, {30, 31}, {31, 30}, {32, 33}, {33, 32},
               {38, 88}, {46, 96}, {88, 38}, {96, 46}, {0, 0},   {97, 97}, {115, 115}};
  // 0, 97 and 115 come back unchanged.
  for (const Case& c : cases) EXPECT_EQ(ReverseEffect(c.effect), c.played) << c.effect;

  // The removal kinds play the reversed form; showing plays the effect as given.
  for (int32_t kind : {ZV_FX_KIND_LAYER, ZV_FX_KIND_HIDELAYER, ZV_FX_KIND_REMOVELAYER, ZV_FX_KIND_UNDO}) {
    OpenRunnerDisplay(32, 24, 0x203040, true);
    MakePatternBrush(5, 8, 6, 1);
    ASSERT_EQ(AddLayer(OBJ_BRUSH, 5, 2, 2, 8, 6, nullptr, nullptr, nullptr, nullptr), 0);
    // Undo names the brush (5); the other kinds name layer 1. Every kind asks for effect 24.
    zvTransitionParams p = Record(kind, kind == ZV_FX_KIND_UNDO ? 5 : 1, 24);
    p.undoKind = OBJ_BRUSH;
    ASSERT_EQ(RunProbed(&p), 0) << kind;
    ASSERT_EQ(calls.size(), 1u);
    // Showing a layer plays 24 as given. Hiding, removing and undoing play its partner 25 with
    // reverse set.
    EXPECT_EQ(calls[0].record.effect, kind == ZV_FX_KIND_LAYER ? 24 : 25) << kind;
    EXPECT_EQ(calls[0].record.reverse, kind == ZV_FX_KIND_LAYER ? 0 : 1) << kind;
    TearDown();
    SetUp();
  }
}

// Whole-picture effects become effect 0 when played for a brush, and are kept for a BGPic. The ids
// just outside, such as 73 and 82, are kept for both.
TEST_F(RunnerChecks, WholePictureEffectsPlayHStripesForOtherObjects) {
  struct Case {
    int32_t effect;
    bool replaced;
  } cases[] = {{74, true},  {81, true},  {101, true}, {104, true}, {111, true}, {112, true},
               {118, true}, {131, true}, {73, false}, {82, false}, {110, false}, {132, false}};
  for (const Case& c : cases) {
    OpenRunnerDisplay(32, 24, 0x203040, true);
    MakeBGPic(2, 32, 24, 0x00FF00);
    MakePatternBrush(5, 8, 6, 1);
    zvTransitionParams brush = Record(ZV_FX_KIND_BRUSH, 5, c.effect, 4, 4);
    ASSERT_EQ(RunProbed(&brush), 0);
    // The params are rewritten with the effect that played, so a caller reading p.effect after the
    // run sees 0.
    EXPECT_EQ(brush.effect, c.replaced ? 0 : c.effect) << "the record reports what played";
    zvTransitionParams bgpic = Record(ZV_FX_KIND_BGPIC, 2, c.effect);
    ASSERT_EQ(RunProbed(&bgpic), 0);
    EXPECT_EQ(bgpic.effect, c.effect) << "background pictures play every effect";
    // The brush call is made first and the BGPic call second.
    ASSERT_EQ(calls.size(), 2u);
    // The effect passed to the call matches what the params report.
    EXPECT_EQ(calls[0].record.effect, brush.effect);
    TearDown();
    SetUp();
  }
}

// 20000 draws from seed 7. Every draw is in 0..139 and none is 113.
TEST_F(RunnerChecks, RandomEffectDrawsEveryIdButTheEmptyOne) {
  std::srand(7);
  std::set<int32_t> seen;
  for (int i = 0; i < 20000; i++) {
    int32_t e = RandomEffect();
    ASSERT_TRUE(e >= 0 && e <= 139 && e != 113) << e;
    seen.insert(e);
  }
  // 140 ids minus 113 leaves 139, so every other id was drawn at least once.
  EXPECT_EQ(seen.size(), 139u);
}

TEST_F(RunnerChecks, RandomEffectOnABrushIsResolvedAndReplacedBeforeItPlays) {
  // Seeds whose first draw is a whole-picture effect and one that is not
  // (nor a SCROLL effect).
  int32_t wholeSeed = -1, plainSeed = -1, plainEffect = -1;
  // Searches seeds 1 to 999 for two first draws: one whole-picture effect, and one plain effect.
  for (int32_t seed = 1; seed < 1000 && (wholeSeed < 0 || plainSeed < 0); seed++) {
    std::srand((unsigned)seed);
    int32_t e = RandomEffect();
    if (WholePictureOnly(e) && wholeSeed < 0) wholeSeed = seed;
    // The plain effect must not be 0, or it could not be told apart from a replacement, which also
    // reports 0.
    if (!WholePictureOnly(e) && !IsScrollEffect(e) && e != 0 && plainSeed < 0) plainSeed = seed, plainEffect = e;
  }
  // Fails here if no suitable seed was found, instead of running with -1.
  ASSERT_GT(wholeSeed, 0);
  ASSERT_GT(plainSeed, 0);
  OpenRunnerDisplay(32, 24, 0x203040, false);
  MakePatternBrush(5, 8, 6, 1);
  // Reseeding makes the runner's own draw repeat the draw found above.
  std::srand((unsigned)wholeSeed);
  zvTransitionParams p = Record(ZV_FX_KIND_BRUSH, 5, ZV_FX_RANDOMEFFECT);
  ASSERT_EQ(RunProbed(&p), 0);
  // The random whole-picture effect was resolved, then replaced by 0.
  EXPECT_EQ(p.effect, 0);
  std::srand((unsigned)plainSeed);
  p = Record(ZV_FX_KIND_BRUSH, 5, ZV_FX_RANDOMEFFECT);
  ASSERT_EQ(RunProbed(&p), 0);
  // The plain random effect is reported as drawn.
  EXPECT_EQ(p.effect, plainEffect);
  ASSERT_EQ(calls.size(), 2u);
  // The second call received that same plain effect.
  EXPECT_EQ(calls[1].record.effect, plainEffect);
}
