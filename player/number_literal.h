// Number literals of options and of the string library's Val.
#pragma once

// Reads a number at the start of text: an optional minus sign, then "$" hex,
// "%" binary, "0x"/"0X" hex, or a decimal number. *consumed receives the
// characters read; *error 0, 1018 ("$" or "0x" without a digit) or 1024 (no
// number at all).
double ParseNumberLiteral(const char* text, int* consumed, int* error);
