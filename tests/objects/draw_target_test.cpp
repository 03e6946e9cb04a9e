// The drawing target's states: sequences of selects, leaves and double
// buffering with the state and code each step must give.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "objects/draw_target.h"
#include "player/broker.h"
#include "gfx/raster.h"
#include "objects/support/store_fixture.h"

namespace {

// Each Op maps to one call in RunOp. LAYERS_ON and LAYERS_OFF set DrawTarget.layersOn directly and
// always give 0.
enum Op { SEL_BRUSH, SEL_MASK, SEL_ALPHA, SEL_BGPIC, END_SELECT, BEGIN_DB, END_DB, FLIP, LAYERS_ON, LAYERS_OFF,
          FREE_BRUSH, FREE_BGPIC };

// One step of a sequence, with the state that must hold after it.
struct Step {
  Op op;
  int32_t arg;
  int32_t code;       // expected result
  int32_t kind;       // expected targetKind afterwards
  int32_t currentId;  // expected CurrentTarget->id
  // The expected DrawTarget.doubleBufferOn and DrawTarget.doubleBufferSuspended.
  int32_t dbOn, dbSuspended;
};

int32_t RunOp(Op op, int32_t arg) {
  switch (op) {
    case SEL_BRUSH: return SelectTarget(OBJ_BRUSH, arg);
    case SEL_MASK: return SelectTarget(OBJ_MASK, arg);
    case SEL_ALPHA: return SelectTarget(OBJ_ALPHACHANNEL, arg);
    case SEL_BGPIC: return SelectBGPicTarget(arg);
    case END_SELECT: return EndSelect();
    case BEGIN_DB: return BeginDoubleBuffer();
    case END_DB: return StopDoubleBuffer();
    case FLIP: return Flip();
    case LAYERS_ON: DrawTarget.layersOn = 1; return 0;
    case LAYERS_OFF: DrawTarget.layersOn = 0; return 0;
    case FREE_BRUSH: return FreeBrushById(arg);
    case FREE_BGPIC: return FreeBGPicById(arg);
  }
  // Reached only for a value outside the enum.
  return -1;
}

struct Sequence {
  const char* name;
  std::vector<Step> steps;
};

// In the table, a brush select leaves kind 3, a mask select 28, an alpha select 30, a BGPic select
// 1, and the display 19 with id 1. In the double-buffer sequence, BEGIN_DB gives kind 3 with id
// -1. A brush select inside it suspends buffering (dbOn 0, suspended 1), and END_SELECT goes back
// to buffering rather than to the display. END_DB and FLIP fail with 1243 once buffering is off.
const Sequence kSequences[] = {
    {"brush select and leave",
     {{SEL_BRUSH, 1, 0, 3, 1, 0, 0}, {END_SELECT, 0, 0, 19, 1, 0, 0}}},
    {"a second brush leaves the first; the same brush again changes nothing",
     {{SEL_BRUSH, 1, 0, 3, 1, 0, 0}, {SEL_BRUSH, 2, 0, 3, 2, 0, 0}, {SEL_BRUSH, 2, 0, 3, 2, 0, 0},
      {SEL_MASK, 2, 0, 28, 2, 0, 0}, {SEL_ALPHA, 1, 0, 30, 1, 0, 0}, {END_SELECT, 0, 0, 19, 1, 0, 0}}},
    {"a missing brush leaves the old select and fails",
     {{SEL_BRUSH, 1, 0, 3, 1, 0, 0}, {SEL_BRUSH, 9, 1173, 19, 1, 0, 0}}},
    {"the selected brush cannot be freed, any other can",
     {{SEL_MASK, 1, 0, 28, 1, 0, 0}, {FREE_BRUSH, 1, 1148, 28, 1, 0, 0}, {FREE_BRUSH, 2, 0, 28, 1, 0, 0},
      {END_SELECT, 0, 0, 19, 1, 0, 0}, {FREE_BRUSH, 1, 0, 19, 1, 0, 0}}},
    {"end select without a select returns to the display",
     {{END_SELECT, 0, 0, 19, 1, 0, 0}}},
    {"a BGPic select needs layers",
     {{SEL_BGPIC, 2, 1078, 19, 1, 0, 0}, {LAYERS_ON, 0, 0, 19, 1, 0, 0}, {SEL_BGPIC, 2, 0, 1, 2, 0, 0},
      {SEL_BGPIC, 2, 0, 1, 2, 0, 0}, {SEL_BGPIC, 7, 1176, 19, 1, 0, 0}}},
    {"the selected BGPic cannot be freed",
     {{LAYERS_ON, 0, 0, 19, 1, 0, 0}, {SEL_BGPIC, 2, 0, 1, 2, 0, 0}, {FREE_BGPIC, 2, 1147, 1, 2, 0, 0},
      {END_SELECT, 0, 0, 19, 1, 0, 0}, {FREE_BGPIC, 2, 0, 19, 1, 0, 0}}},
    {"double buffering and a select inside it",
     {{BEGIN_DB, 0, 0, 3, -1, 1, 0}, {BEGIN_DB, 0, 1228, 3, -1, 1, 0}, {END_SELECT, 0, 1055, 3, -1, 1, 0},
      {SEL_BRUSH, 1, 0, 3, 1, 0, 1}, {BEGIN_DB, 0, 1082, 3, 1, 0, 1}, {SEL_MASK, 2, 0, 28, 2, 0, 1},
      {END_SELECT, 0, 0, 3, -1, 1, 0}, {FLIP, 0, 0, 3, -1, 1, 0}, {END_DB, 0, 0, 19, 1, 0, 0},
      {END_DB, 0, 1243, 19, 1, 0, 0}, {FLIP, 0, 1243, 19, 1, 0, 0}}},
    {"double buffering refused by state",
     {{LAYERS_ON, 0, 0, 19, 1, 0, 0}, {BEGIN_DB, 0, 1161, 19, 1, 0, 0}, {SEL_BGPIC, 2, 0, 1, 2, 0, 0},
      {BEGIN_DB, 0, 1056, 1, 2, 0, 0}, {END_SELECT, 0, 0, 19, 1, 0, 0}, {LAYERS_OFF, 0, 0, 19, 1, 0, 0},
      {SEL_MASK, 1, 0, 28, 1, 0, 0}, {BEGIN_DB, 0, 1146, 28, 1, 0, 0}, {SEL_ALPHA, 1, 0, 30, 1, 0, 0},
      {BEGIN_DB, 0, 1166, 30, 1, 0, 0}, {SEL_BRUSH, 1, 0, 3, 1, 0, 0}, {BEGIN_DB, 0, 1082, 3, 1, 0, 0}}},
    {"brush -1 is not the double-buffer record",
     {{BEGIN_DB, 0, 0, 3, -1, 1, 0}, {FREE_BRUSH, -1, 0, 3, -1, 1, 0}, {SEL_BRUSH, -1, 1173, 3, -1, 1, 0}}},
    {"brush -1 selected during double buffering is a real select",
     {{BEGIN_DB, 0, 0, 3, -1, 1, 0}, {SEL_BRUSH, 3, 0, 3, 3, 0, 1}, {SEL_BRUSH, 4, 0, 3, 4, 0, 1},
      {FREE_BRUSH, 4, 1148, 3, 4, 0, 1}, {END_SELECT, 0, 0, 3, -1, 1, 0}}},
};

class DrawTargetTest : public StoreTest, public ::testing::WithParamInterface<Sequence> {};

// Brush -1 is made as an ordinary brush next to 1 to 4 and BGPic 2, so the sequences can tell it
// from the double-buffer record, whose id is also -1.
TEST_P(DrawTargetTest, StepsGiveTheirStates) {
  OpenTestDisplay(16, 8, 0x102030);
  MakeBGPic(2, 8, 8, 0x405060);
  MakeBrush(1, 4, 4, 0xFF0000);
  MakeBrush(2, 6, 2, 0x00FF00);
  MakeBrush(-1, 2, 2, 0x0000FF);
  MakeBrush(4, 2, 2, 0x0000FF);
  zvBrush* three = MakeBrush(3, 2, 2, 0x00FFFF);
  (void)three;
  int n = 0;
  for (const Step& s : GetParam().steps) {
    // The trace names the step index, since one sequence holds many steps.
    SCOPED_TRACE("step " + std::to_string(n++));
    EXPECT_EQ(RunOp(s.op, s.arg), s.code);
    EXPECT_EQ(DrawTarget.targetKind, s.kind);
    // CurrentTarget is dereferenced on the next line, so a null stops the test here.
    ASSERT_NE(CurrentTarget, nullptr);
    EXPECT_EQ(CurrentTarget->id, s.currentId);
    EXPECT_EQ(DrawTarget.doubleBufferOn, s.dbOn);
    EXPECT_EQ(DrawTarget.doubleBufferSuspended, s.dbSuspended);
    // The target bitmap always matches the state.
    if (s.kind == OBJ_MAINWINDOW || s.kind == OBJ_BGPIC) { EXPECT_EQ(DrawTarget.targetBitmap, nullptr); }
    if (s.dbOn) { EXPECT_EQ(DrawTarget.targetBitmap, DoubleBufferBack); }
    // Mask and alpha selects are not checked here, since their target bitmap appears only after
    // PrepareDrawing.
    if (s.kind == OBJ_BRUSH && !s.dbOn) { EXPECT_EQ(DrawTarget.targetBitmap, FindBrush(s.currentId)->bitmap); }
  }
}

// Spaces and punctuation in the sequence names become '_', as gtest names require.
INSTANTIATE_TEST_SUITE_P(Sequences, DrawTargetTest, ::testing::ValuesIn(kSequences),
                         [](const ::testing::TestParamInfo<Sequence>& info) {
                           std::string n;
                           for (const char* c = info.param.name; *c; c++) n += isalnum((unsigned char)*c) ? *c : '_';
                           return n;
                         });

using TargetPreparation = StoreTest;

// Selecting the mask only marks the brush (its key colour becomes ZV_KEY_DRAWN_MASK) and leaves
// the target bitmap empty. The first PrepareDrawing then builds a fully set mask and drops the
// alpha plane.
TEST_F(TargetPreparation, MaskAndAlphaTargetsAreMadeOnFirstDrawing) {
  OpenTestDisplay(8, 8, 0);
  zvBrush* b = MakeBrush(1, 5, 3, 0xFFFFFF);
  b->alpha = AllocChunkyPlane(5, 3, 1);
  ASSERT_EQ(SelectTarget(OBJ_MASK, 1), 0);
  EXPECT_EQ(DrawTarget.targetBitmap, nullptr);
  EXPECT_EQ(b->keyColor, ZV_KEY_DRAWN_MASK);
  ASSERT_EQ(PrepareDrawing(), 0);
  ASSERT_NE(b->mask, nullptr);
  EXPECT_EQ(b->alpha, nullptr);
  EXPECT_EQ(DrawTarget.targetBitmap, b->mask);
  for (int32_t y = 0; y < 3; y++)
    for (int32_t x = 0; x < 5; x++) EXPECT_TRUE(MaskBit(b->mask->Planes[0] + y * b->mask->BytesPerRow, x));
  // Prepared once per select: a cleared bit stays cleared.
  SetMaskBit(b->mask->Planes[0], 0, false);
  // A second PrepareDrawing in the same select does not refill the mask.
  ASSERT_EQ(PrepareDrawing(), 0);
  EXPECT_FALSE(MaskBit(b->mask->Planes[0], 0));

  // Switching to the alpha channel drops the mask and builds alpha at 255. The first 15 bytes are
  // checked, 5 x 3.
  ASSERT_EQ(SelectTarget(OBJ_ALPHACHANNEL, 1), 0);
  ASSERT_EQ(PrepareDrawing(), 0);
  EXPECT_EQ(b->mask, nullptr);
  ASSERT_NE(b->alpha, nullptr);
  EXPECT_EQ(DrawTarget.targetBitmap, b->alpha);
  for (int32_t i = 0; i < 15; i++) EXPECT_EQ(b->alpha->Planes[0][i], 255);
}

// Buffering marks its own record as prepared. The ordinary brush -1 gets neither a mask nor an
// alpha plane.
TEST_F(TargetPreparation, DoubleBufferingPreparesWithoutTouchingBrushMinusOne) {
  OpenTestDisplay(8, 8, 0);
  zvBrush* b = MakeBrush(-1, 2, 2, 0);
  ASSERT_EQ(BeginDoubleBuffer(), 0);
  ASSERT_EQ(PrepareDrawing(), 0);
  EXPECT_EQ(DoubleBufferRecord->prepared, 1);
  EXPECT_EQ(b->mask, nullptr);
  EXPECT_EQ(b->alpha, nullptr);
}

TEST_F(TargetPreparation, FlipShowsTheBackBufferAndEndKeepsIt) {
  OpenTestWindow(8, 4, 0x000000);
  ASSERT_EQ(BeginDoubleBuffer(), 0);
  // The back buffer starts out holding the display's black.
  EXPECT_EQ(PixelAt(DoubleBufferBack, 3, 3), 0u);
  FillRectRGB(DoubleBufferBack, 2, 1, 3, 2, 0xABCDEF);
  // Drawing into the back buffer shows nothing in the window until Flip.
  EXPECT_EQ(PixelAt(window, 2, 1), 0u);
  ASSERT_EQ(Flip(), 0);
  EXPECT_EQ(PixelAt(window, 2, 1), 0xABCDEFu);
  EXPECT_EQ(PixelAt(window, 5, 1), 0u);
  ASSERT_EQ(StopDoubleBuffer(), 0);
  // StopDoubleBuffer keeps the last back buffer in the back store and releases the front buffer.
  EXPECT_EQ(PixelAt(DisplayBackStore, 4, 2), 0xABCDEFu);
  EXPECT_EQ(DoubleBufferFront, nullptr);
}

TEST_F(TargetPreparation, FlipAfterAResizeScalesTheBackBuffer) {
  // The 4 x 2 display gets white in columns 2 and 3.
  zvBGPic* shown = OpenTestDisplay(4, 2, 0);
  ASSERT_EQ(BeginDoubleBuffer(), 0);
  FillRectRGB(DoubleBufferBack, 2, 0, 2, 2, 0xFFFFFF);
  // The display doubles in size meanwhile.
  DisposeBitmap(shown->bitmap);
  shown->bitmap = AllocScreenBitmap(8, 4);
  shown->width = 8;
  shown->height = 4;
  // The arguments are the old size and then the new one. After the flip, each back pixel covers 2
  // x 2 front pixels: (3, 3) comes from black (1, 1), while (4, 0) and (7, 3) come from white (2,
  // 0) and (3, 1).
  ASSERT_EQ(ResizeDoubleBuffer(4, 2, 8, 4), 0);
  ASSERT_EQ(Flip(), 0);
  EXPECT_EQ(PixelAt(DoubleBufferFront, 3, 3), 0u);
  EXPECT_EQ(PixelAt(DoubleBufferFront, 4, 0), 0xFFFFFFu);
  EXPECT_EQ(PixelAt(DoubleBufferFront, 7, 3), 0xFFFFFFu);
}

}  // namespace

