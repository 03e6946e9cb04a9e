// The number texts that the string library makes and reads.
#pragma once

#include <cstddef>
#include <cstdint>

enum { ZV_NUMBER_TEXT_SIZE = 40 };

// StrStr: the "%.14g" text of n; when it has a point, at most decimals
// characters stay after it (0 removes the point too, a negative count keeps
// the point alone). An exponent is kept behind the cut. out holds
// ZV_NUMBER_TEXT_SIZE bytes; returns the length.
int FormatDecimals(double n, int64_t decimals, char* out);
// BinStr: the low digitCount bits of v as binary digits with leading zeros.
// out holds digitCount + 1 bytes; returns digitCount.
int FormatBinary(uint32_t v, int digitCount, char* out);
// ToNumber in a base from 2 to 36: the bytes read as the runtime's 32-bit
// strtoul reads them (leading white space, a sign, "0x" in base 16, digits
// saturating at 4294967295), then only white space to the end. Returns 1 and
// the value, or 0 when there are no digits or anything else follows them.
int ReadUnsignedInBase(const char* bytes, size_t length, int base, double* value);
