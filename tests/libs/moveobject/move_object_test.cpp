// The move engine on a small display in memory under the virtual clock:
// every frame wait is watched, and the moving layer's position (and anim
// frame) is recorded there, so that each path is checked frame by frame
// against its rules; plus what the move leaves behind on the display, in
// the layer list and in the back store, its refusals, and a quit halfway.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "gfx/pixel_format.h"
#include "gfx/plane.h"
#include "gfx/raster.h"
#include "libs/moveobject/move_object.h"
#include "objects/anim_store.h"
#include "objects/draw_target.h"
#include "objects/layer_store.h"
#include "objects/sprite_store.h"
#include "objects/text_objects.h"
#include "platform/display/frame_log.h"
#include "platform/display/frame_pacing.h"
#include "platform/system/clock.h"
#include "tests/libs/support/library_machine.h"
#include "tests/libs/support/memory_display.h"
#include "tests/libs/support/rgb_pixels.h"
#include "vm/state.h"

namespace {

constexpr int32_t kWidth = 320, kHeight = 200;
constexpr uint32_t kBackground = 0x204060;

struct Seen {
  int32_t x, y, frame, layers;
};

// The positions from `from` (not included) toward `to` in steps of `step`,
// the last one held at `to`.
std::vector<int32_t> Ramp(int32_t from, int32_t to, int32_t step) {
  std::vector<int32_t> out;
  int32_t v = from;
  while (v != to) {
    v = to > v ? std::min(v + step, to) : std::max(v - step, to);
    out.push_back(v);
  }
  return out;
}

std::vector<int32_t> Join(std::initializer_list<std::vector<int32_t>> parts) {
  std::vector<int32_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

std::vector<int32_t> Repeat(int32_t value, size_t count) { return std::vector<int32_t>(count, value); }

class MoveObjectTest : public LibraryMachine {
 protected:
  void SetUp() override {
    LibraryMachine::SetUp();
    SelectClock(ZV_CLOCK_VIRTUAL);
    ResetFramePacing();
    for (const char* lib : {"graphics", "brush", "bgpic", "layers", "anim", "moveobject"}) OpenLibrary(lib);
    ASSERT_NO_FATAL_FAILURE(OpenMemoryDisplay(kWidth, kHeight, kBackground, &window));
    SetFrameObserver(Observe, this);
  }
  void TearDown() override {
    SetFrameObserver(nullptr, nullptr);
    vmEngine.QuitFlag = 0;
    FreeAllSprites();
    FreeAllTextObjects();
    FreeAllAnims();
    FreeAllBrushes();
    FreeAllBGPics();
    CloseMemoryDisplay(window);
    SelectClock(ZV_CLOCK_MONOTONIC);
    LibraryMachine::TearDown();
  }

  // At every frame wait: the watched layer (else the top layer) of the
  // displayed picture, and a quit when the frame asked for one is reached.
  static void Observe(void* context) {
    auto* self = static_cast<MoveObjectTest*>(context);
    const zvBGPic* t = CurrentTarget;
    int32_t count = 0;
    for (const zvLayer* l = t->layers.first; l != nullptr; l = l->next) count++;
    const zvLayer* l = self->watched != nullptr ? self->watched : t->layers.last;
    const zvSpriteInstance* sprite = t->sprites;
    if (sprite != nullptr) {
      self->seen.push_back({sprite->x, sprite->y, sprite->frame, count});
    } else if (l == nullptr) {
      self->seen.push_back({-99999, -99999, -1, count});
    } else {
      self->seen.push_back({l->x, l->y, l->frame, count});
    }
    if ((int32_t)self->seen.size() == self->quitAt) vmEngine.QuitFlag = 1;
  }

  static void MakeBrush(int32_t id, int32_t width, int32_t height, uint32_t colour) {
    zvBitmap* bm = AllocScreenBitmap(width, height);
    ASSERT_NE(bm, nullptr);
    FillRectRGB(bm, 0, 0, width, height, colour);
    ASSERT_EQ(AddBrushRecord(id, width, height, nullptr, bm, -1, nullptr, nullptr), 0);
  }
  // An anim in memory whose frame k is filled with colours[k].
  static void MakeAnim(int32_t id, int32_t width, int32_t height, const std::vector<uint32_t>& colours) {
    zvAnim* a = NewAnim(id, (int32_t)colours.size(), 0);
    ASSERT_NE(a, nullptr);
    a->width = width;
    a->height = height;
    a->keyColor = -1;
    for (size_t k = 0; k < colours.size(); k++) {
      a->bitmaps[k] = AllocScreenBitmap(width, height);
      FillRectRGB(a->bitmaps[k], 0, 0, width, height, colours[k]);
    }
    LinkAnim(a);
  }
  // A sprite whose frame k (from 0) is filled with colours[k].
  static void MakeSprite(int32_t id, int32_t width, int32_t height, const std::vector<uint32_t>& colours) {
    zvSprite* s = NewSprite(id, width, height, (int32_t)colours.size(), -1);
    ASSERT_NE(s, nullptr);
    for (size_t k = 0; k < colours.size(); k++) {
      s->frameBitmaps[k] = AllocScreenBitmap(width, height);
      FillRectRGB(s->frameBitmaps[k], 0, 0, width, height, colours[k]);
    }
    LinkSprite(s);
  }
  static void MakeTextObject(int32_t id, int32_t width, int32_t height, uint32_t colour) {
    auto* t = static_cast<zvTextObject*>(std::calloc(1, sizeof(zvTextObject)));
    t->bitmap = AllocScreenBitmap(width, height);
    FillRectRGB(t->bitmap, 0, 0, width, height, colour);
    t->width = width;
    t->height = height;
    t->id = id;
    AppendTextObject(t);
  }
  uint32_t Shown(int32_t x, int32_t y) const { return PixelOf(window, x, y); }
  uint32_t Stored(int32_t x, int32_t y) const { return PixelOf(DisplayBackStore, x, y); }
  static int32_t LayerCount() {
    int32_t n = 0;
    for (const zvLayer* l = CurrentTarget->layers.first; l != nullptr; l = l->next) n++;
    return n;
  }

  std::vector<int32_t> Xs() const {
    std::vector<int32_t> out;
    for (const Seen& s : seen) out.push_back(s.x);
    return out;
  }
  std::vector<int32_t> Ys() const {
    std::vector<int32_t> out;
    for (const Seen& s : seen) out.push_back(s.y);
    return out;
  }
  std::vector<int32_t> Frames() const {
    std::vector<int32_t> out;
    for (const Seen& s : seen) out.push_back(s.frame);
    return out;
  }

  int32_t Move(int32_t type, int32_t id, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t speed = -1,
               int32_t frameStep = -1, int32_t path = 0) {
    seen.clear();
    return MoveObject(L, type, id, x1, y1, x2, y2, speed, frameStep, path);
  }

  // Runs a script with the record of frames started afresh.
  int32_t Script(const std::string& source) {
    seen.clear();
    return RunScript(source);
  }

  zvBitmap* window = nullptr;
  std::vector<Seen> seen;
  const zvLayer* watched = nullptr;
  int32_t quitAt = -1;
};

TEST_F(MoveObjectTest, StraightMovesTakeOneFramePerStepWithTheLastHeld) {
  MakeBrush(1, 20, 10, 0xFF0000);
  struct Case {
    int32_t speed, x1, y1, x2, y2;
    std::vector<int32_t> xs, ys;
  } cases[] = {
      {-1, 0, 0, 100, 0, Ramp(0, 100, 10), Repeat(0, 10)},                       // 10 frames
      {-2, 0, 0, 100, 0, {15, 30, 45, 60, 75, 90, 100}, Repeat(0, 7)},           // 7, the last held
      {-3, 0, 0, 100, 0, Ramp(0, 100, 5), Repeat(0, 20)},                        // 20
      {30, 0, 0, 100, 0, {30, 60, 90, 100}, Repeat(0, 4)},                       // a step of its own
      {-2, 100, 5, 0, 5, {85, 70, 55, 40, 25, 10, 0}, Repeat(5, 7)},             // to the left
      {-1, 7, 0, 7, 45, Repeat(7, 5), {10, 20, 30, 40, 45}},                     // down
      {-1, 7, 45, 7, 0, Repeat(7, 5), {35, 25, 15, 5, 0}},                       // up
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("speed " + std::to_string(c.speed) + " from " + std::to_string(c.x1) + "," + std::to_string(c.y1));
    ASSERT_EQ(Move(OBJ_BRUSH, 1, c.x1, c.y1, c.x2, c.y2, c.speed), 0);
    EXPECT_EQ(Xs(), c.xs);
    EXPECT_EQ(Ys(), c.ys);
  }
  EXPECT_EQ(LayerCount(), 0);
}

TEST_F(MoveObjectTest, CoordinatesAreResolvedAndHeldJustOutsideTheTarget) {
  MakeBrush(1, 20, 10, 0xFF0000);
  struct Case {
    int32_t x1, y1, x2, y2, speed;
    std::vector<int32_t> xs, ys;
  } cases[] = {
      {-5000, 0, 0, 0, -1, {-10, 0}, {0, 0}},              // from -width
      {0, -5000, 0, 0, -1, {0}, {0}},                      // from -height
      {300, 0, 5000, 0, -1, {310, 320}, {0, 0}},           // to the target's width
      {0, 190, 0, 900, -1, {0}, {200}},                    // to its height
      {-5000, 0, -6000, 0, -1, {}, {}},                    // both held at -width: nothing to do
      {40, 30, 40, 30, -1, {}, {}},                        // start = end: nothing to do
      {-50000, -100000, -100000, -100000, 100, {80, 150}, {95, 95}},  // #LEFTOUT, #CENTER
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x1) + "," + std::to_string(c.y1) + " to " + std::to_string(c.x2) + "," +
                 std::to_string(c.y2));
    ASSERT_EQ(Move(OBJ_BRUSH, 1, c.x1, c.y1, c.x2, c.y2, c.speed), 0);
    EXPECT_EQ(Xs(), c.xs);
    EXPECT_EQ(Ys(), c.ys);
  }
  // The moves that had nothing to do drew nothing.
  EXPECT_EQ(Shown(45, 35), kBackground);
  EXPECT_EQ(Stored(45, 35), kBackground);
}

