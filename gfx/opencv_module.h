// Loading the drawing module on first use. Its image lives in the program;
// it is handed to the dynamic linker through an anonymous, sealed memory
// file (or, where there is none, a private temporary file unlinked once
// mapped), so no search path is trusted.
#pragma once

#include <cstdint>

#include "gfx/coverage_mask.h"

struct zvOpenCVCalls {
  int (*line)(const zvRasterTarget*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t);
  int (*polygon)(const zvRasterTarget*, const zvPoint*, int32_t, int32_t, int32_t);
};

// The module's calls, loaded the first time they are asked for; nullptr
// when it cannot be loaded now (the reason said on stderr whenever it is a
// new one). A later call tries again.
const zvOpenCVCalls* OpenCVCalls();

// True once the module is loaded.
bool OpenCVLoaded();
