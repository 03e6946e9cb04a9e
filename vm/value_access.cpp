// Storing objects into values and taking them out again; type names.
#include "vm/state.h"

const VmValue VmNilObject = {VM_TNIL, 0, {0.0}};



const char* VmTypeName(int tag) {
  static const char* const names[] = {"nil", "boolean", "userdata", "number", "string",
                                      "table", "function", "userdata", "thread", "proto", "upval"};
  if (tag < VM_TNIL || tag > VM_TUPVALUE) return "no value";
  return names[tag];
}