TEST_F(MoveObjectTest, WithLayersOffTheObjectEndsDrawnAndNoLayerStays) {
  MakeBrush(1, 20, 10, 0xFF0000);
  ASSERT_EQ(Move(OBJ_BRUSH, 1, 0, 0, 100, 40), 0);
  ASSERT_EQ(seen.size(), 10u);
  for (const Seen& s : seen) EXPECT_EQ(s.layers, 1);  // the run's own layer
  EXPECT_EQ(LayerCount(), 0);
  EXPECT_EQ(DrawTarget.layersOn, 0);
  for (auto [x, y] : {std::pair{100, 40}, {119, 49}}) {
    EXPECT_EQ(Shown(x, y), 0xFF0000u);
    EXPECT_EQ(Stored(x, y), 0xFF0000u);
  }
  EXPECT_EQ(Shown(5, 2), kBackground);   // the start was left
  EXPECT_EQ(Shown(99, 40), kBackground);
  EXPECT_EQ(Stored(5, 2), kBackground);
}

TEST_F(MoveObjectTest, WithLayersOffAnOldLayerOfTheObjectIsLeftAlone) {
  MakeBrush(1, 20, 10, 0xFF0000);
  ASSERT_EQ(Script("EnableLayers()\nDisplayBrush(1, 0, 100)\nDisableLayers()"), 0);
  zvLayer* old = CurrentTarget->layers.first;
  ASSERT_NE(old, nullptr);
  ASSERT_EQ(Move(OBJ_BRUSH, 1, 0, 0, 50, 0), 0);
  EXPECT_EQ(Xs(), Ramp(0, 50, 10));
  for (const Seen& s : seen) EXPECT_EQ(s.layers, 2);
  ASSERT_EQ(LayerCount(), 1);
  EXPECT_EQ(CurrentTarget->layers.first, old);
  EXPECT_EQ(old->x, 0);
  EXPECT_EQ(old->y, 100);
  EXPECT_EQ(Stored(55, 5), 0xFF0000u);
  EXPECT_EQ(Shown(55, 5), 0xFF0000u);
}

