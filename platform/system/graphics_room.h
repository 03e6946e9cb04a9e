// Room for the GL driver under the process limits a user may set. Mesa's
// software driver (llvmpipe) starts two threads per processor and maps a
// large code generator: under a low RLIMIT_NPROC its threads cannot start
// and it waits for them forever; under a low RLIMIT_AS it crashes. Where the
// limits leave too little room, the display's window draws through SDL's
// software renderer and never loads GL, and llvmpipe is told how many
// threads it may take (LP_NUM_THREADS, unless the user set it).
#pragma once

#include <cstdint>

struct zvProcessLimits {
  int64_t threadLimit;    // RLIMIT_NPROC, -1 when it does not hold (none, or root)
  int64_t threadsInUse;   // the real user's threads now
  int64_t addressLimit;   // RLIMIT_AS in bytes, -1 when none
  int64_t addressInUse;   // this process's address space now
  int32_t processors;     // online processors
  int32_t driverThreads;  // LP_NUM_THREADS as the user set it, -1 when unset
};

struct zvGraphicsChoice {
  bool software;          // the window does without the GL driver
  int32_t driverThreads;  // LP_NUM_THREADS to set, -1 to leave it as it is
};

// The choice for the limits given.
zvGraphicsChoice ChooseGraphics(const zvProcessLimits& limits);
// The limits of this process now.
zvProcessLimits ReadProcessLimits();
// Reads the limits, sets LP_NUM_THREADS where the choice says so (before
// any thread or library reads the environment) and keeps the choice.
void PrepareGraphicsDriver();
// Whether the display's window must do without the GL driver.
bool GraphicsSoftwareOnly();
