// Interned strings: one object per distinct content, found through one
// shared hash table whose buckets chain the strings through their header.
#include "vm/string.h"

#include <cstring>

#include "vm/error.h"

// Bucket counts above this are never doubled.
constexpr int32_t VM_MAX_STRING_TABLE = 1073741822;

uint32_t VmHashBytes(const char* bytes, size_t length) {
  uint32_t h = uint32_t(length);
  size_t step = (length >> 5) + 1;  // long strings: hash only some bytes
  for (size_t i = length; i >= step; i -= step)
    h ^= (h << 5) + (h >> 2) + static_cast<unsigned char>(bytes[i - 1]);
  return h;
}

static int ResizeStrings(VmThread* L, int newSize, int mayRaise) {
  VmStringTable* tb = &L->global->strings;
  size_t bytes = size_t(newSize) * sizeof(VmObject*);
  VmObject** fresh = static_cast<VmObject**>(mayRaise ? VmRealloc(L, nullptr, 0, bytes)
                                                      : VmTryRealloc(L, nullptr, 0, bytes));
  if (fresh == nullptr) return 0;
  for (int i = 0; i < newSize; i++) fresh[i] = nullptr;
  for (int i = 0; i < tb->size; i++) {
    VmObject* o = tb->buckets[i];
    while (o != nullptr) {
      VmObject* next = o->next;
      uint32_t h = static_cast<VmString*>(o)->hash & uint32_t(newSize - 1);
      o->next = fresh[h];
      fresh[h] = o;
      o = next;
    }
  }
  VmFree(L, tb->buckets, size_t(tb->size) * sizeof(VmObject*));
  tb->buckets = fresh;
  tb->size = newSize;
  return 1;
}

void VmResizeStringTable(VmThread* L, int newSize) { ResizeStrings(L, newSize, 1); }
int VmTryResizeStringTable(VmThread* L, int newSize) { return ResizeStrings(L, newSize, 0); }

static VmString* NewString(VmThread* L, const char* bytes, size_t length, uint32_t h) {
  VmString* s = static_cast<VmString*>(VmRealloc(L, nullptr, 0, VmStringSize(length)));
  s->type = VM_TSTRING;
  s->mark = 0;
  s->reserved = 0;
  s->hash = h;
  s->length = uint32_t(length);
  if (length > 0) std::memcpy(s->bytes(), bytes, length);
  s->bytes()[length] = '\0';
  VmStringTable* tb = &L->global->strings;
  VmObject** bucket = &tb->buckets[h & uint32_t(tb->size - 1)];
  s->next = *bucket;
  *bucket = s;
  tb->count++;
  if (tb->count > uint32_t(tb->size) && tb->size <= VM_MAX_STRING_TABLE) VmResizeStringTable(L, tb->size * 2);
  return s;
}

VmString* VmInternString(VmThread* L, const char* bytes, size_t length) {
  // The length field has 32 bits; VmRealloc refuses the sizes just below too.
  if (uint64_t(length) > UINT32_MAX) VmRaiseError(L, 1000);
  uint32_t h = VmHashBytes(bytes, length);
  VmStringTable* tb = &L->global->strings;
  for (VmObject* o = tb->buckets[h & uint32_t(tb->size - 1)]; o != nullptr; o = o->next) {
    VmString* s = static_cast<VmString*>(o);
    // Equal bytes have equal hashes: the bytes of a string whose hash
    // differs are never read.
    if (s->hash == h && s->length == length && (length == 0 || std::memcmp(s->bytes(), bytes, length) == 0))
      return s;
  }
  return NewString(L, bytes, length, h);
}

VmString* VmInternText(VmThread* L, const char* text) { return VmInternString(L, text, std::strlen(text)); }

void VmFreeString(VmThread* L, VmString* s) { VmFree(L, s, VmStringSize(s->length)); }

void VmFreeAllStrings(VmThread* L) {
  // The chains become one list and the bucket array goes first: freeing a
  // large block after many small ones would make the allocator sort through
  // all of them.
  VmStringTable* tb = &L->global->strings;
  VmObject* all = nullptr;
  for (int i = 0; i < tb->size; i++) {
    VmObject* o = tb->buckets[i];
    while (o != nullptr) {
      VmObject* next = o->next;
      o->next = all;
      all = o;
      o = next;
    }
  }
  VmFree(L, tb->buckets, size_t(tb->size) * sizeof(VmObject*));
  tb->buckets = nullptr;
  tb->size = 0;
  tb->count = 0;
  while (all != nullptr) {
    VmObject* next = all->next;
    VmFreeString(L, static_cast<VmString*>(all));
    all = next;
  }
}
