// The argument readers shared by every command.
#include <stdlib.h>

#include <cstring>

#include "base/c_locale.h"
#include "base/error_codes.h"
#include "vm/aux.h"
#include "vm/error.h"

// Stores the argument's position in vmEngine.ErrorArgNumber first, so the raised error can name
// the argument; VmRaiseError does not come back.
[[noreturn]] static void ArgumentError(VmThread* L, int index, int32_t code) {
  vmEngine.ErrorArgNumber = index;
  VmRaiseError(L, code);
}

// The field name goes into the error text instead of an argument number; a null field gives empty
// text.
[[noreturn]] static void FieldError(VmThread* L, const char* field, int32_t code) {
  VmSetErrorText("%s", field != nullptr ? field : "");
  VmRaiseError(L, code);
}

// A number argument is accepted when its conversion is non-zero or the value
// converts at all: a numeric zero, the text 0 and nil all read as 0.
static bool ReadNumber(VmThread* L, int index, double* n) {
  *n = VmToNumber(L, index);
  // VmToNumber gives 0 when the conversion fails, so a zero is ambiguous. A non-zero result is
  // accepted at once, and a zero only when VmIsNumber confirms the value converts.
  return *n != 0 || VmIsNumber(L, index);
}

static bool IsAbsent(VmThread* L, int index) { return VmType(L, index) == VM_TNONE; }

int32_t NumberToIntArg(double d) {
  // The negated test catches NaN and every value below 2^31, which VmToInt32 converts. From 2^31
  // up, the unsigned cast keeps the bit pattern, e.g. 3000000000.0 gives -1294967296.
  if (!(d >= 2147483648.0)) return VmToInt32(d);  // also NaN
  if (d < 4294967296.0) return static_cast<int32_t>(static_cast<uint32_t>(d));
  return -1;
}

double CheckNumberArg(VmThread* L, int index) {
  double n;
  if (!ReadNumber(L, index, &n)) ArgumentError(L, index, ZV_ERR_NUMBER_EXPECTED);
  return n;
}

int32_t CheckIntArg(VmThread* L, int index) { return NumberToIntArg(CheckNumberArg(L, index)); }

double GetOptionalNumberArg(VmThread* L, int index, double def) {
  // Only an index above the top takes def. An explicit nil is present, so it reads as 0, not def.
  return IsAbsent(L, index) ? def : CheckNumberArg(L, index);
}

int32_t GetOptionalIntArg(VmThread* L, int index, int32_t def) {
  return IsAbsent(L, index) ? def : CheckIntArg(L, index);
}

const char* CheckStringArg(VmThread* L, int index, size_t* length) {
  const char* s = VmToString(L, index);
  if (s == nullptr) ArgumentError(L, index, ZV_ERR_STRING_EXPECTED_ARG);
  if (length != nullptr) *length = VmStrLen(L, index);
  return s;
}

const char* GetOptionalStringArg(VmThread* L, int index, const char* def, size_t* length) {
  if (!IsAbsent(L, index)) return CheckStringArg(L, index, length);
  // The default's length is computed here because no stack value backs it.
  if (length != nullptr) *length = def != nullptr ? std::strlen(def) : 0;
  return def;
}

void CheckTableArg(VmThread* L, int index) {
  if (VmType(L, index) != VM_TTABLE) ArgumentError(L, index, ZV_ERR_TABLE_EXPECTED);
}

void CheckFunctionArg(VmThread* L, int index) {
  if (VmType(L, index) != VM_TFUNCTION) ArgumentError(L, index, ZV_ERR_FUNCTION_EXPECTED);
}

double CheckNumberField(VmThread* L, int index, const char* field) {
  double n;
  if (!ReadNumber(L, index, &n)) FieldError(L, field, ZV_ERR_NUMBER_EXPECTED_IN_TABLE);
  return n;
}

const char* CheckStringField(VmThread* L, int index, size_t* length, const char* field) {
  const char* s = VmToString(L, index);
  if (s == nullptr) FieldError(L, field, ZV_ERR_STRING_EXPECTED_IN_TABLE);
  if (length != nullptr) *length = VmStrLen(L, index);
  return s;
}

double TryGetNumber(VmThread* L, int index, int32_t* code) {
  double n;
  bool ok = ReadNumber(L, index, &n);
  // A failed read returns 0, so a caller passing a null code still gets a usable number.
  if (code != nullptr) *code = ok ? 0 : ZV_ERR_NUMBER_RESULT;
  return ok ? n : 0;
}

const char* TryGetString(VmThread* L, int index, size_t* length, int32_t* code) {
  const char* s = VmToString(L, index);
  if (code != nullptr) *code = s != nullptr ? 0 : ZV_ERR_STRING_RESULT;
  // On failure the length is 0 to match the null result.
  if (length != nullptr) *length = s != nullptr ? VmStrLen(L, index) : 0;
  return s;
}

// Numbers are read in the C locale whatever the process's locale is.
static double ReadLeadingNumber(const char* text, char** end) { return StrtodC(text, end); }

int32_t CheckNumberOrPercentArg(VmThread* L, int index, int32_t base, int allowOver100) {
  // Set up front because the raises below call VmRaiseError directly, not through ArgumentError.
  vmEngine.ErrorArgNumber = index;
  int type = VmType(L, index);
  // Numbers and nil skip the text parsing; nil reads as 0.
  if (type == VM_TNUMBER || type == VM_TNIL) return VmToInt32(CheckNumberArg(L, index));
  if (type != VM_TSTRING) VmRaiseError(L, ZV_ERR_STRING_OR_NUMBER_EXPECTED);
  const char* text = VmToString(L, index);
  char* end = nullptr;
  double value = ReadLeadingNumber(text, &end);
  // No leading number at all, e.g. "abc" or "%5".
  if (end == text) VmRaiseError(L, ZV_ERR_PERCENT_FORMAT);
  // Only a % right after the number makes a percentage. "12px" and "12 %" both give 12, since the
  // parse stops before the space.
  if (*end != '%') return VmToInt32(value);
  if (value < 0 || (!allowOver100 && value > 100)) VmRaiseError(L, ZV_ERR_PERCENT_FORMAT);
  // E.g. "50%" with base 640 gives 320; "33%" with base 200 gives 66.
  return VmToInt32(value * base / 100);
}
