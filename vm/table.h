// Tables: an array part for the keys 1..n and a chained scatter hash part.
#pragma once

#include <cstdint>

#include "vm/state.h"

enum { VM_MAX_TABLE_BITS = 24 };

// New empty table; a log2 hash size above 24 (or an array size above 2^24)
// raises 1206.
VmTable* VmCreateTable(VmThread* L, int arraySize, int log2HashSize);
void VmFreeTable(VmThread* L, VmTable* t);

// Raw reads: the slot of the key, or &VmNilObject when absent. A nil key reads 0.
const VmValue* VmTableGet(VmTable* t, const VmValue* key);
const VmValue* VmTableGetInt(VmTable* t, int key);
inline const VmValue* VmTableGetString(VmTable* t, VmString* key);
// Raw writes: the slot to write, created when absent. A nil key writes 0, a NaN
// key raises 1207. VmTableSet clears the tag-method cache; VmTableSetInt does not.
VmValue* VmTableSet(VmThread* L, VmTable* t, const VmValue* key);
VmValue* VmTableSetInt(VmThread* L, VmTable* t, int key);
// Continues a traversal from the key in slot[0]; writes key and value to
// slot[0] and slot[1] and returns 1, or returns 0 at the end. 1205 for a key
// not in the table.
int VmTableNext(VmThread* L, VmTable* t, VmValue* slot);

// Number of nodes of the hash part.
inline int VmTableNodeCount(const VmTable* t) { return 1 << t->log2HashSize; }

// Defined here so that the interpreter's field reads with string keys need
// no call: the key's main position, then its chain.
inline const VmValue* VmTableGetString(VmTable* t, VmString* key) {
  VmTableNode* n = &t->hash[key->hash & uint32_t(VmTableNodeCount(t) - 1)];
  do {
    if (n->key.tag == VM_TSTRING && n->key.gc == key) return &n->value;
    n = VmNodeNext(n);
  } while (n != nullptr);
  return &VmNilObject;
}