TEST_F(MoveObjectTest, WithLayersOnTheMostRecentLayerOfTheObjectMoves) {
  MakeBrush(1, 20, 10, 0xFF0000);
  MakeBrush(2, 20, 10, 0x00FF00);
  MakeBrush(3, 20, 10, 0x0000FF);
  ASSERT_EQ(Script("EnableLayers()\nDisplayBrush(1, 0, 0)\nDisplayBrush(2, 0, 50)\nDisplayBrush(1, 0, 100)"), 0);
  watched = FindLayer(CurrentTarget, 3);
  ASSERT_EQ(Move(OBJ_BRUSH, 1, 0, 100, 50, 100), 0);
  EXPECT_EQ(Xs(), Ramp(0, 50, 10));
  ASSERT_EQ(LayerCount(), 3);
  EXPECT_EQ(FindLayer(CurrentTarget, 1)->x, 0);
  EXPECT_EQ(FindLayer(CurrentTarget, 3)->x, 50);
  EXPECT_EQ(Shown(5, 105), kBackground);
  EXPECT_EQ(Shown(55, 105), 0xFF0000u);
  EXPECT_EQ(Shown(5, 5), 0xFF0000u);
  EXPECT_EQ(Stored(55, 105), kBackground);  // layers never reach the back store
  // An object without a layer gets one, which stays where the move ended.
  watched = nullptr;
  ASSERT_EQ(Move(OBJ_BRUSH, 3, 0, 150, 30, 150), 0);
  EXPECT_EQ(Xs(), Ramp(0, 30, 10));
  ASSERT_EQ(LayerCount(), 4);
  const zvLayer* added = FindLayer(CurrentTarget, 4);
  EXPECT_EQ(added->kind, OBJ_BRUSH);
  EXPECT_EQ(added->id, 3);
  EXPECT_EQ(added->x, 30);
  EXPECT_EQ(Shown(35, 155), 0x0000FFu);
  EXPECT_EQ(DrawTarget.layersOn, 1);
}

