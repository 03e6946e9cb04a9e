// The embedding interface: type queries, conversions and pushing values.
#include <cstring>

#include "base/error_codes.h"
#include "vm/api_index.h"
#include "vm/error.h"
#include "vm/gc.h"
#include "vm/string.h"

// ---- Queries ------------------------------------------------------------------

int VmType(VmThread* L, int index) {
  // Answers type queries, converts values for native code and pushes new values. Queries and
  // conversions resolve the index with VmIndexSlot and treat a null slot as no value, yielding
  // VM_TNONE, 0, false or null instead of raising. String conversion rewrites a number or nil in
  // its own slot before reading it. VmToString, VmPushStringLen, closures, userdata and
  // concatenation run a collection step around their allocation. VmPushVFString builds its result
  // from these pushes and VmConcat.
  const VmValue* p = VmIndexSlot(L, index);
  return p != nullptr ? p->tag : VM_TNONE;
}

int VmIsNumber(VmThread* L, int index) {
  const VmValue* p = VmIndexSlot(L, index);
  double n;
  return p != nullptr && VmValueToNumber(p, &n);
}

int VmIsString(VmThread* L, int index) {
  int t = VmType(L, index);
  // Numbers count as strings because VmToString can turn them into one in place.
  return t == VM_TSTRING || t == VM_TNUMBER;
}

int VmIsNativeFunction(VmThread* L, int index) {
  const VmValue* p = VmIndexSlot(L, index);
  return p != nullptr && p->tag == VM_TFUNCTION && VmValueClosure(p)->isNative;
}

int VmIsUserdata(VmThread* L, int index) {
  int t = VmType(L, index);
  return t == VM_TUSERDATA || t == VM_TLIGHTUSERDATA;
}

int VmRawEqual(VmThread* L, int index1, int index2) {
  const VmValue* a = VmIndexSlot(L, index1);
  const VmValue* b = VmIndexSlot(L, index2);
  return a != nullptr && b != nullptr && VmRawEqualValues(a, b);
}

// The operands are copied: a metamethod call may move the stack.
static int CompareAt(VmThread* L, int index1, int index2,
                     int (*rule)(VmThread*, const VmValue*, const VmValue*)) {
  const VmValue* a = VmIndexSlot(L, index1);
  const VmValue* b = VmIndexSlot(L, index2);
  if (a == nullptr || b == nullptr) return 0;
  VmValue va = *a, vb = *b;
  return rule(L, &va, &vb);
}

int VmEqual(VmThread* L, int index1, int index2) { return CompareAt(L, index1, index2, VmEqualValues); }

int VmLessThanAt(VmThread* L, int index1, int index2) { return CompareAt(L, index1, index2, VmLessThan); }

// ---- Conversions --------------------------------------------------------------

double VmToNumber(VmThread* L, int index) {
  const VmValue* p = VmIndexSlot(L, index);
  double n;
  return p != nullptr && VmValueToNumber(p, &n) ? n : 0;
}

int VmToBoolean(VmThread* L, int index) {
  const VmValue* p = VmIndexSlot(L, index);
  if (p == nullptr || p->tag == VM_TNIL) return 0;
  // Everything except nil and false is true, including the number 0 and the empty string.
  return p->tag != VM_TBOOLEAN || p->b != 0;
}

// The string at index after converting a number or nil in place; null for
// other types. Runs a collection step after a conversion.
static VmString* StringAt(VmThread* L, int index) {
  VmValue* p = VmIndexSlot(L, index);
  if (p == nullptr) return nullptr;
  if (p->tag == VM_TSTRING) return VmValueString(p);
  // On success the slot itself now holds the string, so a later VmType at this index reports a
  // string rather than a number.
  VmString* s = VmValueToString(L, p) ? VmValueString(p) : nullptr;
  // The step runs after any attempted conversion, even a failed one. A value that was already a
  // string returned above without a step.
  VmCollectionStep(L);
  return s;
}

const char* VmToString(VmThread* L, int index) {
  VmString* s = StringAt(L, index);
  return s != nullptr ? s->bytes() : nullptr;
}

size_t VmStrLen(VmThread* L, int index) {
  VmString* s = StringAt(L, index);
  return s != nullptr ? s->length : 0;
}

VmNativeFunction VmToNativeFunction(VmThread* L, int index) {
  const VmValue* p = VmIndexSlot(L, index);
  if (p == nullptr || p->tag != VM_TFUNCTION || !VmValueClosure(p)->isNative) return nullptr;
  return AsNative(VmValueClosure(p))->f;
}

void* VmToUserdata(VmThread* L, int index) {
  const VmValue* p = VmIndexSlot(L, index);
  if (p == nullptr) return nullptr;
  if (p->tag == VM_TUSERDATA) return VmValueUserdata(p)->data();
  if (p->tag == VM_TLIGHTUSERDATA) return p->p;
  return nullptr;
}

VmThread* VmToThread(VmThread* L, int index) {
  const VmValue* p = VmIndexSlot(L, index);
  return p != nullptr && p->tag == VM_TTHREAD ? VmValueThread(p) : nullptr;
}

const void* VmToPointer(VmThread* L, int index) {
  const VmValue* p = VmIndexSlot(L, index);
  if (p == nullptr) return nullptr;
  switch (p->tag) {
    case VM_TTABLE:
    case VM_TFUNCTION:
    // Tables, functions and threads give their object's address, whereas full userdata give the
    // same data pointer that VmToUserdata returns.
    case VM_TTHREAD: return p->gc;
    case VM_TLIGHTUSERDATA: return p->p;
    case VM_TUSERDATA: return VmValueUserdata(p)->data();
    default: return nullptr;
  }
}

