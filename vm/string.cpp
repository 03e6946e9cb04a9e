// Interned strings: one object per distinct content, found through one
// shared hash table whose buckets chain the strings through their header.
#include "vm/string.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "base/error_codes.h"
#include "base/owned_memory.h"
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
    VmPrefetchBucket(tb, i);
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
  if (uint64_t(length) > UINT32_MAX) VmRaiseError(L, ZV_ERR_OUT_OF_MEMORY);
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

// Sorts n object addresses (scratch: room for n more), by their distance
// from the lowest in 16-byte units, 11 bits per pass. Returns the array that
// holds the result (a or scratch).
static VmObject** SortAddresses(VmObject** a, VmObject** scratch, size_t n) {
  if (n < 2) return a;
  uintptr_t low = reinterpret_cast<uintptr_t>(a[0]), high = low;
  for (size_t i = 1; i < n; i++) {
    uintptr_t p = reinterpret_cast<uintptr_t>(a[i]);
    low = p < low ? p : low;
    high = p > high ? p : high;
  }
  uintptr_t range = (high - low) >> 4;
  constexpr int kBits = 11;
  constexpr uintptr_t kMask = (uintptr_t(1) << kBits) - 1;
  for (int shift = 0; shift == 0 || (shift < 60 && (range >> shift) != 0); shift += kBits) {
    size_t counts[kMask + 1] = {};
    for (size_t i = 0; i < n; i++) counts[((reinterpret_cast<uintptr_t>(a[i]) - low) >> (4 + shift)) & kMask]++;
    size_t at = 0;
    for (size_t& c : counts) {
      size_t k = c;
      c = at;
      at += k;
    }
    for (size_t i = 0; i < n; i++) scratch[counts[((reinterpret_cast<uintptr_t>(a[i]) - low) >> (4 + shift)) & kMask]++] = a[i];
    std::swap(a, scratch);
  }
  return a;
}

// Frees every string of the table in the order of their addresses, so that
// the allocator meets them one after another instead of all over memory
// (merging freed neighbours at random addresses is what makes closing a
// machine with many strings slow). Needs a scratch block; returns 0 without
// freeing anything when there is none.
static int FreeStringsInAddressOrder(VmThread* L) {
  VmStringTable* tb = &L->global->strings;
  size_t n = tb->count;
  zvOwnedMemory<VmObject*> held = AllocOwned<VmObject*>((n > 0 ? 2 * n : 1) * sizeof(VmObject*));
  VmObject** all = held.get();
  if (all == nullptr) return 0;
  size_t found = 0;
  for (int i = 0; i < tb->size; i++) {
    VmPrefetchBucket(tb, i);
    for (VmObject* o = tb->buckets[i]; o != nullptr; o = o->next) {
      if (found == n) return 0;  // the count is off: leave it to the plain walk
      all[found++] = o;
    }
  }
  VmObject** sorted = SortAddresses(all, all + found, found);
  for (size_t i = 0; i < found; i++) VmFreeString(L, static_cast<VmString*>(sorted[i]));
  return 1;
}

void VmFreeAllStrings(VmThread* L) {
  VmStringTable* tb = &L->global->strings;
  if (!FreeStringsInAddressOrder(L)) {
    for (int i = 0; i < tb->size; i++) {
      VmObject* o = tb->buckets[i];
      while (o != nullptr) {
        VmObject* next = o->next;
        VmFreeString(L, static_cast<VmString*>(o));
        o = next;
      }
    }
  }
  VmFree(L, tb->buckets, size_t(tb->size) * sizeof(VmObject*));
  tb->buckets = nullptr;
  tb->size = 0;
  tb->count = 0;
}
