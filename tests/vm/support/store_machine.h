// A machine for the storage and collector tests, on top of the value-rule
// fixture: helpers that create anchored objects and fill tables by name.
#pragma once

#include <string>

#include "tests/vm/support/value_machine.h"
#include "vm/gc.h"

class StoreMachine : public ValueMachine {
 protected:
  // A new table kept alive in slot i.
  VmTable* NewTable(int i, int arraySize = 0, int log2HashSize = 0) {
    VmTable* t = VmCreateTable(L, arraySize, log2HashSize);
    VmSetTable(S(i), t);
    return t;
  }
  // t[name] = v through the generic store.
  void SetField(VmTable* t, const std::string& name, const VmValue& v) {
    VmValue key = Str(name);
    *VmTableSet(L, t, &key) = v;
  }
  const VmValue* GetField(VmTable* t, const std::string& name) {
    return VmTableGetString(t, VmInternString(L, name.data(), name.size()));
  }
  VmValue Function(VmNativeFunction f) {
    VmNativeClosure* c = VmNewNativeClosure(L, 0);
    c->f = f;
    VmValue v;
    VmSetFunction(&v, c);
    return v;
  }
  VmValue TableValue(VmTable* t) {
    VmValue v;
    VmSetTable(&v, t);
    return v;
  }
  uint64_t Allocated() const { return L->global->allocatedBytes; }
  uint32_t StringCount() const { return L->global->strings.count; }
  int StringBuckets() const { return L->global->strings.size; }
  // Whether a string of that content is interned, without interning it.
  bool IsInterned(const std::string& s) const {
    const VmStringTable& tb = L->global->strings;
    for (int i = 0; i < tb.size; i++)
      for (VmObject* o = tb.buckets[i]; o != nullptr; o = o->next) {
        const VmString* str = static_cast<const VmString*>(o);
        if (str->length == s.size() && std::memcmp(str->bytes(), s.data(), s.size()) == 0) return true;
      }
    return false;
  }
};