TEST_F(MoveObjectTest, LayerMovesTakeNumbersNamesAndTheLayersOwnPosition) {
  MakeBrush(1, 20, 10, 0xFF0000);
  MakeBrush(2, 20, 10, 0x00FF00);
  ASSERT_EQ(Script("EnableLayers()\nDisplayBrush(1, 30, 20)\nDisplayBrush(2, 0, 80)\nSetLayerName(2, \"ship\")"), 0);
  watched = FindLayer(CurrentTarget, 1);
  ASSERT_EQ(Script("MoveLayer(1, #USELAYERPOSITION, #USELAYERPOSITION, 60, #USELAYERPOSITION)"), 0);
  EXPECT_EQ(Xs(), Ramp(30, 60, 10));
  EXPECT_EQ(Ys(), Repeat(20, 3));
  watched = nullptr;
  EXPECT_EQ(FindLayer(CurrentTarget, 1)->x, 60);
  EXPECT_EQ(FindLayer(CurrentTarget, 1)->y, 20);
  ASSERT_EQ(Script("MoveLayer(\"ship\", 0, 80, 0, 50, 15)"), 0);
  EXPECT_EQ(Ys(), (std::vector<int32_t>{65, 50}));
  EXPECT_EQ(Shown(5, 55), 0x00FF00u);
  EXPECT_EQ(Shown(5, 85), kBackground);
}

TEST_F(MoveObjectTest, TextObjectsMoveAndStayDrawn) {
  MakeTextObject(4, 16, 8, 0xFFFF00);
  ASSERT_EQ(Script("MoveTextObject(4, 0, 0, 30, 12, 15)"), 0);
  EXPECT_EQ(Xs(), (std::vector<int32_t>{15, 30}));
  EXPECT_EQ(Ys(), (std::vector<int32_t>{6, 12}));
  EXPECT_EQ(LayerCount(), 0);
  EXPECT_EQ(Stored(30, 12), 0xFFFF00u);
  EXPECT_EQ(Shown(45, 19), 0xFFFF00u);
  EXPECT_EQ(Shown(29, 12), kBackground);
}

