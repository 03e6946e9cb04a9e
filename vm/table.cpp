// Tables: the integer keys 1..n live in an array part; every other key lives
// in a chained scatter hash part whose colliding keys are chained through
// an offset to the next node kept in the key's spare word (VmNodeNext), with
// free nodes taken from the top down. A full
// hash part makes the table rehash: both parts are sized anew from a count of
// all keys and every entry is reinserted.
#include "vm/table.h"

#include <bit>
#include <cstring>

#include "base/error_codes.h"
#include "vm/error.h"
#include "vm/gc.h"

constexpr int64_t VM_MAX_ARRAY_SIZE = int64_t(1) << VM_MAX_TABLE_BITS;

static inline int IsEmptyPart(VmThread* L, const VmTable* t) { return t->hash == &L->global->emptyNode; }

// A table made with a small hash part and no array part gets its nodes in
// the same allocation as its record: one allocation instead of two for the
// many small tables a script makes. They stay there, unused, once the table
// has been rehashed.
enum { VM_MAX_EMBEDDED_LOG2 = 2 };

static inline VmTableNode* EmbeddedNodes(VmTable* t) {
  return t->embeddedLog2 > 0 ? reinterpret_cast<VmTableNode*>(t + 1) : nullptr;
}
static inline size_t EmbeddedBytes(const VmTable* t) {
  return t->embeddedLog2 > 0 ? (size_t(1) << t->embeddedLog2) * sizeof(VmTableNode) : 0;
}

// ---- Main positions and key comparison -------------------------------------------

static inline VmTableNode* HashNumber(const VmTable* t, double n) {
  n += 1;  // 0 and -0 fall together
  uint64_t bits;
  std::memcpy(&bits, &n, sizeof bits);
  uint32_t h = uint32_t(bits) + uint32_t(bits >> 32);
  return &t->hash[h % uint32_t((VmTableNodeCount(t) - 1) | 1)];
}

static inline VmTableNode* HashString(const VmTable* t, const VmString* s) {
  return &t->hash[s->hash & uint32_t(VmTableNodeCount(t) - 1)];
}

static inline VmTableNode* HashPointer(const VmTable* t, const void* p) {
  return &t->hash[uintptr_t(p) % uintptr_t((VmTableNodeCount(t) - 1) | 1)];
}

static VmTableNode* MainPosition(const VmTable* t, const VmValue* key) {
  switch (key->tag) {
    case VM_TNUMBER: return HashNumber(t, key->n);
    case VM_TSTRING: return HashString(t, static_cast<const VmString*>(key->gc));
    case VM_TBOOLEAN: return &t->hash[uint32_t(key->b) & uint32_t(VmTableNodeCount(t) - 1)];
    default: return HashPointer(t, key->p);
  }
}

// Raw equality of two keys (never nil here).
static inline bool KeyEquals(const VmValue* a, const VmValue* b) {
  if (a->tag != b->tag) return false;
  switch (a->tag) {
    case VM_TNUMBER: return a->n == b->n;
    case VM_TBOOLEAN: return a->b == b->b;
    default: return a->p == b->p;
  }
}

// The integer of a number that is one, for the array part.
static inline bool NumberToInt(double d, int* k) {
  if (!(d >= -2147483648.0 && d <= 2147483647.0)) return false;  // also NaN
  int i = int(d);
  if (double(i) != d) return false;
  *k = i;
  return true;
}

// k when the key is an integer that may live in an array part, else 0.
static int64_t ArrayIndex(const VmValue* key) {
  int k;
  if (key->tag == VM_TNUMBER && NumberToInt(key->n, &k) && k >= 1 && k <= VM_MAX_ARRAY_SIZE) return k;
  return 0;
}

// ---- Reading -----------------------------------------------------------------------

static const VmValue* GetNumber(VmTable* t, double d) {
  for (VmTableNode* n = HashNumber(t, d); n != nullptr; n = VmNodeNext(n))
    if (n->key.tag == VM_TNUMBER && n->key.n == d) return &n->value;
  return &VmNilObject;
}

const VmValue* VmTableGetInt(VmTable* t, int key) {
  if (uint32_t(key) - 1u < uint32_t(t->arraySize)) return &t->array[key - 1];
  return GetNumber(t, double(key));
}

// The node holding the key, or null.
static VmTableNode* FindNode(VmTable* t, const VmValue* key) {
  for (VmTableNode* n = MainPosition(t, key); n != nullptr; n = VmNodeNext(n))
    if (KeyEquals(&n->key, key)) return n;
  return nullptr;
}

