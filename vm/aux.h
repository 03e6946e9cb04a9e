// The auxiliary layer over the embedding interface: the argument readers that
// every command uses, registration of commands and script constants, script
// labels, registry access by name, references and metatable fields.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vm/api.h"

// Command tables and constant tables end with an entry whose name is null.
struct zvCommandEntry {
  const char* name;  // as the library spells it, e.g. "DisplayBrush"
  VmNativeFunction function;
};

struct zvConstantEntry {
  const char* name;  // without the leading #, e.g. "CENTER"
  const char* text;  // a string constant's value; null for a numeric one
  double number;     // a numeric constant's value
};

// Registry keys of the reference mechanism.
enum { VM_REF_FREELIST = 1, VM_REF_SIZES = 2, VM_REF_FIRST = 3, VM_REF_NIL = -1 };

// ---- Argument readers ---------------------------------------------------------
// An argument is absent when its index lies above the top; nil is present.
// The checking readers raise with ErrorArgNumber = index (or ErrorArgText =
// the field name for the field readers).

// Numbers, nil (0) and numeric strings; else 1137.
double CheckNumberArg(VmThread* L, int index);
// CheckNumberArg truncated toward zero: below 2^31 saturating at the signed
// limits (NaN gives -2147483648), from 2^31 to 2^32-1 the unsigned bit
// pattern, above that -1.
int32_t CheckIntArg(VmThread* L, int index);
// The same conversion for a number read elsewhere (a table field's).
int32_t NumberToIntArg(double d);
double GetOptionalNumberArg(VmThread* L, int index, double def);
int32_t GetOptionalIntArg(VmThread* L, int index, int32_t def);
// Strings; numbers and nil are converted in place. Else 1138. length may be null.
const char* CheckStringArg(VmThread* L, int index, size_t* length);
// Absent: def (its length, 0 for null); present: as CheckStringArg.
const char* GetOptionalStringArg(VmThread* L, int index, const char* def, size_t* length);
void CheckTableArg(VmThread* L, int index);     // else 1139
void CheckFunctionArg(VmThread* L, int index);  // else 1184
// For a table field already pushed at index: 1188 / 1246 with the field name.
double CheckNumberField(VmThread* L, int index, const char* field);
const char* CheckStringField(VmThread* L, int index, size_t* length, const char* field);
// Never raise: *code is 0, or 1189 (result 0) / 1258 (result null).
double TryGetNumber(VmThread* L, int index, int32_t* code);
const char* TryGetString(VmThread* L, int index, size_t* length, int32_t* code);
// An integer or a percentage of base: numbers and nil truncated; a string
// "N%" gives trunc(N * base / 100) (1183 when N is negative or, unless
// allowOver100, above 100), other numeric text trunc(N); text without a
// leading number 1183; other types 1182.
int32_t CheckNumberOrPercentArg(VmThread* L, int index, int32_t base, int allowOver100);

// ---- Registration -------------------------------------------------------------

// Stores each command under its lower-cased name as a native closure with
// copies of the nup values on top. With a library name the target is the
// global table of that (lower-cased) name, created when absent, and left on
// the stack below; with null it is the table just below the upvalues. The
// upvalues are popped.
void RegisterLibrary(VmThread* L, const char* libraryName, const zvCommandEntry* entries, int nup);
// registry "constants"[lower-cased name] = text, or number when text is null.
void RegisterConstants(VmThread* L, const zvConstantEntry* entries);
// 1 when the lower-cased name is a registered constant: a number sets *text
// to null and *number; a string sets *text. Either pointer may be null.
int LookupConstant(VmThread* L, const char* name, const char** text, double* number);

// ---- Labels -----------------------------------------------------------------

// registry "labels"[lower-cased name] as an integer, or -1.
int32_t LookupLabel(VmThread* L, const char* name);
void DefineLabel(VmThread* L, const char* name, int32_t index);
// Appends {name = lower-cased name, pc = index} to registry "labelrefs";
// returns its entry number (from 0).
int32_t AddLabelRef(VmThread* L, const char* name, int32_t index);

// ---- Registry access by name --------------------------------------------------

void* GetRegistryUserdata(VmThread* L, const char* name);  // null unless userdata
// The entry's text: "" when absent or not a string or number. A number's
// text lives in a shared buffer until the next call.
const char* GetRegistryString(VmThread* L, const char* name);
double GetRegistryNumber(VmThread* L, const char* name);  // 0 when absent
void SetRegistryPointer(VmThread* L, const char* name, void* pointer);
void SetRegistryString(VmThread* L, const char* name, const char* text);
void SetRegistryNumber(VmThread* L, const char* name, double number);

// ---- References ---------------------------------------------------------------

// Pops the top value and stores it in the table at index under a new
// reference (from 3 up, freed ones reused last freed first); nil gives
// VM_REF_NIL and stores nothing.
int32_t CreateRef(VmThread* L, int index);
// Frees a reference; anything below 3 is no reference and is ignored.
void ReleaseRef(VmThread* L, int index, int32_t ref);

// ---- Metatable fields ---------------------------------------------------------

// Pushes the raw field of the value's own metatable and returns 1; 0 and
// nothing pushed when there is no metatable or no such field.
int GetMetaField(VmThread* L, int index, const char* event);
// Calls that field with the value as its argument, leaving one result; 0
// when there is no such field.
int CallMetaField(VmThread* L, int index, const char* event);
