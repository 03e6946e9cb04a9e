// The host trace.
#include "player/platform/system/host_trace.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

// The trace file is opened on the first call only. TraceChecked keeps a missing variable or a
// failed open from being tried again until CloseHostTrace clears it.
static FILE* TraceFile = nullptr;
static int TraceChecked = 0;

void TraceHost(const char* format, ...) {
  if (!TraceChecked) {
    TraceChecked = 1;
    const char* name = std::getenv("ZV_HOST_TRACE");
    if (name != nullptr && *name != '\0') TraceFile = std::fopen(name, "w");
  }
  if (TraceFile == nullptr) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(TraceFile, format, args);
  va_end(args);
  // Flushing after each write means the file holds every line even if the process ends abruptly.
  std::fflush(TraceFile);
}

void CloseHostTrace() {
  if (TraceFile != nullptr) std::fclose(TraceFile);
  TraceFile = nullptr;
  TraceChecked = 0;
}