// ---- Pushing ------------------------------------------------------------------

void VmPushNil(VmThread* L) { VmSetNil(VmPushSlot(L)); }

void VmPushNumber(VmThread* L, double n) { VmSetNumber(VmPushSlot(L), n); }

void VmPushBoolean(VmThread* L, int b) { VmSetBoolean(VmPushSlot(L), b); }

void VmPushLightUserdata(VmThread* L, void* p) { VmSetLightUserdata(VmPushSlot(L), p); }

void VmPushStringLen(VmThread* L, const char* bytes, size_t length) {
  VmCollectionStep(L);
  VmString* s = VmInternString(L, bytes, length);
  VmSetString(VmPushSlot(L), s);
}

void VmPushString(VmThread* L, const char* text) {
  if (text == nullptr)
    VmPushNil(L);
  else
    VmPushStringLen(L, text, std::strlen(text));
}

void VmPushStringNoCollect(VmThread* L, const char* text) {
  if (text == nullptr) {
    VmPushNil(L);
    return;
  }
  VmString* s = VmInternString(L, text, std::strlen(text));
  VmSetString(VmPushSlot(L), s);
}

// Each piece of the format is pushed, then all are joined: numbers take the
// machine's own number text.
const char* VmPushVFString(VmThread* L, const char* format, va_list args) {
  int pieces = 0;
  const char* at;
  while ((at = std::strchr(format, '%')) != nullptr) {
    VmPushStringLen(L, format, size_t(at - format));
    pieces++;
    // Each % consumes two characters. A trailing lone % consumes one, because the '\0' case moves
    // format back, so the scan never passes the terminator.
    format = at + 2;
    switch (at[1]) {
      case 's': {
        const char* s = va_arg(args, const char*);
        VmPushString(L, s != nullptr ? s : "(null)");
        break;
      }
      case 'c': {
        char c = char(va_arg(args, int));
        VmPushStringLen(L, &c, 1);
        break;
      }
      // %d and %f push numbers, so the final VmConcat formats them in the machine's own number
      // text rather than through printf.
      case 'd': VmPushNumber(L, va_arg(args, int)); break;
      case 'f': VmPushNumber(L, va_arg(args, double)); break;
      case '%': VmPushStringLen(L, "%", 1); break;
      case '\0':
        VmPushStringLen(L, "%", 1);
        format = at + 1;
        break;
      // An unknown directive is copied as its two characters; for example, "%x" stays "%x".
      default: VmPushStringLen(L, at, 2); break;
    }
    // Each % adds two pieces: the literal before it and its own value. For example, "a%db" pushes
    // "a" and the number (2 pieces), and then the tail "b" makes VmConcat(3).
    pieces++;
  }
  VmPushString(L, format);
  VmConcat(L, pieces + 1);
  return VmValueString(L->top - 1)->bytes();
}

const char* VmPushFString(VmThread* L, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const char* s = VmPushVFString(L, format, args);
  va_end(args);
  return s;
}

void VmPushNativeClosure(VmThread* L, VmNativeFunction f, int n) {
  if (n < 0) n = 0;
  // n is clamped to the values in the frame, so asking for more upvalues than there are values
  // captures all of them.
  if (n > VmGetTop(L)) n = VmGetTop(L);
  // Because of the clamp above, this limit raises only when the frame really holds more than 255
  // values.
  if (n > 255) VmRaiseError(L, ZV_ERR_INTERNAL_LIMIT);
  VmCollectionStep(L);
  VmNativeClosure* cl = VmNewNativeClosure(L, n);
  cl->f = f;
  L->top -= n;
  // The upvalues are copied from the slots just popped, which are still intact above the new top.
  // They are copied bottom first, so upvalue 1 is the deepest of them.
  for (int i = 0; i < n; i++) cl->upvalues()[i] = L->top[i];
  VmSetFunction(VmPushSlot(L), cl);
}

void* VmNewUserdata(VmThread* L, size_t size) {
  // Rejects any size whose block, data offset included, would not fit in 32 bits, raising out of
  // memory before anything is allocated.
  if (size > UINT32_MAX - VmUserdata::DataOffset()) VmRaiseError(L, ZV_ERR_OUT_OF_MEMORY);
  VmCollectionStep(L);
  VmUserdata* u = VmNewUserdataBlock(L, size);
  u->metatable = VmDefaultMetatable(L);
  VmSetUserdata(VmPushSlot(L), u);
  return u->data();
}

void VmConcat(VmThread* L, int n) {
  if (n < 0) return;
  // Clamped as in VmPushNativeClosure. When n is 1, the single value stays as it is, without even
  // a conversion to string.
  if (n > VmGetTop(L)) n = VmGetTop(L);
  if (n == 0) {
    VmPushStringLen(L, "", 0);
  } else if (n >= 2) {
    // Joins the n top values, the last of them at the top index. Dropping n - 1 slots leaves the
    // result at the new top, where VmPushVFString reads it; for example, n 3 over 5 values leaves
    // 3.
    VmConcatValues(L, n, VmGetTop(L) - 1);
    L->top -= n - 1;
    VmCollectionStep(L);
  }
}
