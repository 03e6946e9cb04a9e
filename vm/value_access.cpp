// Storing objects into values and taking them out again; type names.
#include "vm/state.h"

const VmValue VmNilObject = {VM_TNIL, {0.0}};

void VmSetString(VmValue* v, VmString* s) { VmSetObject(v, VM_TSTRING, s); }
void VmSetTable(VmValue* v, VmTable* t) { VmSetObject(v, VM_TTABLE, t); }
void VmSetFunction(VmValue* v, VmClosure* c) { VmSetObject(v, VM_TFUNCTION, c); }
void VmSetUserdata(VmValue* v, VmUserdata* u) { VmSetObject(v, VM_TUSERDATA, u); }
void VmSetThread(VmValue* v, VmThread* th) { VmSetObject(v, VM_TTHREAD, th); }

VmString* VmValueString(const VmValue* v) { return static_cast<VmString*>(v->gc); }
VmTable* VmValueTable(const VmValue* v) { return static_cast<VmTable*>(v->gc); }
VmClosure* VmValueClosure(const VmValue* v) { return static_cast<VmClosure*>(v->gc); }
VmUserdata* VmValueUserdata(const VmValue* v) { return static_cast<VmUserdata*>(v->gc); }
VmThread* VmValueThread(const VmValue* v) { return static_cast<VmThread*>(v->gc); }

const char* VmTypeName(int tag) {
  static const char* const names[] = {"nil", "boolean", "userdata", "number", "string",
                                      "table", "function", "userdata", "thread", "proto", "upval"};
  if (tag < VM_TNIL || tag > VM_TUPVALUE) return "no value";
  return names[tag];
}
