// The value rules of the language: number conversions, truth, arithmetic,
// comparison and concatenation. Numbers are read and written in the C locale
// whatever the locale of the process.
#include "vm/value.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <stdlib.h>

#include "base/c_locale.h"
#include "base/error_codes.h"
#include "vm/call.h"
#include "vm/error.h"
#include "vm/gc.h"
#include "vm/object.h"
#include "vm/state.h"
#include "vm/string.h"

// ---- Number conversions --------------------------------------------------

int32_t VmToInt32(double d) {
  if (d >= 2147483647.0) return INT32_MAX;
  if (d > -2147483649.0) return int32_t(d);  // truncates toward zero
  return INT32_MIN;                           // below the range, and NaN
}

uint32_t VmToUInt32(double d) {
  if (d >= 2147483648.0) return d >= 4294967295.0 ? UINT32_MAX : uint32_t(d);
  return uint32_t(VmToInt32(d));  // the signed rule's bit pattern
}

// White space as the C locale's isspace sees it.
static inline bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

static inline int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads [s, end) as the runtime's strtoul with base 16 does on a machine whose
// unsigned long has 32 bits: leading white space, a sign (minus negates modulo
// 2^32), an optional "0x"/"0X", then hex digits; too large a value gives
// 4294967295. Returns where the runtime would leave its end pointer: after
// the digits, at the x of a bare "0x", or at s when nothing was read.
static const char* ReadHex32(const char* s, const char* end, uint32_t* out) {
  const char* p = s;
  while (p < end && IsSpace(*p)) p++;
  bool negative = false;
  if (p < end && (*p == '-' || *p == '+')) negative = *p++ == '-';
  if (end - p >= 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) p += 2;
  const char* digits = p;
  uint64_t v = 0;
  bool overflow = false;
  for (int d; p < end && (d = HexDigit(*p)) >= 0; p++) {
    if (!overflow) {
      v = v * 16 + uint64_t(d);
      overflow = v > UINT32_MAX;
    }
  }
  *out = 0;
  if (p == digits) {
    if (digits - s >= 2 && (digits[-1] == 'x' || digits[-1] == 'X') && digits[-2] == '0') return digits - 1;
    return s;
  }
  if (overflow)
    *out = UINT32_MAX;
  else
    *out = negative ? uint32_t(0u - uint32_t(v)) : uint32_t(v);
  return p;
}

// strtod in the C locale over [s, s + length), which holds no NUL byte.
// Returns where the number ends (s when nothing was read), or null when no
// memory was left for the terminated copy.
static const char* ReadDecimal(const char* s, size_t length, double* out) {
  char small[128];
  char* copy = length < sizeof small ? small : static_cast<char*>(std::malloc(length + 1));
  if (copy == nullptr) return nullptr;
  std::memcpy(copy, s, length);
  copy[length] = '\0';
  char* stop = copy;
  *out = StrtodC(copy, &stop);
  const char* result = s + (stop - copy);
  if (copy != small) std::free(copy);
  return result;
}

int VmStringToNumber(const char* bytes, size_t length, double* result) {
  // An embedded NUL ends the number, and a NUL is no white space: the
  // conversion could only fail.
  if (length == 0 || std::memchr(bytes, '\0', length) != nullptr) return 0;
  const char* end = bytes + length;
  const char* stop;
  double n;
  if (length >= 3 && bytes[0] == '0' && bytes[1] == 'x') {
    uint32_t u;
    stop = ReadHex32(bytes + 2, end, &u);
    n = u;
  } else if (bytes[0] == '$') {
    uint32_t u;
    stop = ReadHex32(bytes + 1, end, &u);
    n = u;
  } else {
    stop = ReadDecimal(bytes, length, &n);
    if (stop == nullptr || stop == bytes) return 0;
  }
  while (stop < end && IsSpace(*stop)) stop++;
  if (stop != end) return 0;
  *result = n;
  return 1;
}

