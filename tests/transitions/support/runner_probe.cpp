/*
 * Stands in for real effect routines when they run under RunTransition. RunProbed installs
 * ProbeEffect as the routine override and CountFrame as the frame observer. ProbeEffect appends to
 * the fixture's calls through the file-level probeCalls pointer, which SetUp points at calls and
 * TearDown clears. ProbeEffect copies the record and both pictures before drawing, so tests can
 * inspect what the runner handed over even if those bitmaps change or go away later.
 */
#include "transitions/support/runner_probe.h"

#include "gfx/raster.h"
#include "objects/draw_target.h"
#include "objects/layer_store.h"
#include "platform/display/frame_log.h"

namespace {

// Null outside a RunnerTest; ProbeEffect then only draws and records nothing.
std::vector<zvProbeCall>* probeCalls = nullptr;

// A null bitmap gives present false and no pixels. Otherwise pixels are pushed row by row, the
// order zvProbePicture::At indexes.
zvProbePicture Capture(const zvBitmap* bm) {
  zvProbePicture c;
  if (bm == nullptr) return c;
  c.present = true;
  c.width = bm->Width;
  c.height = bm->Height;
  for (int32_t y = 0; y < bm->Height; y++)
    for (int32_t x = 0; x < bm->Width; x++) c.pixels.push_back(PixelAt(bm, x, y));
  return c;
}

// context is the fixture's frames counter; each frame wait adds one.
void CountFrame(void* context) { ++*static_cast<int32_t*>(context); }

}  // namespace

int32_t ProbeEffect(zvTransitionParams* p) {
  if (probeCalls != nullptr) {
    zvProbeCall call;
    call.record = *p;
    call.newPicture = Capture(p->newPicture);
    call.oldPicture = Capture(p->oldPicture);
    call.hasMask = p->newMask != nullptr;
    call.hasAlpha = p->newAlpha != nullptr;
    probeCalls->push_back(std::move(call));
  }
  // When BeginEffectFrame reports true, nothing is drawn and 0 is still returned.
  if (BeginEffectFrame(p)) return 0;
  // The whole new picture goes to (x, y) in a single frame, with the record's mask and alpha
  // applied.
  BlitToDisplay(p, {.source = p->newPicture, .dx = p->x, .dy = p->y, .width = p->width, .height = p->height,
                    .sourceWidth = p->width, .sourceHeight = p->height, .mask = p->newMask, .alpha = p->newAlpha});
  EndEffectFrame();
  return 0;
}

void RunnerTest::SetUp() {
  EffectTest::SetUp();
  calls.clear();
  frames = 0;
  probeCalls = &calls;
}

void RunnerTest::TearDown() {
  probeCalls = nullptr;
  EffectRoutineOverride = nullptr;
  // Layers are switched off here because OpenRunnerDisplay may have turned them on for this test.
  DrawTarget.layersOn = 0;
  EffectTest::TearDown();
}

void RunnerTest::OpenRunnerDisplay(int32_t width, int32_t height, uint32_t colour, bool layers) {
  OpenEffectDisplay(width, height, colour);
  DrawTarget.layersOn = layers ? 1 : 0;
}

// Both the override and the observer are cleared before returning, so later direct routine calls
// are neither probed nor counted.
int32_t RunnerTest::RunProbed(zvTransitionParams* p) {
  EffectRoutineOverride = ProbeEffect;
  SetFrameObserver(CountFrame, &frames);
  int32_t code = RunTransition(p);
  SetFrameObserver(nullptr, nullptr);
  EffectRoutineOverride = nullptr;
  return code;
}

zvTransitionParams RunnerTest::Record(int32_t kind, int32_t id, int32_t effect, int32_t x, int32_t y) {
  zvTransitionParams p{};
  p.kind = kind;
  p.id = id;
  p.effect = effect;
  p.x = x;
  p.y = y;
  p.speed = -1;
  p.param = -1;
  // Hide, remove and undo kinds are marked reverse, and an undo also gets undo level 1.
  p.reverse = kind == ZV_FX_KIND_HIDELAYER || kind == ZV_FX_KIND_REMOVELAYER || kind == ZV_FX_KIND_UNDO;
  if (kind == ZV_FX_KIND_UNDO) p.undoLevel = 1;
  return p;
}

zvBrush* RunnerTest::MakePatternBrush(int32_t id, int32_t width, int32_t height, uint32_t seed) {
  zvBitmap* bm = MakePatternPicture(width, height, seed);
  EXPECT_EQ(AddBrushRecord(id, width, height, nullptr, bm, -1, nullptr, nullptr), 0);
  return FindBrush(id);
}
