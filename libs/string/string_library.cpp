// The string library: commands on byte strings. Positions are 0-based,
// lengths count bytes, and every command returns new strings.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "base/error_codes.h"
#include "base/name_case.h"
#include "libs/libraries.h"
#include "libs/string/number_text.h"
#include "libs/string/sized_result.h"
#include "libs/string/string_search.h"
#include "libs/system/value_widths.h"
#include "player/number_literal.h"
#include "player/runtime.h"
#include "vm/value.h"

struct zvBytes {
  const char* p;
  size_t n;
};

static zvBytes Str(VmThread* L, int index) {
  zvBytes s;
  s.p = CheckStringArg(L, index, &s.n);
  return s;
}

// A count or position: the number truncated toward zero. NaN reads as the
// engine's integer rule reads it (-2^31); values far beyond any string
// length are clamped.
static int64_t Count(VmThread* L, int index) {
  double d = CheckNumberArg(L, index);
  if (std::isnan(d)) return INT32_MIN;
  if (d > 9.0e15) return int64_t(9.0e15);
  if (d < -9.0e15) return int64_t(-9.0e15);
  return int64_t(d);
}

static size_t Smaller(int64_t n, size_t length) { return n < int64_t(length) ? size_t(n) : length; }

static VmCommandResult PushBytes(VmThread* L, const char* p, size_t n) {
  VmPushStringLen(L, p, n);
  return 1;
}

// s with every byte converted by the case function.
template <int (*Convert)(int)>
static VmCommandResult ConvertCase(VmThread* L) {
  CheckArgCount(L, 1, 1);
  zvBytes s = Str(L, 1);
  int32_t code;
  char* out = BeginSizedResult(L, s.n, &code);
  if (out == nullptr) return code;
  for (size_t i = 0; i < s.n; i++) out[i] = char(Convert(static_cast<unsigned char>(s.p[i])));
  EndSizedResult(L, out, s.n);
  return 1;
}

// The number at the start of s and the characters it used; a text that does
// not begin with a number gives 0 and 0.
static VmCommandResult Val(VmThread* L) {
  CheckArgCount(L, 1, 1);
  const char* text = CheckStringArg(L, 1, nullptr);
  int consumed = 0, error = 0;
  double n = ParseNumberLiteral(text, &consumed, &error);
  VmPushNumber(L, error != 0 ? 0 : n);
  VmPushNumber(L, error != 0 ? 0 : consumed);
  return 2;
}

static VmCommandResult StrStr(VmThread* L) {
  CheckArgCount(L, 1, 2);
  double n = CheckNumberArg(L, 1);
  int64_t decimals = VmGetTop(L) >= 2 ? Count(L, 2) : 2;
  char text[ZV_NUMBER_TEXT_SIZE];
  int length = FormatDecimals(n, decimals, text);
  return PushBytes(L, text, size_t(length));
}

// s without its first n bytes.
static VmCommandResult UnrightStr(VmThread* L) {
  CheckArgCount(L, 2, 2);
  zvBytes s = Str(L, 1);
  int64_t n = Count(L, 2);
  if (n < 0) return ZV_ERR_WRONG_USAGE;
  size_t cut = Smaller(n, s.n);
  return PushBytes(L, s.p + cut, s.n - cut);
}

// s without its last n bytes.
static VmCommandResult UnleftStr(VmThread* L) {
  CheckArgCount(L, 2, 2);
  zvBytes s = Str(L, 1);
  int64_t n = Count(L, 2);
  if (n < 0) return ZV_ERR_WRONG_USAGE;
  return PushBytes(L, s.p, s.n - Smaller(n, s.n));
}

static VmCommandResult Chr(VmThread* L) {
  CheckArgCount(L, 1, 1);
  int64_t code = Count(L, 1);
  if (code < 0 || code > 255) return ZV_ERR_WRONG_USAGE;
  char c = char(code);
  return PushBytes(L, &c, code == 0 ? 0 : 1);
}

// At most len bytes from pos; a negative position counts as 0.
static VmCommandResult MidStr(VmThread* L) {
  CheckArgCount(L, 3, 3);
  zvBytes s = Str(L, 1);
  int64_t pos = Count(L, 2);
  int64_t len = Count(L, 3);
  if (pos < 0) pos = 0;
  if (len <= 0 || pos >= int64_t(s.n)) return PushBytes(L, "", 0);
  size_t start = size_t(pos);
  return PushBytes(L, s.p + start, Smaller(len, s.n - start));
}

static VmCommandResult RightStr(VmThread* L) {
  CheckArgCount(L, 2, 2);
  zvBytes s = Str(L, 1);
  int64_t n = Count(L, 2);
  size_t keep = n <= 0 ? 0 : Smaller(n, s.n);
  return PushBytes(L, s.p + s.n - keep, keep);
}

static VmCommandResult LeftStr(VmThread* L) {
  CheckArgCount(L, 2, 2);
  zvBytes s = Str(L, 1);
  int64_t n = Count(L, 2);
  return PushBytes(L, s.p, n <= 0 ? 0 : Smaller(n, s.n));
}