int VmValueToNumber(const VmValue* v, double* result) {
  switch (v->tag) {
    case VM_TNUMBER:
      *result = v->n;
      return 1;
    case VM_TNIL:
      *result = 0;
      return 1;
    case VM_TSTRING: {
      const VmString* s = VmValueString(v);
      return VmStringToNumber(s->bytes(), s->length, result);
    }
    default:
      return 0;
  }
}

int VmNumberToText(double n, char* buf) {
  std::to_chars_result r;
  if (n > -1e14 && n < 1e14 && n == double(int64_t(n)) && !(n == 0 && std::signbit(n))) {
    // A whole number of at most 14 digits: "%.14g" writes just its digits,
    // which the integer form gives much faster.
    r = std::to_chars(buf, buf + VM_NUMBER_TEXT_SIZE - 1, int64_t(n));
  } else {
    // std::to_chars with a precision formats as "%.14g" does in the C locale.
    r = std::to_chars(buf, buf + VM_NUMBER_TEXT_SIZE - 1, n, std::chars_format::general, 14);
  }
  if (r.ec != std::errc()) {  // cannot happen: "%.14g" needs at most 24 bytes
    buf[0] = '\0';
    return 0;
  }
  *r.ptr = '\0';
  return int(r.ptr - buf);
}

int VmValueToString(VmThread* L, VmValue* slot) {
  switch (slot->tag) {
    case VM_TSTRING:
      return 1;
    case VM_TNIL:
      VmSetString(slot, VmInternString(L, "", 0));
      return 1;
    case VM_TNUMBER: {
      char text[VM_NUMBER_TEXT_SIZE];
      int length = VmNumberToText(slot->n, text);
      VmSetString(slot, VmInternString(L, text, size_t(length)));
      return 1;
    }
    default:
      return 0;
  }
}

// ---- Truth -------------------------------------------------------------------

int VmIsFalse(const VmValue* v) {
  switch (v->tag) {
    case VM_TNIL: return 1;
    case VM_TBOOLEAN: return v->b == 0;
    case VM_TNUMBER: return v->n == 0;
    case VM_TSTRING: return VmValueString(v)->length == 0;
    default: return 0;
  }
}

int VmIsFalseMetaResult(const VmValue* v) {
  return v->tag == VM_TNIL || (v->tag == VM_TNUMBER && v->n == 0);
}

// ---- Tag-method calls ----------------------------------------------------------

// A place for a result that may lie in the value stack, which moves when it
// grows: kept as an offset while a call runs.
struct VmResultPlace {
  VmValue* outside;
  ptrdiff_t offset;
};

static VmResultPlace RememberPlace(VmThread* L, VmValue* p) {
  uintptr_t a = reinterpret_cast<uintptr_t>(p);
  uintptr_t lo = reinterpret_cast<uintptr_t>(L->stack);
  uintptr_t hi = reinterpret_cast<uintptr_t>(L->stack + L->stackSize);
  if (a >= lo && a < hi) return VmResultPlace{nullptr, ptrdiff_t(a - lo)};
  return VmResultPlace{p, 0};
}

static VmValue* RecallPlace(VmThread* L, VmResultPlace place) {
  if (place.outside != nullptr) return place.outside;
  return reinterpret_cast<VmValue*>(reinterpret_cast<char*>(L->stack) + place.offset);
}

// Calls the method f with (p1, p2) above the top for one result and returns
// that result; the top is where it was before.
static VmValue CallTagMethod(VmThread* L, const VmValue* f, const VmValue* p1, const VmValue* p2) {
  VmValue fn = *f, a = *p1, b = *p2;  // the pointers may not survive a stack move
  VmEnsureStack(L, 3);
  VmValue* func = L->top;
  func[0] = fn;
  func[1] = a;
  func[2] = b;
  L->top = func + 3;
  uint32_t code = VmCallValue(L, func, 1);
  if (code != 0) {
    // A native method failed like a command does; when the host lets the
    // script go on, its result is nil.
    if (vmHostHooks.RaiseCommandError != nullptr)
      vmHostHooks.RaiseCommandError(L, code);
    else
      VmRaiseError(L, int32_t(code));
  }
  L->top--;
  return *L->top;
}

