/*
 * Implements the effect test fixture. SetUp switches to the virtual clock. TearDown detaches any
 * frame observer, disposes of every bitmap in owned and restores the monotonic clock. Play and
 * PlayQuittingAt install RecordFrame as the frame observer around one routine call, with a
 * Recorder on their own stack as its context, so they remove the observer before returning.
 * MakeParams builds a record whose old picture is a snapshot copied out of the window. WindowShows
 * and OutsideUnchanged then compare the window with a picture or a colour after a routine has run.
 */
#include "transitions/support/effect_harness.h"

#include "gfx/raster.h"
#include "objects/draw_target.h"
#include "platform/display/frame_log.h"
#include "platform/system/clock.h"
#include "vm/state.h"

namespace {

// Context for RecordFrame: the recording to append to, whether full pixel copies are kept, and the
// frame count at which the quit flag goes up.
struct Recorder {
  zvEffectRecording* out;
  bool keep;
  // Compared with the hash count after this frame's push, which is at least 1, so 0 can never
  // match.
  size_t quitAt;  // 0: never
};

// Runs at each frame wait. It hashes the window bitmap and counts frames by the size of the hash
// vector. When kept, it copies every pixel into a Width*Height vector indexed y*Width+x, which is
// the layout FramePixel reads.
void RecordFrame(void* context) {
  Recorder* r = static_cast<Recorder*>(context);
  int32_t left = 0, top = 0;
  zvBitmap* w = WindowBitmap(&left, &top);
  r->out->hashes.push_back(HashBitmapPixels(w));
  // The count already includes this frame, so quitAt 2 raises the flag during the second frame
  // wait.
  if (r->out->hashes.size() == r->quitAt) vmEngine.QuitFlag = 1;
  // Without keep, or with no window bitmap, only the hash is recorded for this frame.
  if (!r->keep || w == nullptr) return;
  std::vector<uint32_t> pixels((size_t)w->Width * (size_t)w->Height);
  for (int32_t y = 0; y < w->Height; y++)
    for (int32_t x = 0; x < w->Width; x++) pixels[(size_t)y * (size_t)w->Width + (size_t)x] = PixelAt(w, x, y);
  r->out->frames.push_back(std::move(pixels));
}

}  // namespace

void EffectTest::SetUp() {
  StoreTest::SetUp();
  SelectClock(ZV_CLOCK_VIRTUAL);
}

void EffectTest::TearDown() {
  // Clears any observer that is still installed, so no later callback reaches a context from a
  // finished test.
  SetFrameObserver(nullptr, nullptr);
  for (zvBitmap* b : owned) DisposeBitmap(b);
  owned.clear();
  StoreTest::TearDown();
  // The monotonic clock is restored after the base teardown, the reverse of SetUp's order.
  SelectClock(ZV_CLOCK_MONOTONIC);
}

void EffectTest::OpenEffectDisplay(int32_t width, int32_t height, uint32_t colour) {
  OpenTestWindow(width, height, colour);
  displayWidth = width;
  displayHeight = height;
}

// Each pixel's colour is x, y and seed mixed by multiply, xor and shift steps, keeping the low 24
// bits as 0xRRGGBB. The same seed always gives the same picture. The bitmap is not added to owned:
// callers that want it freed at teardown push it themselves, as WipesTest::Picture does.
zvBitmap* EffectTest::MakePatternPicture(int32_t width, int32_t height, uint32_t seed) {
  zvBitmap* bm = AllocScreenBitmap(width, height);
  for (int32_t y = 0; y < height; y++)
    for (int32_t x = 0; x < width; x++) {
      uint32_t v = (uint32_t)(x * 7919 + y * 104729) ^ (seed * 2654435761u);
      v ^= v >> 13;
      v *= 0x5bd1e995u;
      v ^= v >> 15;
      FillRectRGB(bm, x, y, 1, 1, v & 0xFFFFFF);
    }
  return bm;
}

