// Numbers read in the C locale whatever locale the process runs in.
#pragma once

#include <clocale>
#include <cstdlib>
#include <locale.h>

// The C locale, made once and kept for the life of the process; locale_t(0)
// when it could not be made.
inline locale_t CLocale() {
  static locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
  return c;
}

// strtod in the C locale (in the process's locale when that could not be made).
inline double StrtodC(const char* text, char** end) {
  locale_t c = CLocale();
  return c != locale_t(0) ? strtod_l(text, end, c) : std::strtod(text, end);
}
