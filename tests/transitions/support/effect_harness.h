// Plays effect routines on a display in memory and records every frame: the
// frame wait is watched, and each frame's window picture is kept (as ARGB
// pixels) together with its hash. The clock is virtual, so frames cost no
// real time.
#pragma once

#include <cstdint>
#include <vector>

#include "objects/support/store_fixture.h"
#include "transitions/transition.h"

struct zvEffectRecording {
  int32_t result = 0;
  std::vector<uint64_t> hashes;               // one per frame wait
  std::vector<std::vector<uint32_t>> frames;  // 0xRRGGBB per pixel of the window, when kept
};

class EffectTest : public StoreTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // BGPic 1 of the size in the colour, displayed, with a window bitmap that
  // shows it (the window the effects draw into).
  void OpenEffectDisplay(int32_t width, int32_t height, uint32_t colour);
  // A picture in the screen's format whose every pixel differs from its
  // neighbours (a seeded pattern), so that a misplaced pixel shows.
  static zvBitmap* MakePatternPicture(int32_t width, int32_t height, uint32_t seed);
  // A completed record for a new picture at (x, y) on the display; the
  // snapshot (oldPicture) is made from the window under the rectangle
  // (whole display for wholeSnapshot).
  zvTransitionParams MakeParams(int32_t effect, zvBitmap* newPicture, int32_t x, int32_t y, int32_t speed = -1,
                                int32_t param = -1, bool wholeSnapshot = false);
  // Runs the routine of the record's effect (or the one given) and records
  // every frame; keepFrames keeps the pictures too.
  zvEffectRecording Play(zvTransitionParams* p, bool keepFrames = false, zvEffectRoutine routine = nullptr);
  // Plays the record's routine with the quit flag raised at frame quitAt
  // (cleared again afterwards), recording the frames' hashes.
  zvEffectRecording PlayQuittingAt(zvTransitionParams* p, int32_t quitAt);

  // The window's pixel (0xRRGGBB).
  uint32_t WindowPixel(int32_t x, int32_t y) const;
  // Whether the window shows the picture at (x, y), pixel for pixel (clipped
  // to the window); the first difference is reported.
  ::testing::AssertionResult WindowShows(const zvBitmap* picture, int32_t x, int32_t y) const;
  // Whether every window pixel outside the rectangle still has the colour.
  ::testing::AssertionResult OutsideUnchanged(int32_t x, int32_t y, int32_t width, int32_t height,
                                              uint32_t colour) const;

  int32_t displayWidth = 0, displayHeight = 0;
  std::vector<zvBitmap*> owned;  // pictures the test made, freed at the end
};

// The colour of a recorded frame's pixel.
inline uint32_t FramePixel(const std::vector<uint32_t>& frame, int32_t width, int32_t x, int32_t y) {
  return frame[(size_t)y * (size_t)width + (size_t)x];
}