// The operator's method of p1, else of p2, called into res. 0 when neither
// operand has a function for it.
static int CallBinaryTagMethod(VmThread* L, VmValue* res, const VmValue* p1, const VmValue* p2, int event) {
  const VmValue* tm = VmTagMethodOf(L, p1, event);
  if (tm->tag == VM_TNIL) tm = VmTagMethodOf(L, p2, event);
  if (tm->tag != VM_TFUNCTION) return 0;
  VmResultPlace place = RememberPlace(L, res);
  VmValue r = CallTagMethod(L, tm, p1, p2);
  *RecallPlace(L, place) = r;
  return 1;
}

// An ordering method both operands share, called with (p1, p2): 1 or 0 by
// the method truth rule, -1 when there is no common method.
static int CallOrderTagMethod(VmThread* L, const VmValue* p1, const VmValue* p2, int event) {
  const VmValue* tm1 = VmTagMethodOf(L, p1, event);
  if (tm1->tag == VM_TNIL) return -1;
  const VmValue* tm2 = VmTagMethodOf(L, p2, event);
  if (!VmRawEqualValues(tm1, tm2)) return -1;
  VmValue r = CallTagMethod(L, tm1, p1, p2);
  return !VmIsFalseMetaResult(&r);
}

// The "__eq" method of two metatables: present in the first (the absence
// cache answers quickly) and, when the metatables differ, the very same value
// in the second. Null when there is none.
static const VmValue* EqualityTagMethod(VmThread* L, VmTable* mt1, VmTable* mt2) {
  if (mt1 == nullptr) return nullptr;
  const VmValue* tm1 = VmFastTagMethod(L, mt1, VM_TM_EQ);
  if (tm1 == nullptr) return nullptr;
  if (mt1 == mt2) return tm1;
  if (mt2 == nullptr) return nullptr;
  const VmValue* tm2 = VmFastTagMethod(L, mt2, VM_TM_EQ);
  if (tm2 == nullptr || !VmRawEqualValues(tm1, tm2)) return nullptr;
  return tm1;
}

// ---- Arithmetic ------------------------------------------------------------------

static inline int32_t DivisorOf(VmThread* L, double b) {
  int32_t d = VmToInt32(b);
  if (d == 0) VmRaiseError(L, ZV_ERR_DIVISION_BY_ZERO);
  return d;
}

static inline uint32_t ShiftCount(double b) {
  return uint32_t(VmToInt32(b) & 63);
}

double VmArithNumbers(VmThread* L, int op, double a, double b) {
  switch (op) {
    case VM_ARITH_ADD: return a + b;
    case VM_ARITH_SUB: return a - b;
    case VM_ARITH_MUL: return a * b;
    case VM_ARITH_DIV:
      if (b == 0) VmRaiseError(L, ZV_ERR_DIVISION_BY_ZERO);
      return a / b;
    case VM_ARITH_DIVINT: {
      int32_t d = DivisorOf(L, b);
      int32_t x = VmToInt32(a);
      if (d == -1) return x == INT32_MIN ? INT32_MIN : -x;  // the one quotient that overflows
      return x / d;
    }
    case VM_ARITH_MOD: {
      int32_t d = DivisorOf(L, b);
      int32_t x = VmToInt32(a);
      if (d == -1) return 0;
      return x % d;
    }
    case VM_ARITH_LSH: {
      uint32_t n = ShiftCount(b);
      return n >= 32 ? 0 : uint32_t(VmToUInt32(a) << n);
    }
    case VM_ARITH_RSH: {
      uint32_t n = ShiftCount(b);
      return n >= 32 ? 0 : VmToUInt32(a) >> n;
    }
    case VM_ARITH_OR: return VmToUInt32(a) | VmToUInt32(b);
    case VM_ARITH_AND: return VmToUInt32(a) & VmToUInt32(b);
    case VM_ARITH_XOR: return VmToUInt32(a) ^ VmToUInt32(b);
    case VM_ARITH_POW: return std::pow(a, b);
    default: VmRaiseError(L, ZV_ERR_WRONG_OPERATOR);
  }
}