const VmValue* VmTableGet(VmTable* t, const VmValue* key) {
  switch (key->tag) {
    case VM_TNIL: return GetNumber(t, 0);
    case VM_TSTRING: return VmTableGetString(t, VmValueString(key));
    case VM_TNUMBER: {
      int k;
      if (NumberToInt(key->n, &k)) return VmTableGetInt(t, k);
      return GetNumber(t, key->n);  // a NaN finds nothing
    }
    default: {
      VmTableNode* n = FindNode(t, key);
      return n != nullptr ? &n->value : &VmNilObject;
    }
  }
}

// ---- Sizing --------------------------------------------------------------------------

// Keys counted per power-of-two slice: slice 0 holds the key 1, slice i the
// keys 2^(i-1)+1 .. 2^i.
struct KeyCount {
  int64_t slices[VM_MAX_TABLE_BITS + 1];
  int64_t arrayCandidates;  // integer keys 1 .. 2^24
  int64_t total;
};

static void CountKey(KeyCount* c, const VmValue* key) {
  int64_t k = ArrayIndex(key);
  if (k > 0) {
    c->slices[std::bit_width(uint32_t(k - 1))]++;
    c->arrayCandidates++;
  }
  c->total++;
}

static void CountKeys(VmThread* L, VmTable* t, KeyCount* c) {
  // The array part slice by slice: slice 0 is index 0 (the key 1), slice s
  // the indices 2^(s-1) .. 2^s - 1; each slice counted in a local.
  int64_t first = 0;
  for (int s = 0; s <= VM_MAX_TABLE_BITS && first < t->arraySize; s++) {
    int64_t end = int64_t(1) << s;
    if (end > t->arraySize) end = t->arraySize;
    int64_t used = 0;
    for (int64_t i = first; i < end; i++) used += t->array[i].tag != VM_TNIL;
    c->slices[s] += used;
    c->arrayCandidates += used;
    c->total += used;
    first = end;
  }
  if (IsEmptyPart(L, t)) return;
  for (int i = VmTableNodeCount(t) - 1; i >= 0; i--)
    if (t->hash[i].value.tag != VM_TNIL) CountKey(c, &t->hash[i].key);
}

// The largest 2^i of which more than half the slots would be in use; only
// slices holding keys can raise it.
static int64_t ArraySizeFor(const KeyCount* c, int64_t* inArray) {
  int64_t a = 0, size = 0;
  *inArray = 0;
  for (int i = 0; i <= VM_MAX_TABLE_BITS && c->arrayCandidates >= (int64_t(1) << i) / 2; i++) {
    if (c->slices[i] == 0) continue;
    a += c->slices[i];
    if (2 * a >= (int64_t(1) << i)) {
      size = int64_t(1) << i;
      *inArray = a;
    }
  }
  return size;
}

// Inserts a key known to be absent; returns its value slot (nil), or null
// when the hash part has no free node left.
static VmValue* NewKey(VmThread* L, VmTable* t, const VmValue* key);

// Places an entry while the table is rebuilt; room is guaranteed by the sizes.
static void Reinsert(VmThread* L, VmTable* t, const VmValue* key, const VmValue* value) {
  const VmValue* p = VmTableGet(t, key);
  VmValue* slot = (p != &VmNilObject) ? const_cast<VmValue*>(p) : NewKey(L, t, key);
  if (slot == nullptr) ThrowError(L, ZV_ERR_TABLE_OVERFLOW);  // cannot happen: the parts were sized for every key
  *slot = *value;
}