// The optional case argument at index: True (compare bytes as they are)
// when absent.
static bool CaseSensitive(VmThread* L, int index) { return GetOptionalIntArg(L, index, 1) != 0; }

static VmCommandResult FindStr(VmThread* L) {
  CheckArgCount(L, 2, 3);
  zvBytes s = Str(L, 1);
  zvBytes sub = Str(L, 2);
  bool caseSensitive = CaseSensitive(L, 3);
  VmPushNumber(L, double(FindBytes(s.p, s.n, sub.p, sub.n, 0, caseSensitive)));
  return 1;
}

static VmCommandResult AddStr(VmThread* L) {
  CheckArgCount(L, 2, 2);
  Str(L, 1);
  Str(L, 2);
  VmConcat(L, 2);
  return 1;
}

// "$" and the 32-bit value in upper-case hexadecimal.
static VmCommandResult HexStr(VmThread* L) {
  CheckArgCount(L, 1, 1);
  uint32_t v = uint32_t(CheckIntArg(L, 1));
  char text[16];
  int length = std::snprintf(text, sizeof text, "$%X", v);
  return PushBytes(L, text, size_t(length));
}

static VmCommandResult Asc(VmThread* L) {
  CheckArgCount(L, 1, 1);
  zvBytes s = Str(L, 1);
  VmPushNumber(L, s.n == 0 ? 0 : static_cast<unsigned char>(s.p[0]));
  return 1;
}

static VmCommandResult StrLen(VmThread* L) {
  CheckArgCount(L, 1, 1);
  zvBytes s = Str(L, 1);
  VmPushNumber(L, double(s.n));
  return 1;
}

// Every occurrence replaced, searched from left to right without overlap.
static VmCommandResult ReplaceStr(VmThread* L) {
  CheckArgCount(L, 3, 4);
  zvBytes s = Str(L, 1);
  zvBytes find = Str(L, 2);
  zvBytes replace = Str(L, 3);
  bool caseSensitive = CaseSensitive(L, 4);
  int64_t at = FindBytes(s.p, s.n, find.p, find.n, 0, caseSensitive);
  if (at < 0) {
    VmPushValue(L, 1);
    return 1;
  }
  // The result's length first, so that one too long is refused before it
  // is built.
  uint64_t count = 0;
  for (int64_t next = at; next >= 0; next = FindBytes(s.p, s.n, find.p, find.n, size_t(next) + find.n, caseSensitive))
    count++;
  uint64_t length = s.n - count * find.n;
  if (replace.n != 0 && count > (ZV_MAX_STRING_LENGTH - length) / replace.n) return ZV_ERR_INTERNAL_LIMIT;
  length += count * replace.n;
  int32_t code;
  char* out = BeginSizedResult(L, length, &code);
  if (out == nullptr) return code;
  char* p = out;
  size_t from = 0;
  while (at >= 0) {
    std::memcpy(p, s.p + from, size_t(at) - from);
    p += size_t(at) - from;
    std::memcpy(p, replace.p, replace.n);
    p += replace.n;
    from = size_t(at) + find.n;
    at = FindBytes(s.p, s.n, find.p, find.n, from, caseSensitive);
  }
  std::memcpy(p, s.p + from, s.n - from);
  EndSizedResult(L, out, size_t(length));
  return 1;
}

// n in binary with leading zeros: 32, 16 or 8 digits by the width.
static VmCommandResult BinStr(VmThread* L) {
  CheckArgCount(L, 1, 2);
  uint32_t v = uint32_t(CheckIntArg(L, 1));
  int digits;
  switch (GetOptionalIntArg(L, 2, ZV_WIDTH_LONG)) {
    case ZV_WIDTH_LONG: digits = 32; break;
    case ZV_WIDTH_SHORT: digits = 16; break;
    case ZV_WIDTH_BYTE: digits = 8; break;
    default: digits = 0; break;
  }
  char text[33];
  return PushBytes(L, text, size_t(FormatBinary(v, digits, text)));
}

// A table of the pieces between the one-byte separators, from index 0, and
// their number.
static VmCommandResult SplitStr(VmThread* L) {
  CheckArgCount(L, 2, 2);
  zvBytes s = Str(L, 1);
  zvBytes sep = Str(L, 2);
  if (sep.n != 1) return ZV_ERR_WRONG_USAGE;
  if (s.n >= size_t(INT32_MAX)) return ZV_ERR_INTERNAL_LIMIT;  // more pieces than table indices
  VmNewTable(L);
  int count = 0;
  size_t start = 0;
  for (;;) {
    const void* hit = std::memchr(s.p + start, sep.p[0], s.n - start);
    size_t end = hit != nullptr ? size_t(static_cast<const char*>(hit) - s.p) : s.n;
    VmPushStringLen(L, s.p + start, end - start);
    VmRawSetInt(L, -2, count++);
    if (hit == nullptr) break;
    start = end + 1;
  }
  VmPushNumber(L, count);
  return 2;
}

