// Loading the drawing module on first use. Its image lives in the program;
// it is handed to the dynamic linker through an anonymous, sealed memory
// file, so nothing is written to disk and no search path is trusted.
#pragma once

#include <cstdint>

#include "gfx/coverage_mask.h"

struct zvOpenCVCalls {
  int (*line)(const zvRasterTarget*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t);
  int (*polygon)(const zvRasterTarget*, const zvPoint*, int32_t, int32_t, int32_t);
};

// The module's calls, loaded the first time; nullptr when it cannot be
// loaded (said once on stderr): shapes then draw nothing.
const zvOpenCVCalls* OpenCVCalls();

// True once the module is loaded.
bool OpenCVLoaded();