// Gives the table an array part of arraySize slots and a hash part of
// 2^log2Nodes nodes (the shared empty node for 0) and moves every entry.
// Both blocks are allocated before anything changes, so a failure leaves the
// table as it was. A growing array part keeps its entries where they are, so
// its block is resized in place (the system may move the pages of a large
// one instead of copying them).
static void Resize(VmThread* L, VmTable* t, int arraySize, int log2Nodes) {
  VmGlobal* g = L->global;
  int oldArraySize = t->arraySize;
  VmValue* oldArray = t->array;
  VmTableNode* oldNodes = t->hash;
  int oldNodeCount = IsEmptyPart(L, t) ? 0 : VmTableNodeCount(t);

  VmTableNode* nodes = &g->emptyNode;
  size_t nodeBytes = log2Nodes > 0 ? (size_t(1) << log2Nodes) * sizeof(VmTableNode) : 0;
  if (log2Nodes > 0) {
    nodes = static_cast<VmTableNode*>(VmTryRealloc(L, nullptr, 0, nodeBytes));
    if (nodes == nullptr) VmRaiseOutOfMemory(L, nullptr, 0, nodeBytes);
    std::memset(static_cast<void*>(nodes), 0, nodeBytes);  // nil keys and values, no chains
  }
  VmValue* array = oldArray;
  if (arraySize != oldArraySize) {
    size_t oldBytes = size_t(oldArraySize) * sizeof(VmValue);
    size_t bytes = size_t(arraySize) * sizeof(VmValue);
    void* block = arraySize > oldArraySize ? VmTryRealloc(L, oldArray, oldBytes, bytes)
                                           : VmTryRealloc(L, nullptr, 0, bytes);
    if (block == nullptr && arraySize > 0) {
      if (log2Nodes > 0) VmFree(L, nodes, nodeBytes);
      VmRaiseOutOfMemory(L, arraySize > oldArraySize ? oldArray : nullptr, arraySize > oldArraySize ? oldBytes : 0, bytes);
    }
    array = static_cast<VmValue*>(block);
    if (arraySize > oldArraySize)
      std::memset(static_cast<void*>(array + oldArraySize), 0, bytes - oldBytes);  // nil
    else if (arraySize > 0)
      std::memcpy(static_cast<void*>(array), oldArray, bytes);
  }

  t->array = array;
  t->arraySize = arraySize;
  t->hash = nodes;
  t->log2HashSize = uint8_t(log2Nodes);
  t->firstFree = &nodes[(size_t(1) << log2Nodes) - 1];
  if (arraySize < oldArraySize) {
    for (int i = arraySize; i < oldArraySize; i++) {
      if (oldArray[i].tag == VM_TNIL) continue;
      VmValue key;
      VmSetNumber(&key, i + 1);
      Reinsert(L, t, &key, &oldArray[i]);
    }
    VmFree(L, oldArray, size_t(oldArraySize) * sizeof(VmValue));
  }
  for (int i = oldNodeCount - 1; i >= 0; i--)
    if (oldNodes[i].value.tag != VM_TNIL) Reinsert(L, t, &oldNodes[i].key, &oldNodes[i].value);
  if (oldNodeCount > 0 && oldNodes != EmbeddedNodes(t)) VmFree(L, oldNodes, size_t(oldNodeCount) * sizeof(VmTableNode));
}

// Sizes both parts anew for the present entries plus one new key.
static void Rehash(VmThread* L, VmTable* t, const VmValue* extraKey) {
  KeyCount c;
  std::memset(&c, 0, sizeof c);
  CountKeys(L, t, &c);
  CountKey(&c, extraKey);
  int64_t inArray;
  int64_t arraySize = ArraySizeFor(&c, &inArray);
  int64_t inHash = c.total - inArray;
  int log2Nodes = inHash == 0 ? 0 : int(std::bit_width(uint64_t(inHash)));
  if (log2Nodes > VM_MAX_TABLE_BITS || arraySize > VM_MAX_ARRAY_SIZE) VmRaiseError(L, ZV_ERR_TABLE_OVERFLOW);
  Resize(L, t, int(arraySize), log2Nodes);
}

// ---- Writing --------------------------------------------------------------------------

static VmTableNode* GetFreeNode(VmTable* t) {
  for (;;) {
    if (t->firstFree->key.tag == VM_TNIL) return t->firstFree;
    if (t->firstFree == t->hash) return nullptr;
    t->firstFree--;
  }
}

static VmValue* NewKey(VmThread* L, VmTable* t, const VmValue* key) {
  if (IsEmptyPart(L, t)) return nullptr;
  VmTableNode* mp = MainPosition(t, key);
  if (mp->value.tag != VM_TNIL) {
    VmTableNode* n = GetFreeNode(t);
    if (n == nullptr) return nullptr;
    VmTableNode* other = MainPosition(t, &mp->key);
    if (other != mp) {
      // The colliding node is not in its main position: it moves to the free node.
      while (VmNodeNext(other) != mp) other = VmNodeNext(other);
      VmSetNodeNext(other, n);
      VmTableNode* after = VmNodeNext(mp);
      *n = *mp;
      VmSetNodeNext(n, after);
      VmSetNodeNext(mp, nullptr);
      VmSetNil(&mp->value);
    } else {
      // The colliding node stays; the new key takes the free node.
      VmSetNodeNext(n, VmNodeNext(mp));
      VmSetNodeNext(mp, n);
      mp = n;
    }
  }
  VmTableNode* after = VmNodeNext(mp);
  mp->key = *key;
  VmSetNodeNext(mp, after);
  if (key->tag == VM_TNUMBER && key->n == 0) mp->key.n = 0;  // store -0 as 0
  return &mp->value;
}

