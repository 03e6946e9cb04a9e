// Registration of commands and script constants, registry access by name,
// and references held in a table.
#include "base/error_codes.h"
#include "vm/aux_names.h"
#include "vm/error.h"

// ---- Registration -------------------------------------------------------------

void RegisterLibrary(VmThread* L, const char* libraryName, const zvCommandEntry* entries, int nup) {
  if (nup < 0) nup = 0;
  if (nup > VmGetTop(L)) nup = VmGetTop(L);
  if (libraryName != nullptr) {
    AuxPushLowerCase(L, libraryName);
    VmGetTable(L, VM_GLOBALSINDEX);
    if (VmType(L, -1) != VM_TTABLE) {
      VmPop(L, 1);
      VmNewTable(L);
      AuxPushLowerCase(L, libraryName);
      VmPushValue(L, -2);
      VmSetTable(L, VM_GLOBALSINDEX);
    }
    VmInsert(L, -(nup + 1));
  }
  for (const zvCommandEntry* e = entries; e != nullptr && e->name != nullptr; e++) {
    AuxPushLowerCase(L, e->name);
    for (int i = 0; i < nup; i++) VmPushValue(L, -(nup + 1));
    VmPushNativeClosure(L, e->function, nup);
    VmSetTable(L, -(nup + 3));
  }
  VmPop(L, nup);
}

void RegisterConstants(VmThread* L, const zvConstantEntry* entries) {
  AuxPushRegistryTable(L, "constants", true);
  for (const zvConstantEntry* e = entries; e != nullptr && e->name != nullptr; e++) {
    AuxPushLowerCase(L, e->name);
    if (e->text != nullptr)
      VmPushString(L, e->text);
    else
      VmPushNumber(L, e->number);
    VmSetTable(L, -3);
  }
  VmPop(L, 1);
}

int LookupConstant(VmThread* L, const char* name, const char** text, double* number) {
  if (!AuxPushRegistryTable(L, "constants", false)) return 0;
  AuxPushLowerCase(L, name);
  VmGetTable(L, -2);
  int type = VmType(L, -1);
  if (type == VM_TNUMBER) {
    if (text != nullptr) *text = nullptr;
    if (number != nullptr) *number = VmToNumber(L, -1);
  } else if (text != nullptr) {
    // The string stays alive in the constants table.
    *text = type == VM_TSTRING ? VmToString(L, -1) : nullptr;
  }
  VmPop(L, 2);
  return type != VM_TNIL;
}

// ---- Registry access by name --------------------------------------------------

static void PushRegistryEntry(VmThread* L, const char* name) {
  VmPushStringNoCollect(L, name);
  VmGetTable(L, VM_REGISTRYINDEX);
}

static void SetRegistryEntry(VmThread* L, const char* name) {
  VmPushStringNoCollect(L, name);
  VmInsert(L, -2);
  VmSetTable(L, VM_REGISTRYINDEX);
}

void* GetRegistryUserdata(VmThread* L, const char* name) {
  PushRegistryEntry(L, name);
  void* p = VmToUserdata(L, -1);
  VmPop(L, 1);
  return p;
}

const char* GetRegistryString(VmThread* L, const char* name) {
  static char numberText[VM_NUMBER_TEXT_SIZE];
  PushRegistryEntry(L, name);
  const char* s = "";
  if (VmType(L, -1) == VM_TSTRING) {
    s = VmToString(L, -1);  // stays alive in the registry
  } else if (VmType(L, -1) == VM_TNUMBER) {
    VmNumberToText(VmToNumber(L, -1), numberText);
    s = numberText;
  }
  VmPop(L, 1);
  return s;
}

double GetRegistryNumber(VmThread* L, const char* name) {
  PushRegistryEntry(L, name);
  double n = VmToNumber(L, -1);
  VmPop(L, 1);
  return n;
}

void SetRegistryPointer(VmThread* L, const char* name, void* pointer) {
  VmPushLightUserdata(L, pointer);
  SetRegistryEntry(L, name);
}

void SetRegistryString(VmThread* L, const char* name, const char* text) {
  VmPushString(L, text);
  SetRegistryEntry(L, name);
}

void SetRegistryNumber(VmThread* L, const char* name, double number) {
  VmPushNumber(L, number);
  SetRegistryEntry(L, name);
}

// ---- References ---------------------------------------------------------------

// The top value as a count when it is a non-negative number, else -1; pops n values.
static int32_t CountAtTop(VmThread* L, int pop) {
  int32_t n = -1;
  if (VmType(L, -1) == VM_TNUMBER && VmToNumber(L, -1) >= 0) n = VmToInt32(VmToNumber(L, -1));
  VmPop(L, pop);
  return n;
}