void VmArith(VmThread* L, VmValue* ra, const VmValue* b, const VmValue* c, int op) {
  double nb, nc;
  if (VmValueToNumber(b, &nb) && VmValueToNumber(c, &nc)) {
    VmSetNumber(ra, VmArithNumbers(L, op, nb, nc));
    return;
  }
  if (op < VM_ARITH_ADD || op > VM_ARITH_POW || !CallBinaryTagMethod(L, ra, b, c, VM_TM_ADD + op))
    VmRaiseError(L, ZV_ERR_WRONG_OPERATOR);
}

// A unary operator's method is looked up as a binary one with nil as the
// second operand (which has none).
static void UnaryTagMethod(VmThread* L, VmValue* ra, const VmValue* b, int event) {
  VmValue none;
  VmSetNil(&none);
  if (!CallBinaryTagMethod(L, ra, b, &none, event)) VmRaiseError(L, ZV_ERR_WRONG_OPERATOR);
}

void VmNegate(VmThread* L, VmValue* ra, const VmValue* b) {
  double n;
  if (VmValueToNumber(b, &n))
    VmSetNumber(ra, -n);
  else
    UnaryTagMethod(L, ra, b, VM_TM_UNM);
}

void VmBitNot(VmThread* L, VmValue* ra, const VmValue* b) {
  double n;
  if (VmValueToNumber(b, &n))
    VmSetNumber(ra, double(~VmToUInt32(n)));
  else
    UnaryTagMethod(L, ra, b, VM_TM_NOT);
}

// ---- Comparison ------------------------------------------------------------------

// Operands of two different types that the rules do not order or compare.
[[noreturn]] static void RaiseMixedTypes(VmThread* L, int ta, int tb) {
  bool numberAndString = (ta == VM_TNUMBER && tb == VM_TSTRING) || (ta == VM_TSTRING && tb == VM_TNUMBER);
  VmRaiseError(L, numberAndString ? ZV_ERR_COMPARE_NUMBER_STRING : ZV_ERR_WRONG_OPERATOR);
}

static int IsZeroOrEmpty(const VmValue* v) {
  if (v->tag == VM_TNUMBER) return v->n == 0;
  if (v->tag == VM_TSTRING) return VmValueString(v)->length == 0;
  return 0;
}

int VmRawEqualValues(const VmValue* a, const VmValue* b) {
  if (a->tag != b->tag) return 0;
  switch (a->tag) {
    case VM_TNIL:
    case VM_TNONE: return 1;
    case VM_TBOOLEAN: return a->b == b->b;
    case VM_TNUMBER: return a->n == b->n;
    case VM_TLIGHTUSERDATA: return a->p == b->p;
    default: return a->gc == b->gc;
  }
}

int VmEqualValues(VmThread* L, const VmValue* a, const VmValue* b) {
  if (a->tag == VM_TNIL) return b->tag == VM_TNIL || IsZeroOrEmpty(b);
  if (b->tag == VM_TNIL) return IsZeroOrEmpty(a);
  if (a->tag != b->tag) RaiseMixedTypes(L, a->tag, b->tag);
  const VmValue* tm;
  switch (a->tag) {
    case VM_TTABLE:
      if (a->gc == b->gc) return 1;
      tm = EqualityTagMethod(L, VmValueTable(a)->metatable, VmValueTable(b)->metatable);
      break;
    case VM_TUSERDATA:
      if (a->gc == b->gc) return 1;
      tm = EqualityTagMethod(L, VmValueUserdata(a)->metatable, VmValueUserdata(b)->metatable);
      break;
    default:
      return VmRawEqualValues(a, b);
  }
  if (tm == nullptr) return 0;
  VmValue r = CallTagMethod(L, tm, a, b);
  return !VmIsFalseMetaResult(&r);
}

