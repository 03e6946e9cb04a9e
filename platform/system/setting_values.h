// Settings that hold a value (ZV_THREADS, ZV_SEED, ZV_MEMORY_BUDGET, ...):
// a value the player cannot use is not silently dropped. It gives one line
// on standard error that names the setting, its value and what the player
// uses instead, and the run goes on.
#pragma once

#include <cstdint>

// Reads the whole number of `variable` (decimal digits, a minus sign where
// min is below 0) within [min, max] into *out: 1. Unset or empty: 0, quietly.
// Anything else: 0 after the line on standard error, which ends with
// `instead` ("using 8", "using the real clock"); no line when instead is
// null.
int ReadWholeSetting(const char* variable, int64_t min, int64_t max, int64_t* out, const char* instead);
// The same for a value already taken from the environment.
int ParseWholeSetting(const char* variable, const char* text, int64_t min, int64_t max, int64_t* out,
                      const char* instead);

// The line for a value that was read but cannot be used.
void ReportSettingValue(const char* variable, const char* value, const char* wanted, const char* instead);
