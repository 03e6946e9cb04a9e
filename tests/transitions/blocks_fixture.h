// The block and scaling effect tests' fixture: frames kept as pixels, which
// pixels of a picture a frame shows, and scaled pictures to compare with.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "gfx/image_ops.h"
#include "gfx/raster.h"
#include "objects/draw_target.h"
#include "platform/display/frame_log.h"
#include "transitions/support/effect_harness.h"
#include "vm/state.h"

constexpr uint32_t kBackground = 0x000080;

struct Rect {
  int32_t x, y, w, h;
  bool Contains(int32_t px, int32_t py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

// One row of a family's table: the effect on a pattern picture of the size
// at (x, y), its speed, and its frame count (-1: not checked).
struct EffectCase {
  int32_t effect, width, height, x, y, speed, frames;
};

class BlocksTest : public EffectTest {
 protected:
  // The record for an effect whose snapshot the runner takes of the whole
  // display (STRETCH and ZOOM) or of the picture's area.
  zvTransitionParams ParamsFor(int32_t effect, zvBitmap* pic, int32_t x, int32_t y, int32_t speed,
                               int32_t param = -1) {
    return MakeParams(effect, pic, x, y, speed, param, effect >= 55 && effect <= 69);
  }

  // Plays the row over a display cleared to the background: the routine
  // succeeds in the row's frames and leaves the picture in place and the
  // rest of the display untouched.
  void ExpectPlays(const EffectCase& c) {
    SCOPED_TRACE(::testing::Message() << "effect " << c.effect << " " << c.width << "x" << c.height << " at "
                                      << c.x << "," << c.y << " speed " << c.speed);
    FillRectRGB(window, 0, 0, displayWidth, displayHeight, kBackground);
    zvBitmap* pic = Picture(c.width, c.height, (uint32_t)c.effect);
    zvTransitionParams p = ParamsFor(c.effect, pic, c.x, c.y, c.speed);
    zvEffectRecording rec = Play(&p);
    EXPECT_EQ(rec.result, 0);
    if (c.frames >= 0) {
      EXPECT_EQ(rec.hashes.size(), (size_t)c.frames);
    }
    EXPECT_TRUE(WindowShows(pic, c.x, c.y));
    EXPECT_TRUE(OutsideUnchanged(c.x, c.y, c.width, c.height, kBackground));
  }

  // Which pixels of the picture's area (W x H, row by row) a recorded frame
  // shows from the picture placed at (x, y); pixels off the display count
  // as not shown.
  std::vector<bool> ShownIn(const std::vector<uint32_t>& frame, const zvBitmap* pic, int32_t x, int32_t y) const {
    std::vector<bool> shown((size_t)pic->Width * (size_t)pic->Height, false);
    for (int32_t j = 0; j < pic->Height; j++)
      for (int32_t i = 0; i < pic->Width; i++) {
        int32_t wx = x + i, wy = y + j;
        if (wx < 0 || wy < 0 || wx >= displayWidth || wy >= displayHeight) continue;
        shown[(size_t)j * pic->Width + i] = FramePixel(frame, displayWidth, wx, wy) == PixelAt(pic, i, j);
      }
    return shown;
  }

  // Whether the frame shows the picture exactly where `inside` holds (in
  // picture coordinates) and the background elsewhere in the area.
  template <typename F>
  ::testing::AssertionResult ShowsExactly(const std::vector<uint32_t>& frame, const zvBitmap* pic, int32_t x,
                                          int32_t y, F inside) const {
    std::vector<bool> shown = ShownIn(frame, pic, x, y);
    for (int32_t j = 0; j < pic->Height; j++)
      for (int32_t i = 0; i < pic->Width; i++) {
        bool want = inside(i, j);
        if (shown[(size_t)j * pic->Width + i] != want)
          return ::testing::AssertionFailure()
                 << "picture pixel (" << i << ", " << j << ") is " << (want ? "not shown" : "shown");
      }
    return ::testing::AssertionSuccess();
  }

  // Plays the routine of the record's effect and keeps the frames' pixels
  // (only those of the 1-based frame numbers in keep when it is not empty;
  // the others stay empty); with quitAfter > 0 the user quits after that
  // many frames.
  zvEffectRecording PlayRecorded(zvTransitionParams* p, int32_t quitAfter = 0, std::vector<int32_t> keep = {}) {
    struct Capture {
      zvEffectRecording* rec;
      int32_t quitAfter;
      const std::vector<int32_t>* keep;
    };
    zvEffectRecording rec;
    Capture capture{&rec, quitAfter, &keep};
    SetFrameObserver(
        [](void* context) {
          Capture* c = static_cast<Capture*>(context);
          int32_t left = 0, top = 0;
          zvBitmap* w = WindowBitmap(&left, &top);
          c->rec->hashes.push_back(HashBitmapPixels(w));
          const int32_t number = (int32_t)c->rec->hashes.size();
          std::vector<uint32_t> pixels;
          if (c->keep->empty() || std::find(c->keep->begin(), c->keep->end(), number) != c->keep->end()) {
            pixels.resize((size_t)w->Width * (size_t)w->Height);
            for (int32_t y = 0; y < w->Height; y++)
              for (int32_t x = 0; x < w->Width; x++) pixels[(size_t)y * w->Width + x] = PixelAt(w, x, y);
          }
          c->rec->frames.push_back(std::move(pixels));
          if (c->quitAfter > 0 && number == c->quitAfter) vmEngine.QuitFlag = 1;
        },
        &capture);
    rec.result = EffectRoutine(p->effect)(p);
    SetFrameObserver(nullptr, nullptr);
    vmEngine.QuitFlag = 0;
    return rec;
  }

  // A new pattern picture of the size played at (x, y) over a display
  // cleared to the background, every frame kept.
  zvEffectRecording PlayOnBackground(int32_t effect, int32_t w, int32_t h, int32_t x, int32_t y, int32_t speed,
                                     zvBitmap** pic) {
    FillRectRGB(window, 0, 0, displayWidth, displayHeight, kBackground);
    *pic = Picture(w, h);
    zvTransitionParams p = MakeParams(effect, *pic, x, y, speed);
    return PlayRecorded(&p);
  }

  // A pattern over the whole display: the old picture, which a background
  // of one colour would not tell from a misplaced copy.
  zvBitmap* PaintOldDisplay(uint32_t seed) {
    zvBitmap* old = Picture(displayWidth, displayHeight, seed);
    BlitBitmap(old, 0, 0, window, 0, 0, displayWidth, displayHeight);
    return old;
  }

  zvBitmap* Picture(int32_t w, int32_t h, uint32_t seed = 5) {
    zvBitmap* pic = MakePatternPicture(w, h, seed);
    owned.push_back(pic);
    return pic;
  }

  // The source rectangle of the picture scaled to dw x dh without smoothing
  // (pixels only), kept until the test ends.
  zvBitmap* Scaled(const zvBitmap* pic, int32_t sx, int32_t sy, int32_t sw, int32_t sh, int32_t dw, int32_t dh) {
    zvBitmap* out = nullptr;
    EXPECT_EQ(ScaleImage({.source = pic, .sx = sx, .sy = sy, .sourceWidth = sw, .sourceHeight = sh,
                          .destWidth = dw, .destHeight = dh, .outBitmap = &out}), 0);
    owned.push_back(out);
    return out;
  }

  // Whether the frame shows the bitmap (all of it, clipped to the display)
  // with its top-left corner at (x, y).
  ::testing::AssertionResult FrameShows(const std::vector<uint32_t>& frame, const zvBitmap* bm, int32_t x,
                                        int32_t y) const {
    if (frame.empty()) return ::testing::AssertionFailure() << "the frame was not kept";
    for (int32_t j = 0; j < bm->Height; j++)
      for (int32_t i = 0; i < bm->Width; i++) {
        int32_t wx = x + i, wy = y + j;
        if (wx < 0 || wy < 0 || wx >= displayWidth || wy >= displayHeight) continue;
        uint32_t got = FramePixel(frame, displayWidth, wx, wy), want = PixelAt(bm, i, j);
        if (got != want)
          return ::testing::AssertionFailure() << "display (" << wx << ", " << wy << ") is 0x" << std::hex << got
                                               << ", not 0x" << want;
      }
    return ::testing::AssertionSuccess();
  }
};
