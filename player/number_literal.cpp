// Number literals.
#include "player/number_literal.h"

#include <cstdint>

#include "base/c_locale.h"
#include "base/error_codes.h"

static int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Digits of a base read as an unsigned 32-bit number, saturating at
// 4294967295 as the runtime's 32-bit conversion does.
static double ReadUnsigned(const char* p, int base, int* length) {
  // Values above 32 bits are pinned to 2^32. Every further digit then multiplies at most 2^32 by
  // 16, which stays within 64 bits. The last step clamps the result, so "$1FFFFFFFF" gives
  // 4294967295.
  uint64_t value = 0;
  int n = 0;
  for (;; n++) {
    int d = HexDigit(p[n]);
    if (d < 0 || d >= base) break;
    value = value * uint64_t(base) + uint64_t(d);
    if (value > 0xFFFFFFFFull) value = 0xFFFFFFFFull + 1;
  }
  if (value > 0xFFFFFFFFull) value = 0xFFFFFFFFull;
  *length = n;
  return double(value);
}

// The minus sign may come before or after "$": "-$10" and "$-10" both give -16. A "%" with no
// binary digits is no error: it gives 0 with "%" consumed. A "0" that is not followed by x goes to
// StrtodC as decimal. A lone "-" ends in 1024.
double ParseNumberLiteral(const char* text, int* consumed, int* error) {
  *consumed = 0;
  *error = 0;
  const char* p = text;
  bool negative = false;
  if (*p == '-') {
    negative = true;
    p++;
  }
  double value;
  int length = 0;
  if (*p == '$') {
    p++;
    if (*p == '-') {
      negative = true;
      p++;
    }
    value = ReadUnsigned(p, 16, &length);
    if (length == 0) {
      *error = ZV_ERR_SYNTAX;
      return 0;
    }
    p += length;
  } else if (*p == '%') {
    p++;
    value = ReadUnsigned(p, 2, &length);
    p += length;
  } else if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    p += 2;
    value = ReadUnsigned(p, 16, &length);
    if (length == 0) {
      *error = ZV_ERR_SYNTAX;
      return 0;
    }
    p += length;
  } else if (*p >= '0' && *p <= '9') {
    char* end;
    value = StrtodC(p, &end);
    p = end;
  } else {
    *error = ZV_ERR_VALUE_EXPECTED;
    return 0;
  }
  *consumed = int(p - text);
  return negative ? -value : value;
}
