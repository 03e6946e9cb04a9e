// Reading and writing fields with the "__index" and "__newindex" chains.
#pragma once

#include "vm/state.h"

enum { VM_MAX_TAG_LOOP = 100 };

// result = t[key], following "__index"; a missing field gives nil. The slot
// t is used to name the variable in the 1131 error; result may alias t or key.
void VmGetTableValue(VmThread* L, const VmValue* t, const VmValue* key, VmValue* result);
// t[key] = value, following "__newindex".
void VmSetTableValue(VmThread* L, const VmValue* t, const VmValue* key, const VmValue* value);
// Calls a metamethod with two arguments for one result, stored in *result
// (which may point into the stack: it is re-derived after the call).
void VmCallTagMethodResult(VmThread* L, VmValue* result, const VmValue* f, const VmValue* a, const VmValue* b);
// Calls a metamethod with three arguments and no results.
void VmCallTagMethod3(VmThread* L, const VmValue* f, const VmValue* a, const VmValue* b, const VmValue* c);
// Writes the text of a missing field's key for message 1158 into ErrorArgText.
void VmSetMissingFieldText(const VmValue* key);