// The decimal text of n with zeros in front up to len characters.
static VmCommandResult PadNum(VmThread* L) {
  CheckArgCount(L, 2, 2);
  int64_t n = Count(L, 1);
  int64_t len = Count(L, 2);
  if (n < 0 || len <= 0) return ZV_ERR_WRONG_USAGE;
  char digits[24];
  int length = std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(n));
  uint64_t total = len > length ? uint64_t(len) : uint64_t(length);
  int32_t code;
  char* out = BeginSizedResult(L, total, &code);
  if (out == nullptr) return code;
  std::memset(out, '0', size_t(total) - size_t(length));
  std::memcpy(out + total - length, digits, size_t(length));
  EndSizedResult(L, out, size_t(total));
  return 1;
}

// The byte values at 0 .. length - 1 and 0 at index length.
static VmCommandResult StrToArray(VmThread* L) {
  CheckArgCount(L, 1, 1);
  zvBytes s = Str(L, 1);
  if (s.n >= size_t(INT32_MAX)) return ZV_ERR_INTERNAL_LIMIT;  // more bytes than table indices
  VmNewTable(L);
  for (size_t i = 0; i <= s.n; i++) {
    VmPushNumber(L, i < s.n ? static_cast<unsigned char>(s.p[i]) : 0);
    VmRawSetInt(L, -2, int(i));
  }
  return 1;
}

// s without the run of the byte ch at its end (fromEnd not 0) or its start.
static VmCommandResult TrimStr(VmThread* L) {
  CheckArgCount(L, 3, 3);
  zvBytes s = Str(L, 1);
  zvBytes ch = Str(L, 2);
  bool fromEnd = CheckIntArg(L, 3) != 0;
  if (ch.n != 1) return ZV_ERR_WRONG_USAGE;
  size_t start = 0, end = s.n;
  if (fromEnd) {
    while (end > 0 && s.p[end - 1] == ch.p[0]) end--;
  } else {
    while (start < end && s.p[start] == ch.p[0]) start++;
  }
  return PushBytes(L, s.p + start, end - start);
}

// The text of any value; "__tostring" decides where a metatable has it.
static VmCommandResult ToString(VmThread* L) {
  CheckArgCount(L, 1, 1);
  if (CallMetaField(L, 1, "__tostring")) return 1;
  char text[64];
  switch (VmType(L, 1)) {
    case VM_TNIL: return PushBytes(L, "Nil", 3);
    case VM_TBOOLEAN: VmPushString(L, VmToBoolean(L, 1) ? "true" : "false"); return 1;
    case VM_TNUMBER: return PushBytes(L, text, size_t(VmNumberToText(VmToNumber(L, 1), text)));
    case VM_TSTRING: VmPushValue(L, 1); return 1;
    case VM_TTABLE: std::snprintf(text, sizeof text, "Table: %p", VmToPointer(L, 1)); break;
    case VM_TFUNCTION: std::snprintf(text, sizeof text, "Function: %p", VmToPointer(L, 1)); break;
    case VM_TTHREAD: std::snprintf(text, sizeof text, "Thread: %p", VmToPointer(L, 1)); break;
    default: std::snprintf(text, sizeof text, "UserData: %p", VmToPointer(L, 1)); break;
  }
  VmPushString(L, text);
  return 1;
}

// Base 10: the script's number rules, else 0; bases 2..36: an unsigned
// 32-bit number in that base, else 0.
static VmCommandResult ToNumber(VmThread* L) {
  CheckArgCount(L, 1, 2);
  zvBytes s = Str(L, 1);
  int32_t base = GetOptionalIntArg(L, 2, 10);
  if (base < 2 || base > 36) return ZV_ERR_WRONG_USAGE;
  double n = 0;
  int ok = base == 10 ? VmStringToNumber(s.p, s.n, &n) : ReadUnsignedInBase(s.p, s.n, base, &n);
  VmPushNumber(L, ok ? n : 0);
  return 1;
}

static const zvCommandEntry StringCommands[] = {
    {"LowerStr", ConvertCase<NameLowerCase>},
    {"UpperStr", ConvertCase<NameUpperCase>},
    {"Val", Val},
    {"StrStr", StrStr},
    {"UnrightStr", UnrightStr},
    {"UnleftStr", UnleftStr},
    {"Chr", Chr},
    {"MidStr", MidStr},
    {"RightStr", RightStr},
    {"LeftStr", LeftStr},
    {"FindStr", FindStr},
    {"AddStr", AddStr},
    {"HexStr", HexStr},
    {"Asc", Asc},
    {"StrLen", StrLen},
    {"ReplaceStr", ReplaceStr},
    {"BinStr", BinStr},
    {"SplitStr", SplitStr},
    {"PadNum", PadNum},
    {"StrToArray", StrToArray},
    {"TrimStr", TrimStr},
    {"ToString", ToString},
    {"ToNumber", ToNumber},
    {nullptr, nullptr},
};

int OpenStringLibrary(VmThread* L) {
  RegisterLibrary(L, nullptr, StringCommands, 0);
  RegisterCommandTable(StringCommands, "string");
  return 0;
}
