// The host trace.
#include "platform/system/host_trace.h"

#include <cstdarg>
#include <cstdio>

#include "platform/system/setting_files.h"

// The setting is read only once: a file that cannot be opened is reported on standard error the
// first time, and TraceHost then returns at once.
static FILE* TraceFile = nullptr;
static int TraceChecked = 0;

void OpenHostTrace() {
  if (TraceChecked) return;
  TraceChecked = 1;
  TraceFile = OpenSettingLog("ZV_HOST_TRACE", "write the host trace");
}

void TraceHost(const char* format, ...) {
  OpenHostTrace();
  if (TraceFile == nullptr) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(TraceFile, format, args);
  va_end(args);
  std::fflush(TraceFile);
}

void CloseHostTrace() {
  CloseSettingLog(TraceFile, "ZV_HOST_TRACE", "write the host trace");
  TraceFile = nullptr;
  // Clearing the flag makes the next OpenHostTrace or TraceHost read the setting again.
  TraceChecked = 0;
}
