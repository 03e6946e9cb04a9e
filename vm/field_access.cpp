// Field reads and writes through metatables, and the calls of tag methods.
#include "vm/field_access.h"

#include "base/error_codes.h"
#include "vm/call.h"
#include "vm/error.h"
#include "vm/gc.h"
#include "vm/table.h"

static inline bool InStack(VmThread* L, const VmValue* p) {
  return p >= L->stack && p < L->stack + L->stackSize;
}

// result may point into the stack, which VmEnsureStack or the call may reallocate, so it is kept
// as a byte offset and rebuilt afterwards. f, a and b are copied to locals first for the same
// reason.
void VmCallTagMethodResult(VmThread* L, VmValue* result, const VmValue* f, const VmValue* a, const VmValue* b) {
  bool onStack = InStack(L, result);
  ptrdiff_t offset = reinterpret_cast<char*>(result) - reinterpret_cast<char*>(L->stack);
  VmValue fv = *f, av = *a, bv = *b;
  VmEnsureStack(L, 3);
  VmValue* func = L->top;
  func[0] = fv;
  func[1] = av;
  func[2] = bv;
  L->top += 3;
  VmCallValue(L, func, 1);
  // One result was requested, so the call leaves it in the top slot, which is popped here.
  L->top--;
  VmValue r = *L->top;
  if (onStack) result = reinterpret_cast<VmValue*>(reinterpret_cast<char*>(L->stack) + offset);
  *result = r;
}

void VmCallTagMethod3(VmThread* L, const VmValue* f, const VmValue* a, const VmValue* b, const VmValue* c) {
  VmValue fv = *f, av = *a, bv = *b, cv = *c;
  VmEnsureStack(L, 4);
  VmValue* func = L->top;
  func[0] = fv;
  func[1] = av;
  func[2] = bv;
  func[3] = cv;
  L->top += 4;
  VmCallValue(L, func, 0);
}

void VmGetTableValue(VmThread* L, const VmValue* t, const VmValue* key, VmValue* result) {
  const VmValue* origin = t;
  VmValue current = *t;
  VmValue k = *key;
  // Each step reads a table raw or asks a non-table for "__index". A function handler ends the
  // chain with a call, and any other handler becomes the next object. A chain longer than
  // VM_MAX_TAG_LOOP steps raises the internal-limit error, so a cycle cannot loop forever.
  for (int loop = 0; loop < VM_MAX_TAG_LOOP; loop++) {
    const VmValue* tm;
    if (current.tag == VM_TTABLE) {
      VmTable* h = VmValueTable(&current);
      const VmValue* v = VmTableGet(h, &k);
      if (v->tag != VM_TNIL) {
        *result = *v;
        return;
      }
      tm = VmFastTagMethod(L, h->metatable, VM_TM_INDEX);
      if (tm == nullptr) {
        VmSetNil(result);
        return;
      }
    } else {
      tm = VmTagMethodOf(L, &current, VM_TM_INDEX);
      if (tm->tag == VM_TNIL) RaiseTypeError(L, loop == 0 ? origin : &current, ZV_ERR_TABLE_NOT_FOUND, "{}");
    }
    if (tm->tag == VM_TFUNCTION) {
      VmCallTagMethodResult(L, result, tm, &current, &k);
      return;
    }
    current = *tm;
  }
  VmSetErrorText("#1");
  VmRaiseError(L, ZV_ERR_INTERNAL_LIMIT_CODE);
}

void VmSetTableValue(VmThread* L, const VmValue* t, const VmValue* key, const VmValue* value) {
  const VmValue* origin = t;
  VmValue current = *t;
  VmValue k = *key, v = *value;
  for (int loop = 0; loop < VM_MAX_TAG_LOOP; loop++) {
    const VmValue* tm;
    if (current.tag == VM_TTABLE) {
      VmTable* h = VmValueTable(&current);
      VmValue* slot = VmTableSet(L, h, &k);
      // VmTableSet yields the key's slot. An existing value is overwritten raw, and only an absent
      // key consults "__newindex".
      if (slot->tag != VM_TNIL || (tm = VmFastTagMethod(L, h->metatable, VM_TM_NEWINDEX)) == nullptr) {
        *slot = v;
        return;
      }
    } else {
      tm = VmTagMethodOf(L, &current, VM_TM_NEWINDEX);
      if (tm->tag == VM_TNIL) RaiseTypeError(L, loop == 0 ? origin : &current, ZV_ERR_TABLE_NOT_FOUND, "{}");
    }
    if (tm->tag == VM_TFUNCTION) {
      VmCallTagMethod3(L, tm, &current, &k, &v);
      return;
    }
    current = *tm;
  }
  // "#2" tells a write chain's overflow apart from a read's "#1".
  VmSetErrorText("#2");
  VmRaiseError(L, ZV_ERR_INTERNAL_LIMIT_CODE);
}

void VmSetMissingFieldText(const VmValue* key) {
  // Nil and booleans are shown as numbers: nil and false as 0, true as 1.
  switch (key->tag) {
    case VM_TSTRING: VmSetErrorText("\"%s\"", VmValueString(key)->bytes()); break;
    case VM_TNUMBER: VmSetErrorText("%g", key->n); break;
    case VM_TNIL: VmSetErrorText("%g", 0.0); break;
    case VM_TBOOLEAN: VmSetErrorText("%g", double(key->b)); break;
    default: VmSetErrorText("%s", "?"); break;
  }
}