// Only the fields set here are filled; every other field stays zero from the value initialisation.
zvTransitionParams EffectTest::MakeParams(int32_t effect, zvBitmap* newPicture, int32_t x, int32_t y, int32_t speed,
                                          int32_t param, bool wholeSnapshot) {
  zvTransitionParams p{};
  p.effect = effect;
  p.x = x;
  p.y = y;
  p.speed = speed;
  p.param = param;
  p.newPicture = newPicture;
  p.width = newPicture->Width;
  p.height = newPicture->Height;
  p.destWidth = displayWidth;
  p.destHeight = displayHeight;
  // With wholeSnapshot the snapshot is display-sized whatever the picture's size. Otherwise it is
  // picture-sized and taken from (x, y).
  int32_t sw = wholeSnapshot ? displayWidth : p.width, sh = wholeSnapshot ? displayHeight : p.height;
  zvBitmap* snap = AllocScreenBitmap(sw, sh);
  if (wholeSnapshot) {
    BlitBitmap(window, 0, 0, snap, 0, 0, sw, sh);
  } else {
    // The clipped copy keeps reads inside the display's bounds when the picture lies partly off
    // the display.
    CopyBitmapClipped(window, snap, {.sx = x, .sy = y, .width = sw, .height = sh, .sourceWidth = displayWidth,
                                     .sourceHeight = displayHeight, .destWidth = sw, .destHeight = sh});
  }
  // Kept in owned so that TearDown disposes of the snapshot.
  owned.push_back(snap);
  p.oldPicture = snap;
  return p;
}

// A given routine replaces the one looked up by effect id. An id with no routine gives result -1
// and records no frames.
zvEffectRecording EffectTest::Play(zvTransitionParams* p, bool keepFrames, zvEffectRoutine routine) {
  zvEffectRecording rec;
  // quitAt 0 never triggers, so the routine runs to its own end.
  Recorder r{&rec, keepFrames, 0};
  SetFrameObserver(RecordFrame, &r);
  if (routine == nullptr) routine = EffectRoutine(p->effect);
  rec.result = routine != nullptr ? routine(p) : -1;
  SetFrameObserver(nullptr, nullptr);
  return rec;
}

// The quit flag stays raised until the routine returns, then is cleared so it cannot stop the next
// run.
zvEffectRecording EffectTest::PlayQuittingAt(zvTransitionParams* p, int32_t quitAt) {
  zvEffectRecording rec;
  Recorder r{&rec, false, size_t(quitAt)};
  SetFrameObserver(RecordFrame, &r);
  rec.result = EffectRoutine(p->effect)(p);
  SetFrameObserver(nullptr, nullptr);
  vmEngine.QuitFlag = 0;
  return rec;
}

uint32_t EffectTest::WindowPixel(int32_t x, int32_t y) const { return PixelAt(window, x, y); }

::testing::AssertionResult EffectTest::WindowShows(const zvBitmap* picture, int32_t x, int32_t y) const {
  // Picture pixels that fall outside the display are skipped; a picture at (-49, -29) is compared
  // only at window pixel (0, 0).
  for (int32_t j = 0; j < picture->Height; j++)
    for (int32_t i = 0; i < picture->Width; i++) {
      int32_t wx = x + i, wy = y + j;
      if (wx < 0 || wy < 0 || wx >= displayWidth || wy >= displayHeight) continue;
      uint32_t want = PixelAt(picture, i, j), got = PixelAt(window, wx, wy);
      if (want != got)
        return ::testing::AssertionFailure() << "window (" << wx << ", " << wy << ") is 0x" << std::hex << got
                                             << ", the picture's (" << std::dec << i << ", " << j << ") is 0x"
                                             << std::hex << want;
    }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult EffectTest::OutsideUnchanged(int32_t x, int32_t y, int32_t width, int32_t height,
                                                        uint32_t colour) const {
  // Scans the whole display and skips the rectangle, so a zero-sized rectangle means every pixel
  // must have the colour.
  for (int32_t j = 0; j < displayHeight; j++)
    for (int32_t i = 0; i < displayWidth; i++) {
      if (i >= x && i < x + width && j >= y && j < y + height) continue;
      uint32_t got = PixelAt(window, i, j);
      if (got != colour)
        return ::testing::AssertionFailure() << "window (" << i << ", " << j << ") outside the object is 0x"
                                             << std::hex << got << ", not 0x" << colour;
    }
  return ::testing::AssertionSuccess();
}
