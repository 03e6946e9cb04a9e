/*
 * Converts numbers to and from text for the string library: FormatDecimals trims the engine's
 * number text after its point, FormatBinary writes a fixed count of bits, and ReadUnsignedInBase
 * parses a signed, saturating 32-bit number in a given base.
 */
#include "libs/string/number_text.h"

#include <cstring>

#include "vm/value.h"

int FormatDecimals(double n, int64_t decimals, char* out) {
  // out is sized by ZV_NUMBER_TEXT_SIZE, which must hold all that VmNumberToText writes.
  static_assert(int(ZV_NUMBER_TEXT_SIZE) >= int(VM_NUMBER_TEXT_SIZE));
  int length = VmNumberToText(n, out);
  char* point = static_cast<char*>(std::memchr(out, '.', size_t(length)));
  if (point == nullptr) return length;
  char* exponent = static_cast<char*>(std::memchr(point, 'e', size_t(out + length - point)));
  char* end = exponent != nullptr ? exponent : out + length;
  int64_t fraction = end - point - 1;
  char* cut;
  // With the text 3.14159, decimals 2 keeps 3.14 (length 4), 0 gives 3, a negative count gives 3.,
  // and a count above the five fraction digits keeps them all.
  if (decimals == 0) {
    cut = point;
  } else if (decimals < 0) {
    cut = point + 1;
  } else {
    cut = point + 1 + (decimals < fraction ? decimals : fraction);
  }
  size_t tail = size_t(out + length - end);
  std::memmove(cut, end, tail + 1);  // with the terminating NUL
  return int(cut - out + int64_t(tail));
}

int FormatBinary(uint32_t v, int digitCount, char* out) {
  // Most significant bit first: v 5 with 8 digits gives 00000101.
  for (int i = 0; i < digitCount; i++) out[i] = (v >> (digitCount - 1 - i)) & 1 ? '1' : '0';
  out[digitCount] = '\0';
  return digitCount;
}

static bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

static int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return 99;
}

int ReadUnsignedInBase(const char* bytes, size_t length, int base, double* value) {
  const char* p = bytes;
  const char* end = bytes + length;
  while (p < end && IsSpace(*p)) p++;
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  // The prefix is skipped only when a hex digit follows, so 0x alone reads the 0 and then fails on
  // the x.
  if (base == 16 && end - p >= 3 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && DigitValue(p[2]) < 16) p += 2;
  const char* digits = p;
  uint64_t v = 0;
  bool overflow = false;
  for (; p < end && DigitValue(*p) < base; p++) {
    v = v * uint64_t(base) + uint64_t(DigitValue(*p));
    if (v > 0xFFFFFFFFu) {
      overflow = true;
      v = 0xFFFFFFFFu;
    }
  }
  if (p == digits) return 0;
  while (p < end && IsSpace(*p)) p++;
  if (p != end) return 0;
  // A negative value wraps modulo 2^32 (-1 gives 4294967295); a saturated value ignores the sign.
  uint32_t result = overflow ? 0xFFFFFFFFu : negative ? 0u - uint32_t(v) : uint32_t(v);
  *value = double(result);
  return 1;
}
