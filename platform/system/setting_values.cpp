// Settings that hold a value, and the line about one that cannot be used.
#include "platform/system/setting_values.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

void ReportSettingValue(const char* variable, const char* value, const char* wanted, const char* instead) {
  std::fprintf(stderr, "ZorvanePlayer: %s=\"%.60s\" is not %s; %s\n", variable, value, wanted, instead);
}

int ParseWholeSetting(const char* variable, const char* text, int64_t min, int64_t max, int64_t* out,
                      const char* instead) {
  if (text == nullptr || *text == '\0') return 0;
  // A digit must come first, or a minus sign and a digit when min is below 0, so strtoll's leading
  // spaces and plus sign are refused: " 5" and "+5" fail.
  bool digits = (*text >= '0' && *text <= '9') || (min < 0 && *text == '-' && text[1] >= '0' && text[1] <= '9');
  char* end = nullptr;
  errno = 0;
  long long value = digits ? std::strtoll(text, &end, 10) : 0;
  // errno catches numbers beyond long long, and *end catches trailing text such as "8x"; with min
  // 1 and max 64, "100" is out of range and reported.
  if (digits && errno == 0 && *end == '\0' && value >= min && value <= max) {
    *out = value;
    return 1;
  }
  if (instead == nullptr) return 0;  // asked quietly
  char wanted[80] = "a whole number";
  // The range is named only when a bound is set, giving for example "a whole number from 1 to 64".
  if (min != INT64_MIN || max != INT64_MAX)
    std::snprintf(wanted, sizeof wanted, "a whole number from %lld to %lld", (long long)min, (long long)max);
  ReportSettingValue(variable, text, wanted, instead);
  return 0;
}

int ReadWholeSetting(const char* variable, int64_t min, int64_t max, int64_t* out, const char* instead) {
  return ParseWholeSetting(variable, std::getenv(variable), min, max, out, instead);
}