namespace {

// A stand-in for the text library's cursor and margins (tags 5 to 8).
int32_t TextState[4];
// Answers only the four tags from ZVA_CURSOR_X to ZVA_RIGHT_MARGIN, using the tag's offset into
// TextState, and returns 1. Any other tag gives 0.
int TextGet(VmThread*, const zvAttrRequest* r) {
  if (r->tag < ZVA_CURSOR_X || r->tag > ZVA_RIGHT_MARGIN) return 0;
  *AttrNumber(r) = TextState[r->tag - ZVA_CURSOR_X];
  return 1;
}
int TextSet(VmThread*, const zvAttrRequest* r) {
  if (r->tag < ZVA_CURSOR_X || r->tag > ZVA_RIGHT_MARGIN) return 0;
  TextState[r->tag - ZVA_CURSOR_X] = *AttrNumber(r);
  return 1;
}

// Registers the text handlers and sets a non-null DrawThread. TearDown undoes both before the base
// teardown.
class SavedTextState : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    AddGetHandler(TextGet);
    AddSetHandler(TextSet);
    // Only needs to be non-null and distinct. The handlers never read it.
    DrawThread = reinterpret_cast<VmThread*>(&TextState);  // any thread: the handlers ignore it
  }
  void TearDown() override {
    DrawThread = nullptr;
    FreeAttributeHandlers();
    StoreTest::TearDown();
  }
};