// Pushes the sizes table, registry[2]: weak-keyed and its own metatable.
static void PushSizesTable(VmThread* L) {
  VmRawGetInt(L, VM_REGISTRYINDEX, VM_REF_SIZES);
  if (VmType(L, -1) == VM_TTABLE) return;
  VmPop(L, 1);
  VmNewTableNoCollect(L);
  VmPushValue(L, -1);
  VmSetMetatable(L, -2);
  VmPushStringNoCollect(L, "__mode");
  VmPushStringNoCollect(L, "k");
  VmRawSet(L, -3);
  VmPushValue(L, -1);
  VmRawSetInt(L, VM_REGISTRYINDEX, VM_REF_SIZES);
}

// Element count of the table at t (an absolute index): its field "n", its
// entry in the sizes table, or its consecutive entries from 1.
static int32_t ElementCount(VmThread* L, int t) {
  VmPushStringNoCollect(L, "n");
  VmRawGet(L, t);
  int32_t n = CountAtTop(L, 1);
  if (n >= 0) return n;
  PushSizesTable(L);
  VmPushValue(L, t);
  VmRawGet(L, -2);
  n = CountAtTop(L, 2);
  if (n >= 0) return n;
  for (n = 1;; n++) {
    VmRawGetInt(L, t, n);
    bool end = VmType(L, -1) == VM_TNIL;
    VmPop(L, 1);
    if (end) return n - 1;
  }
}

static void SetElementCount(VmThread* L, int t, int32_t n) {
  VmPushStringNoCollect(L, "n");
  VmRawGet(L, t);
  if (CountAtTop(L, 1) >= 0) {
    VmPushStringNoCollect(L, "n");
    VmPushNumber(L, n);
    VmRawSet(L, t);
    return;
  }
  PushSizesTable(L);
  VmPushValue(L, t);
  VmPushNumber(L, n);
  VmRawSet(L, -3);
  VmPop(L, 1);
}

// The reference in t[key] when it is a whole number from 3 up, else 0.
static int32_t RefAt(VmThread* L, int t, int32_t key) {
  VmRawGetInt(L, t, key);
  double d = VmToNumber(L, -1);
  bool ok = VmType(L, -1) == VM_TNUMBER && d >= double(VM_REF_FIRST) && d <= INT32_MAX && d == double(int32_t(d));
  VmPop(L, 1);
  return ok ? int32_t(d) : 0;
}

// Whether ref is already on the free list (at most count steps are taken, so
// a damaged list cannot loop).
static bool IsFreeRef(VmThread* L, int t, int32_t ref, int32_t count) {
  int32_t at = RefAt(L, t, VM_REF_FREELIST);
  for (int32_t steps = 0; at != 0 && steps < count; steps++) {
    if (at == ref) return true;
    at = RefAt(L, t, at);
  }
  return false;
}

int32_t CreateRef(VmThread* L, int index) {
  int t = VmAbsIndex(L, index);
  if (VmGetTop(L) == 0) return VM_REF_NIL;
  if (VmType(L, -1) == VM_TNIL) {
    VmPop(L, 1);
    return VM_REF_NIL;
  }
  int32_t ref = RefAt(L, t, VM_REF_FREELIST);
  if (ref != 0) {
    VmRawGetInt(L, t, ref);
    VmRawSetInt(L, t, VM_REF_FREELIST);
  } else {
    ref = ElementCount(L, t);
    if (ref < VM_REF_FIRST - 1) ref = VM_REF_FIRST - 1;
    if (ref == INT32_MAX) VmRaiseError(L, ZV_ERR_INTERNAL_LIMIT);
    ref++;
    SetElementCount(L, t, ref);
  }
  VmRawSetInt(L, t, ref);
  return ref;
}

// References below 3 hold the free list and the sizes table, and one above
// the count was never given out: releasing those, or releasing a reference
// twice, would let two holders share a slot. They are ignored.
void ReleaseRef(VmThread* L, int index, int32_t ref) {
  if (ref < VM_REF_FIRST) return;
  int t = VmAbsIndex(L, index);
  int32_t count = ElementCount(L, t);
  if (ref > count) return;
  // A slot on the free list holds the next link, a number or nil: a slot
  // holding anything else is held, and the list is not walked for it.
  VmRawGetInt(L, t, ref);
  const int held = VmType(L, -1);
  VmPop(L, 1);
  if ((held == VM_TNUMBER || held == VM_TNIL) && IsFreeRef(L, t, ref, count)) return;
  VmRawGetInt(L, t, VM_REF_FREELIST);
  VmRawSetInt(L, t, ref);
  VmPushNumber(L, ref);
  VmRawSetInt(L, t, VM_REF_FREELIST);
}