static VmValue* SetKey(VmThread* L, VmTable* t, const VmValue* key) {
  VmValue zero;
  if (key->tag == VM_TNIL) {
    VmSetNumber(&zero, 0);
    key = &zero;
  }
  for (;;) {
    const VmValue* p = VmTableGet(t, key);
    if (p != &VmNilObject) return const_cast<VmValue*>(p);
    if (key->tag == VM_TNUMBER && key->n != key->n) VmRaiseError(L, ZV_ERR_TABLE_INDEX_NAN);
    VmValue* slot = NewKey(L, t, key);
    if (slot != nullptr) return slot;
    Rehash(L, t, key);  // then the key finds its place
  }
}

VmValue* VmTableSet(VmThread* L, VmTable* t, const VmValue* key) {
  t->flags = 0;
  return SetKey(L, t, key);
}

VmValue* VmTableSetInt(VmThread* L, VmTable* t, int key) {
  const VmValue* p = VmTableGetInt(t, key);
  if (p != &VmNilObject) return const_cast<VmValue*>(p);
  VmValue k;
  VmSetNumber(&k, key);
  return SetKey(L, t, &k);
}

// ---- Creation and release ----------------------------------------------------------------

VmTable* VmCreateTable(VmThread* L, int arraySize, int log2HashSize) {
  if (arraySize < 0 || arraySize > VM_MAX_ARRAY_SIZE || log2HashSize < 0 || log2HashSize > VM_MAX_TABLE_BITS)
    VmRaiseError(L, ZV_ERR_TABLE_OVERFLOW);
  VmGlobal* g = L->global;
  int embedded = arraySize == 0 && log2HashSize <= VM_MAX_EMBEDDED_LOG2 ? log2HashSize : 0;
  size_t embeddedBytes = embedded > 0 ? (size_t(1) << embedded) * sizeof(VmTableNode) : 0;
  VmTable* t = static_cast<VmTable*>(VmRealloc(L, nullptr, 0, sizeof(VmTable) + embeddedBytes));
  t->flags = 0xFF;  // a new table has no tag methods
  t->log2HashSize = 0;
  t->embeddedLog2 = uint8_t(embedded);
  // The first table of a machine becomes the default metatable: its own.
  t->metatable = g->defaultMetatable.tag == VM_TTABLE ? VmValueTable(&g->defaultMetatable) : t;
  t->array = nullptr;
  t->arraySize = 0;
  t->hash = &g->emptyNode;
  t->firstFree = &g->emptyNode;
  t->gclist = nullptr;
  if (embedded > 0) {
    VmTableNode* nodes = EmbeddedNodes(t);
    std::memset(static_cast<void*>(nodes), 0, embeddedBytes);  // nil keys and values, no chains
    t->hash = nodes;
    t->log2HashSize = uint8_t(embedded);
    t->firstFree = &nodes[(size_t(1) << embedded) - 1];
  }
  VmLinkObject(L, t, VM_TTABLE);
  if (arraySize > 0 || (log2HashSize > 0 && embedded == 0)) Resize(L, t, arraySize, log2HashSize);
  return t;
}

void VmFreeTable(VmThread* L, VmTable* t) {
  if (!IsEmptyPart(L, t) && t->hash != EmbeddedNodes(t))
    VmFree(L, t->hash, size_t(VmTableNodeCount(t)) * sizeof(VmTableNode));
  VmFree(L, t->array, size_t(t->arraySize) * sizeof(VmValue));
  VmFree(L, t, sizeof(VmTable) + EmbeddedBytes(t));
}

// ---- Traversal -------------------------------------------------------------------------

// Position after which the traversal continues: -1 for the start, array
// slots first, then the nodes numbered after them. A key that is no longer
// in the table raises 1205.
static int64_t TraversalIndex(VmThread* L, VmTable* t, const VmValue* key) {
  if (key->tag == VM_TNIL) return -1;
  int k;
  if (key->tag == VM_TNUMBER && NumberToInt(key->n, &k) && k >= 1 && k <= t->arraySize) return k - 1;
  if (key->tag != VM_TNONE && !IsEmptyPart(L, t)) {
    VmTableNode* n = FindNode(t, key);
    if (n != nullptr && n->value.tag != VM_TNIL) return int64_t(t->arraySize) + (n - t->hash);
  }
  VmRaiseError(L, ZV_ERR_BAD_NEXT_KEY);
}

int VmTableNext(VmThread* L, VmTable* t, VmValue* slot) {
  int64_t i = TraversalIndex(L, t, slot) + 1;
  for (; i < t->arraySize; i++) {
    if (t->array[i].tag == VM_TNIL) continue;
    VmSetNumber(&slot[0], double(i + 1));
    slot[1] = t->array[i];
    return 1;
  }
  for (i -= t->arraySize; i < VmTableNodeCount(t); i++) {
    VmTableNode* n = &t->hash[i];
    if (n->value.tag == VM_TNIL) continue;
    slot[0] = n->key;
    slot[1] = n->value;
    return 1;
  }
  return 0;
}