// The display's cursor and margins are 7, 9, 2, 90. A select saves them and sets 0, 0, 0 and the
// target width minus one: 29 for the 30-wide brush 1.
TEST_F(SavedTextState, TheFirstSelectSavesAndTheLeaveRestores) {
  OpenTestDisplay(100, 50, 0);
  MakeBrush(1, 30, 10, 0);
  MakeBrush(2, 40, 10, 0);
  MakeBGPic(3, 20, 20, 0);
  const int32_t display[4] = {7, 9, 2, 90};
  std::copy(display, display + 4, TextState);
  DrawTarget.layersOn = 1;
  ASSERT_EQ(SelectTarget(OBJ_BRUSH, 1), 0);
  // A brush select turns the layers off, and leaving it turns them on again.
  EXPECT_EQ(DrawTarget.layersOn, 0);
  EXPECT_EQ(std::vector<int32_t>(TextState, TextState + 4), (std::vector<int32_t>{0, 0, 0, 29}));
  TextState[0] = 5;  // drawing into the brush moves the cursor
  // A second select leaves the first (restoring) and saves again.
  ASSERT_EQ(SelectTarget(OBJ_BRUSH, 2), 0);
  // The moved cursor of brush 1 is dropped. The state now belongs to the 40-wide brush 2 (39).
  EXPECT_EQ(std::vector<int32_t>(TextState, TextState + 4), (std::vector<int32_t>{0, 0, 0, 39}));
  LeaveSelect();
  // Only the display state saved by the first select comes back, not brush 1's cursor of 5.
  EXPECT_EQ(std::vector<int32_t>(TextState, TextState + 4), std::vector<int32_t>(display, display + 4));
  EXPECT_EQ(DrawTarget.layersOn, 1);
  // A BGPic select keeps the layers on.
  ASSERT_EQ(SelectBGPicTarget(3), 0);
  EXPECT_EQ(DrawTarget.layersOn, 1);
  // The 20-wide BGPic gets a right margin of 19, and EndSelect puts back the display's 90.
  EXPECT_EQ(TextState[3], 19);
  ASSERT_EQ(EndSelect(), 0);
  EXPECT_EQ(TextState[3], 90);
}

}  // namespace