int VmStringCompare(const VmString* a, const VmString* b) {
  // Both contents end in a NUL; strcoll sees one NUL-free piece at a time.
  const char* l = a->bytes();
  size_t ll = a->length;
  const char* r = b->bytes();
  size_t lr = b->length;
  for (;;) {
    int c = std::strcoll(l, r);
    if (c != 0) return c;
    size_t piece = std::strlen(l);  // equal up to a NUL at the same place in both
    if (piece == lr) return piece == ll ? 0 : 1;
    if (piece == ll) return -1;
    piece++;  // both go on after the NUL
    l += piece;
    ll -= piece;
    r += piece;
    lr -= piece;
  }
}

int VmLessThan(VmThread* L, const VmValue* a, const VmValue* b) {
  int ta = a->tag, tb = b->tag;
  if (ta == VM_TNIL || tb == VM_TNIL) {
    if (ta == tb) return 0;
    if (tb == VM_TNUMBER) return b->n > 0;
    if (ta == VM_TNUMBER) return a->n < 0;
    if (ta == VM_TSTRING || tb == VM_TSTRING) return 0;
    VmRaiseError(L, ZV_ERR_WRONG_OPERATOR);
  }
  if (ta != tb) RaiseMixedTypes(L, ta, tb);
  if (ta == VM_TNUMBER) return a->n < b->n;
  if (ta == VM_TSTRING) return VmStringCompare(VmValueString(a), VmValueString(b)) < 0;
  int res = CallOrderTagMethod(L, a, b, VM_TM_LT);
  if (res == -1) VmRaiseError(L, ZV_ERR_WRONG_OPERATOR);
  return res;
}

int VmLessEqual(VmThread* L, const VmValue* a, const VmValue* b) {
  int ta = a->tag, tb = b->tag;
  if (ta == VM_TNIL || tb == VM_TNIL) {
    if (ta == tb) return 1;
    if (tb == VM_TNUMBER) return b->n >= 0;
    if (ta == VM_TNUMBER) return a->n <= 0;
    if (ta == VM_TSTRING || tb == VM_TSTRING) return 0;
    VmRaiseError(L, ZV_ERR_WRONG_OPERATOR);
  }
  if (ta != tb) RaiseMixedTypes(L, ta, tb);
  if (ta == VM_TNUMBER) return a->n <= b->n;
  if (ta == VM_TSTRING) return VmStringCompare(VmValueString(a), VmValueString(b)) <= 0;
  int res = CallOrderTagMethod(L, a, b, VM_TM_LE);
  if (res != -1) return res;
  res = CallOrderTagMethod(L, b, a, VM_TM_LT);
  if (res != -1) return !res;
  VmRaiseError(L, ZV_ERR_WRONG_OPERATOR);
}

// ---- Concatenation ----------------------------------------------------------------

// Longest text a concatenation may make.
static const uint64_t kMaxConcatLength = 4294967293u;

void VmConcatValues(VmThread* L, int total, int last) {
  while (total > 1) {
    VmValue* top = L->base + last + 1;
    int n = 2;  // operands joined in this pass
    int leftIsText = VmValueToString(L, top - 2);
    int rightIsText = VmValueToString(L, top - 1);  // converted even when the left is no text
    if (!leftIsText || !rightIsText) {
      if (!CallBinaryTagMethod(L, top - 2, top - 2, top - 1, VM_TM_CONCAT)) VmRaiseError(L, ZV_ERR_CONCATENATION_TYPES);
    } else if (VmValueString(top - 1)->length > 0) {
      uint64_t length = uint64_t(VmValueString(top - 1)->length) + VmValueString(top - 2)->length;
      while (n < total && VmValueToString(L, top - n - 1)) {
        length += VmValueString(top - n - 1)->length;
        n++;
      }
      if (length > kMaxConcatLength) VmRaiseError(L, ZV_ERR_INTERNAL_LIMIT);
      char* buffer = VmTextBuffer(L, size_t(length));
      size_t at = 0;
      for (int i = n; i > 0; i--) {
        const VmString* s = VmValueString(top - i);
        std::memcpy(buffer + at, s->bytes(), s->length);
        at += s->length;
      }
      VmSetString(top - n, VmInternString(L, buffer, at));
    }
    total -= n - 1;  // n operands became one
    last -= n - 1;
  }
}
