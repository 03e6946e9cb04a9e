// A stand-in effect routine for the runner's tests: it records what the
// runner hands it (the record and copies of its pictures) and draws the new
// picture at its place in one frame.
#pragma once

#include <cstdint>
#include <vector>

#include "transitions/support/effect_harness.h"
#include "transitions/transition_run.h"

struct zvProbePicture {
  bool present = false;
  int32_t width = 0, height = 0;
  std::vector<uint32_t> pixels;  // 0xRRGGBB, row by row
  uint32_t At(int32_t x, int32_t y) const { return pixels[(size_t)y * (size_t)width + (size_t)x]; }
};

struct zvProbeCall {
  zvTransitionParams record{};
  zvProbePicture newPicture, oldPicture;
  bool hasMask = false, hasAlpha = false;
};

class RunnerTest : public EffectTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The display with BGPic 1 of the size and colour; layers as given.
  void OpenRunnerDisplay(int32_t width, int32_t height, uint32_t colour, bool layers);
  // Runs the record through RunTransition with the probe as every routine.
  int32_t RunProbed(zvTransitionParams* p);
  // A record of the kind as a command would fill it.
  static zvTransitionParams Record(int32_t kind, int32_t id, int32_t effect, int32_t x = 0, int32_t y = 0);
  // A brush of pattern pixels (id, size, seed).
  zvBrush* MakePatternBrush(int32_t id, int32_t width, int32_t height, uint32_t seed);

  std::vector<zvProbeCall> calls;  // one per routine call
  int32_t frames = 0;              // frame waits seen
};

// The probe routine itself (RunProbed installs it).
int32_t ProbeEffect(zvTransitionParams* p);
