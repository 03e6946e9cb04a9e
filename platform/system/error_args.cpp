// The error report's argument, kept in the engine's fields.
#include "platform/system/error_args.h"

#include <cstdio>

#include "vm/state.h"

void SetErrorArgText(const char* text) {
  std::snprintf(vmEngine.ErrorArgText, sizeof vmEngine.ErrorArgText, "%s", text != nullptr ? text : "");
}

int32_t SetErrorArgNumber(int32_t n) {
  vmEngine.ErrorArgNumber = n;
  return n;
}
