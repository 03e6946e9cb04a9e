// libxmp's rendering of a module, the reference the replayer is compared with.
#pragma once

#include <cstdint>
#include <vector>

// Nearest-neighbour sampling (the replayer does not interpolate), full
// stereo separation, Protracker behaviour; whole seconds of interleaved
// stereo frames at rate, up to the song's end or maxSeconds. Empty when
// libxmp does not load the module.
std::vector<int16_t> RenderWithXmp(const std::vector<uint8_t>& image, int32_t rate, int32_t maxSeconds);
