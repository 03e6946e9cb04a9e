// Script values: the tagged VmValue and the value rules of the language
// (conversions, truth, arithmetic, comparison, concatenation).
#pragma once

#include <cstddef>
#include <cstdint>

struct VmObject;
struct VmString;
struct VmTable;
struct VmClosure;
struct VmUserdata;
struct VmThread;

enum VmTag : int32_t {
  VM_TNONE = -1,  // an index that names no value
  VM_TNIL = 0,
  VM_TBOOLEAN = 1,
  VM_TLIGHTUSERDATA = 2,
  VM_TNUMBER = 3,
  VM_TSTRING = 4,
  VM_TTABLE = 5,
  VM_TFUNCTION = 6,
  VM_TUSERDATA = 7,
  VM_TTHREAD = 8,
  VM_TPROTO = 9,    // only inside the collector's lists
  VM_TUPVALUE = 10  // only inside the collector's lists
};

// 16 bytes: a signed 32-bit tag and a 64-bit payload. The word between
// them means nothing to a value; the key of a table node keeps its chain
// link there (see VmTableNode).
struct VmValue {
  int32_t tag;
  int32_t aux;
  union {
    double n;
    VmObject* gc;
    void* p;
    int32_t b;
  };
};
static_assert(sizeof(VmValue) == 16, "VmValue is 16 bytes");

inline bool VmIsCollectable(const VmValue* v) { return v->tag >= VM_TSTRING; }

// Setters, in the style of a C API: they write through the destination.
inline void VmSetNil(VmValue* v) { v->tag = VM_TNIL; v->p = nullptr; }
inline void VmSetNumber(VmValue* v, double n) { v->tag = VM_TNUMBER; v->n = n; }
inline void VmSetBoolean(VmValue* v, int b) { v->tag = VM_TBOOLEAN; v->p = nullptr; v->b = b != 0; }
inline void VmSetLightUserdata(VmValue* v, void* p) { v->tag = VM_TLIGHTUSERDATA; v->p = p; }
inline void VmSetObject(VmValue* v, int32_t tag, VmObject* o) { v->tag = tag; v->gc = o; }
// Storing objects into values and taking them out again (defined inline in
// vm/object.h, which this header includes at its end). The getters require
// the matching tag.
inline void VmSetString(VmValue* v, VmString* s);
inline void VmSetTable(VmValue* v, VmTable* t);
inline void VmSetFunction(VmValue* v, VmClosure* c);
inline void VmSetUserdata(VmValue* v, VmUserdata* u);
inline void VmSetThread(VmValue* v, VmThread* th);
inline VmString* VmValueString(const VmValue* v);
inline VmTable* VmValueTable(const VmValue* v);
inline VmClosure* VmValueClosure(const VmValue* v);
inline VmUserdata* VmValueUserdata(const VmValue* v);
inline VmThread* VmValueThread(const VmValue* v);

// The shared nil constant returned by failed lookups.
extern const VmValue VmNilObject;

// Name of a type tag ("no value" for -1).
const char* VmTypeName(int tag);

// ---- Number conversions --------------------------------------------------

// Double to signed 32-bit: truncation toward zero, saturating; NaN gives INT32_MIN.
int32_t VmToInt32(double d);
// Double to unsigned 32-bit: below 2^31 the signed rule's bit pattern,
// from 2^31 up truncated and saturated at 4294967295.
uint32_t VmToUInt32(double d);

// Text to number: "0x" and "$" hexadecimal forms, otherwise strtod in the
// C locale, trailing white space allowed. Returns 1 and stores the number on success.
int VmStringToNumber(const char* bytes, size_t length, double* result);
// Value to number: numbers, nil (0) and numeric strings convert.
int VmValueToNumber(const VmValue* v, double* result);
// Formats a number as "%.14g" (always with a dot) into buf, which holds at least
// VM_NUMBER_TEXT_SIZE bytes; returns the length.
enum { VM_NUMBER_TEXT_SIZE = 32 };
int VmNumberToText(double n, char* buf);
// Replaces a number or nil in the slot by its string; 1 on success, 0 when the
// value does not convert (the slot is left as it is).
int VmValueToString(VmThread* L, VmValue* slot);

// ---- Rules -----------------------------------------------------------------

// Script truth: nil, false, the number 0 (also -0) and "" are false.
int VmIsFalse(const VmValue* v);
// Truth of a comparison metamethod's result: nil and the number 0 are false.
int VmIsFalseMetaResult(const VmValue* v);

// The two-operand operators, in tag-method order (event = VM_TM_ADD + op).
enum VmArithOp {
  VM_ARITH_ADD, VM_ARITH_SUB, VM_ARITH_MUL, VM_ARITH_DIV, VM_ARITH_DIVINT,
  VM_ARITH_MOD, VM_ARITH_LSH, VM_ARITH_RSH, VM_ARITH_OR, VM_ARITH_AND,
  VM_ARITH_XOR, VM_ARITH_POW
};

// Applies the operator to two numbers; raises 1089 for a division by zero.
double VmArithNumbers(VmThread* L, int op, double a, double b);
// The general case: converts both operands, else calls the metamethod (1030
// when there is none). The result is written to ra, which may alias b or c.
void VmArith(VmThread* L, VmValue* ra, const VmValue* b, const VmValue* c, int op);
// Negation and bitwise not, with the "__unm" / "__not" fallback.
void VmNegate(VmThread* L, VmValue* ra, const VmValue* b);
void VmBitNot(VmThread* L, VmValue* ra, const VmValue* b);

// Equality, less-than, less-or-equal (raise 1129 or 1030 as the rules say).
int VmEqualValues(VmThread* L, const VmValue* a, const VmValue* b);
int VmLessThan(VmThread* L, const VmValue* a, const VmValue* b);
int VmLessEqual(VmThread* L, const VmValue* a, const VmValue* b);
// Raw equality: same type and same value, no metamethods, no nil rules.
int VmRawEqualValues(const VmValue* a, const VmValue* b);
// Byte-order collation of two strings (strcoll piece by piece between NULs):
// negative, 0 or positive.
int VmStringCompare(const VmString* a, const VmString* b);

// Concatenates the `total` values whose last one is register `last` of the
// running frame (L->base + last), working from the top pair downward; the
// result is left in the lowest of those slots. Raises 1130 or 1066.
void VmConcatValues(VmThread* L, int total, int last);

#include "vm/object.h"  // the inline object accessors