TEST_F(MoveObjectTest, DiagonalsSpreadTheRemainderOverTheFirstFrames) {
  MakeBrush(1, 20, 10, 0xFF0000);  // wider than high
  MakeBrush(2, 10, 20, 0x00FF00);  // higher than wide
  MakeBrush(3, 10, 10, 0x0000FF);  // square
  struct Case {
    const char* what;
    int32_t id, x1, y1, x2, y2;
    std::vector<int32_t> xs, ys;
  } cases[] = {
      {"wide: y by 37 / 10, 7 extra pixels", 1, 0, 0, 100, 37, Ramp(0, 100, 10),
       {4, 8, 12, 16, 20, 24, 28, 31, 34, 37}},
      {"wide, up and to the left", 1, 100, 50, 0, 13, Ramp(100, 0, 10), {46, 42, 38, 34, 30, 26, 22, 19, 16, 13}},
      {"high: x by 37 / 10, 7 extra pixels", 2, 0, 0, 37, 100, {4, 8, 12, 16, 20, 24, 28, 31, 34, 37},
       Ramp(0, 100, 10)},
      {"square: no spreading, x goes on alone", 3, 0, 0, 37, 100,
       Join({Ramp(0, 30, 3), {33, 36, 37}}), Join({Ramp(0, 100, 10), Repeat(100, 3)})},
      {"square: an x step of 0 becomes 1", 3, 0, 0, 5, 100, {0, 1, 2, 3, 4, 5, 5, 5, 5, 5}, Ramp(0, 100, 10)},
      {"wide: y step 0, the remainder alone", 1, 0, 0, 100, 3, Ramp(0, 100, 10), {1, 2, 3, 3, 3, 3, 3, 3, 3, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(Move(OBJ_BRUSH, c.id, c.x1, c.y1, c.x2, c.y2), 0);
    EXPECT_EQ(Xs(), c.xs);
    EXPECT_EQ(Ys(), c.ys);
  }
}

// The positions the special paths give, built from their rules: swings as
// ramps between their turning points, waves and curves from their formulas.
TEST_F(MoveObjectTest, SpecialPathsFollowTheirRules) {
  MakeBrush(1, 20, 10, 0xFF0000);
  const double pi = 3.14159265358979323846;
  // SINE from (0, 100) to (300, 100) at 10: 30 frames on the wave, index
  // starting at (79 - 30 * 2 mod 79) = 19 and advancing by 10 / 4 = 2; then
  // one frame at the end y.
  std::vector<int32_t> sineYs, bigSineYs, lowerYs, upperYs;
  for (int32_t k = 0; k < 30; k++) sineYs.push_back(100 + (int32_t)(50 * std::sin(0.08 * ((19 + 2 * k) % 79 + 1))));
  sineYs.push_back(100);
  // BIGSINE at 7: 43 frames, index from 79 - 43 = 36 by 1, amplitude 100.
  for (int32_t k = 0; k < 43; k++) bigSineYs.push_back(60 + (int32_t)(100 * std::sin(0.08 * ((36 + k) % 79 + 1))));
  bigSineYs.push_back(60);
  // The curves from (0, 50) to (100, 50) at 10: the distance travelled
  // before each frame, 0, 10, ..., 80; the arriving frame at the end y.
  for (int32_t t = 0; t < 90; t += 10) {
    int32_t off = (int32_t)(150 * std::sin(pi / 100 * (t + 1)));
    lowerYs.push_back(50 + off);
    upperYs.push_back(50 - off);
  }
  lowerYs.push_back(50);
  upperYs.push_back(50);
  struct Case {
    const char* what;
    int32_t path, x1, y1, x2, y2, speed;
    std::vector<int32_t> xs, ys;
  } cases[] = {
      {"SMOOTHOUT slows from 60 before the end by 1 a frame", ZV_PATH_SMOOTHOUT, 0, 0, 100, 0, 10,
       Join({{10, 20, 30, 40, 49, 57, 64, 70, 75, 79, 82, 84, 85}, Ramp(85, 100, 1)}), Repeat(0, 28)},
      {"SMOOTHOUT at 15 slows by 2 from the start", ZV_PATH_SMOOTHOUT, 0, 0, 60, 0, 15,
       Join({{13, 24, 33, 40, 45, 48, 49}, Ramp(49, 60, 1)}), Repeat(0, 18)},
      {"SMOOTHOUT on y", ZV_PATH_SMOOTHOUT, 0, 0, 0, 40, 10, Repeat(0, 7), {9, 17, 24, 30, 35, 39, 40}},
      {"BOUNCE: +16, -8, +4, -2, +1 steps past the end, step 10 5 3 2 1 1", ZV_PATH_BOUNCE, 0, 0, 100, 0, 10,
       Join({Ramp(0, 100, 10), Ramp(100, 260, 10), Ramp(260, 20, 5), Ramp(20, 140, 3), Ramp(140, 80, 2),
             Ramp(80, 110, 1), Ramp(110, 100, 1)}),
       Repeat(0, 10 + 16 + 48 + 40 + 30 + 30 + 10)},
      {"BOUNCE to the left", ZV_PATH_BOUNCE, 50, 0, 40, 0, 10,
       Join({{40}, Ramp(40, -120, 10), Ramp(-120, 120, 5), Ramp(120, 0, 3), Ramp(0, 60, 2), Ramp(60, 30, 1),
             Ramp(30, 40, 1)}),
       Repeat(0, 1 + 16 + 48 + 40 + 30 + 30 + 10)},
      {"DAMPED: to +8 steps at 8, back at 4", ZV_PATH_DAMPED, 0, 0, 100, 0, 10,
       Join({Ramp(0, 100, 10), Ramp(100, 180, 8), Ramp(180, 100, 4)}), Repeat(0, 10 + 10 + 20)},
      {"DAMPED downwards", ZV_PATH_DAMPED, 0, 0, 0, 30, 10, Repeat(0, 3 + 10 + 20),
       Join({Ramp(0, 30, 10), Ramp(30, 110, 8), Ramp(110, 30, 4)})},
      {"DAMPED diagonal: both axes swing", ZV_PATH_DAMPED, 0, 0, 100, 50, 10,
       Join({Ramp(0, 100, 10), Ramp(100, 180, 8), Ramp(180, 100, 4)}),
       Join({Ramp(0, 50, 5), Ramp(50, 130, 8), Ramp(130, 50, 4)})},
      {"SINE", ZV_PATH_SINE, 0, 100, 300, 100, 10, Join({Ramp(0, 300, 10), {300}}), sineYs},
      {"BIGSINE", ZV_PATH_BIGSINE, 0, 60, 300, 60, 7, Join({Ramp(0, 300, 7), {300}}), bigSineYs},
      {"LOWERCURVE", ZV_PATH_LOWERCURVE, 0, 50, 100, 50, 10, Ramp(0, 100, 10), lowerYs},
      {"UPPERCURVE", ZV_PATH_UPPERCURVE, 0, 50, 100, 50, 10, Ramp(0, 100, 10), upperYs},
      {"SINE on a vertical move is straight", ZV_PATH_SINE, 5, 0, 5, 30, 10, Repeat(5, 3), Ramp(0, 30, 10)},
      {"a curve on a diagonal is straight", ZV_PATH_UPPERCURVE, 0, 0, 30, 3, 10, Ramp(0, 30, 10), {1, 2, 3}},
      {"an unknown path is straight", 99, 0, 0, 30, 0, 10, Ramp(0, 30, 10), Repeat(0, 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(Move(OBJ_BRUSH, 1, c.x1, c.y1, c.x2, c.y2, c.speed, -1, c.path), 0);
    EXPECT_EQ(Xs(), c.xs);
    EXPECT_EQ(Ys(), c.ys);
  }
  // The sine waves around y = 100 with amplitude 50 (truncated toward 0)
  // and ends there.
  ASSERT_EQ(Move(OBJ_BRUSH, 1, 0, 100, 300, 100, 10, -1, ZV_PATH_SINE), 0);
  int32_t low = 1000, high = -1000;
  for (int32_t y : Ys()) low = std::min(low, y), high = std::max(high, y);
  EXPECT_EQ(high, 149);
  EXPECT_EQ(low, 51);
  EXPECT_EQ(Ys().back(), 100);
  EXPECT_EQ(Stored(300, 100), 0xFF0000u);
  // The largest step a script can give swings far out of every display and
  // still comes back to the end; BOUNCE's last phase crawls back at 1 pixel
  // a frame from a whole step away, so that one is ended by a quit.
  for (int32_t path = 0; path <= ZV_PATH_UPPERCURVE; path++) {
    SCOPED_TRACE("path " + std::to_string(path));
    quitAt = 1000;
    ASSERT_EQ(Move(OBJ_BRUSH, 1, 0, 100, 300, 100, 2147483647, -1, path), 0);
    vmEngine.QuitFlag = 0;
    if (path == ZV_PATH_BOUNCE) {
      EXPECT_EQ(seen.size(), 1000u);
    } else {
      ASSERT_LT(seen.size(), 100u);
      EXPECT_EQ(Xs().back(), 300);
      EXPECT_EQ(Ys().back(), 100);
    }
    for (const Seen& f : seen) EXPECT_LE(std::abs(f.x), 1 << 30);
  }
}

TEST_F(MoveObjectTest, AnimsAdvanceTheirFrameEveryFrameStep) {
  const std::vector<uint32_t> colours = {0x110000, 0x220000, 0x330000, 0x440000};
  MakeAnim(1, 10, 10, colours);
  struct Case {
    int32_t frameStep;
    std::vector<int32_t> frames;
  } cases[] = {
      {-1, {0, 1, 2, 3, 0, 1, 2, 3, 0, 1}},
      {1, {0, 1, 2, 3, 0, 1, 2, 3, 0, 1}},
      {3, {0, 0, 0, 1, 1, 1, 2, 2, 2, 3}},
      {0, {0, 1, 2, 3, 0, 1, 2, 3, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("frame step " + std::to_string(c.frameStep));
    ASSERT_EQ(Move(OBJ_ANIM, 1, 0, 0, 100, 0, -1, c.frameStep), 0);
    EXPECT_EQ(Xs(), Ramp(0, 100, 10));
    EXPECT_EQ(Frames(), c.frames);
    // The frame it was on at the end is drawn there.
    EXPECT_EQ(Stored(105, 5), colours[c.frames.back()]);
    EXPECT_EQ(Shown(105, 5), colours[c.frames.back()]);
  }
  EXPECT_EQ(LayerCount(), 0);
  // The command's seventh argument is the frame step, its eighth the path.
  ASSERT_EQ(Script("MoveAnim(1, 0, 0, 100, 0, #NORMALSPEED, 3)"), 0);
  EXPECT_EQ(Frames(), cases[2].frames);
  ASSERT_EQ(Script("MoveAnim(1, 0, 0, 100, 0, 25, 1, #DAMPED)"), 0);
  EXPECT_EQ(Xs(), Join({Ramp(0, 100, 25), Ramp(100, 300, 19), Ramp(300, 100, 10)}));
  // With layers on the anim layer stays, on the frame it reached.
  ASSERT_EQ(Script("EnableLayers()\nMoveAnim(1, 0, 0, 30, 0, 10, 2)"), 0);
  EXPECT_EQ(Frames(), (std::vector<int32_t>{0, 0, 1}));
  ASSERT_EQ(LayerCount(), 1);
  EXPECT_EQ(CurrentTarget->layers.first->kind, OBJ_ANIM);
  EXPECT_EQ(CurrentTarget->layers.first->frame, 1);
  EXPECT_EQ(Shown(35, 5), colours[1]);
}

TEST_F(MoveObjectTest, TheSeventhArgumentOfTheOtherCommandsIsThePath) {
  MakeBrush(1, 20, 10, 0xFF0000);
  ASSERT_EQ(Script("MoveBrush(1, 0, 50, 100, 50, 10, #LOWERCURVE)"), 0);
  ASSERT_EQ(seen.size(), 10u);
  EXPECT_GT(seen[4].y, 150);
  ASSERT_EQ(Script("MoveBrush(1, 0, 50, 100, 50)"), 0);
  EXPECT_EQ(Ys(), Repeat(50, 10));
}

TEST_F(MoveObjectTest, RefusalsAndMissingObjectsComeBeforeAnythingIsDrawn) {
  MakeBrush(1, 20, 10, 0xFF0000);
  MakeSprite(1, 8, 8, {0x00FF00});
  struct Case {
    const char* script;
    int32_t code;
  } cases[] = {
      {"MoveBrush(1, 0, 0, 10, 0, 0)", 1055},
      {"MoveBrush(1, 0, 0, 10, 0, -4)", 1055},
      {"MoveBrush(9, 0, 0, 10, 0)", 1173},
      {"MoveAnim(9, 0, 0, 10, 0)", 1175},
      {"MoveTextObject(9, 0, 0, 10, 0)", 1174},
      {"MoveSprite(9, 0, 0, 10, 0)", 1218},
      {"MoveSprite(1, 0, 0, 10, 0, 0)", 1055},
      {"MoveLayer(1, 0, 0, 10, 0)", 1078},
      {"EnableLayers()\nMoveLayer(1, 0, 0, 10, 0)", 1081},
      {"EnableLayers()\nDisplayBrush(1, 0, 0)\nMoveLayer(\"nameless\", 0, 0, 10, 0)", 1081},
      {"MoveLayer({}, 0, 0, 10, 0)", 1182},
      {"EnableLayers()\nMoveSprite(1, 0, 0, 10, 0)", 1161},
      {"EnableLayers()\nDisplayBrush(1, 50, 50)\nDisableLayers()\nMoveSprite(1, 0, 0, 10, 0)", 1161},
      {"EnableLayers()\nSelectBGPic(1)\nMoveBrush(1, 0, 0, 10, 0)", 1056},
      {"SelectBrush(1)\nMoveBrush(1, 0, 0, 10, 0)", 1082},
      {"SelectMask(1)\nMoveBrush(1, 0, 0, 10, 0)", 1146},
      {"SelectAlphaChannel(1)\nMoveBrush(1, 0, 0, 10, 0)", 1166},
      {"BeginDoubleBuffer()\nMoveBrush(1, 0, 0, 10, 0)", 1228},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    EXPECT_EQ(Script(c.script), c.code);
    EXPECT_TRUE(seen.empty());
    if (DrawTarget.doubleBufferOn) StopDoubleBuffer();
    if (DrawTarget.targetKind != OBJ_MAINWINDOW) LeaveSelect();
    FreeBGPicLayers(CurrentTarget, 0);
    DrawTarget.layersOn = 0;
    EXPECT_EQ(Shown(25, 5), kBackground);  // where only a move would draw
    EXPECT_EQ(FindSpriteInstance(1), nullptr);
  }
}

TEST_F(MoveObjectTest, SpritesAreShownMovedAndSteppedWithoutLayers) {
  const std::vector<uint32_t> colours = {0x00A000, 0x00B000, 0x00C000};
  MakeSprite(1, 16, 8, colours);
  ASSERT_EQ(FindSpriteInstance(1), nullptr);
  ASSERT_EQ(Move(OBJ_SPRITE, 1, 0, 0, 100, 20, -1, 2), 0);
  EXPECT_EQ(Xs(), Ramp(0, 100, 10));
  EXPECT_EQ(Ys(), Ramp(0, 20, 2));
  EXPECT_EQ(Frames(), (std::vector<int32_t>{1, 1, 2, 2, 3, 3, 1, 1, 2, 2}));
  for (const Seen& s : seen) EXPECT_EQ(s.layers, 0);
  const zvSpriteInstance* shown = FindSpriteInstance(1);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->x, 100);
  EXPECT_EQ(shown->y, 20);
  EXPECT_EQ(Shown(104, 24), colours[1]);
  EXPECT_EQ(Shown(4, 4), kBackground);
  EXPECT_EQ(Stored(104, 24), kBackground);  // sprites float above the picture
  EXPECT_EQ(LayerCount(), 0);
  // A shown sprite starts again on its first frame; the command's seventh
  // argument is the frame step, the eighth the path.
  ASSERT_EQ(Script("MoveSprite(1, 100, 20, 100, 60, 20, 1, #DAMPED)"), 0);
  EXPECT_EQ(Ys(), Join({{40, 60}, Ramp(60, 220, 15), Ramp(220, 60, 8)}));
  EXPECT_EQ(Frames()[0], 1);
  EXPECT_EQ(Frames()[1], 2);
  EXPECT_EQ(FindSpriteInstance(1)->y, 60);
  // A quit leaves the sprite where it was at that frame.
  quitAt = 2;
  ASSERT_EQ(Move(OBJ_SPRITE, 1, 100, 60, 0, 60), 0);
  EXPECT_EQ(Xs(), (std::vector<int32_t>{90, 80}));
  EXPECT_EQ(FindSpriteInstance(1)->x, 80);
  EXPECT_EQ(Shown(84, 64), colours[1]);  // its second frame, shown when the quit came
}

TEST_F(MoveObjectTest, AQuitEndsTheMoveWhereTheObjectIs) {
  MakeBrush(1, 20, 10, 0xFF0000);
  for (bool layers : {false, true}) {
    SCOPED_TRACE(layers ? "layers on" : "layers off");
    DrawTarget.layersOn = layers;
    quitAt = 3;
    EXPECT_EQ(Move(OBJ_BRUSH, 1, 0, 0, 100, 0), 0);
    EXPECT_EQ(Xs(), (std::vector<int32_t>{10, 20, 30}));
    vmEngine.QuitFlag = 0;
    EXPECT_EQ(DrawTarget.layersOn, layers ? 1 : 0);
    EXPECT_EQ(Shown(30, 0), 0xFF0000u);
    EXPECT_EQ(Shown(50, 0), kBackground);
    if (layers) {
      ASSERT_EQ(LayerCount(), 1);
      EXPECT_EQ(CurrentTarget->layers.first->x, 30);
    } else {
      EXPECT_EQ(LayerCount(), 0);
      EXPECT_EQ(Stored(30, 0), 0xFF0000u);
      // Start again on a clean display.
      FillRectRGB(DisplayBackStore, 0, 0, kWidth, kHeight, kBackground);
      FillRectRGB(window, 0, 0, kWidth, kHeight, kBackground);
    }
  }
}

}  // namespace
