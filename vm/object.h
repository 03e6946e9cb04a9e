// The collectable objects of the engine: the common header, strings, tables,
// prototypes, closures, upvalues and userdata.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vm/value.h"

typedef uint32_t VmInstruction;
typedef uint32_t VmCommandResult;
typedef VmCommandResult (*VmNativeFunction)(VmThread* L);

// Jump markers a native command may return (event system only).
constexpr VmCommandResult GosubRepeatRequest = 0xFFFFFFFEu;
constexpr VmCommandResult GosubRequest = 0xFFFFFFFFu;

// Mark bits of the common header.
enum : uint8_t {
  VM_MARK_MARKED = 1,       // reached in the current collection
  VM_MARK_WEAKKEY = 2,      // table: weak keys; userdata: finalizer not run yet
  VM_MARK_FINALIZE = 2,
  VM_MARK_WEAKVALUE = 4,    // table: weak values
  VM_MARK_FIXED = 16        // never collected
};

// First in every collectable object. A string keeps its reserved byte and
// its hash in the room the header leaves after its mark (so a string's record
// is 24 bytes, not 32); other objects leave them alone.
struct VmObject {
  VmObject* next;  // next object of the list it belongs to
  uint8_t type;    // value tag (4..10)
  uint8_t mark;
  uint8_t reserved;  // strings: always 0
  uint32_t hash;     // strings: hash of the content
};

// Interned, immutable; the bytes follow the record, NUL-terminated.
struct VmString : VmObject {
  uint32_t length;
  char* bytes() { return reinterpret_cast<char*>(this + 1); }
  const char* bytes() const { return reinterpret_cast<const char*>(this + 1); }
};
static_assert(sizeof(VmObject) == 16 && sizeof(VmString) == 24, "the string record fills the header's room");

// A node of a table's hash part. The next node of the same chain is kept in
// the key's spare word, as its distance in nodes (0: none), so that a node
// is 32 bytes; whoever writes a whole key sets the link again afterwards.
struct VmTableNode {
  VmValue key;
  VmValue value;
};
static_assert(sizeof(VmTableNode) == 32, "two nodes to a cache line");
inline VmTableNode* VmNodeNext(VmTableNode* n) { return n->key.aux != 0 ? n + n->key.aux : nullptr; }
inline void VmSetNodeNext(VmTableNode* n, const VmTableNode* next) {
  n->key.aux = next != nullptr ? int32_t(next - n) : 0;
}

struct VmTable : VmObject {
  uint8_t flags;        // known-absent tag-method cache, one bit per event 0..7
  uint8_t log2HashSize; // hash part has 2^n nodes
  uint8_t embeddedLog2; // 2^n nodes allocated with the record (0: none)
  VmTable* metatable;   // never null: the default metatable when none is set
  VmValue* array;       // keys 1 .. arraySize
  VmTableNode* hash;    // 2^log2HashSize nodes
  VmTableNode* firstFree;
  VmObject* gclist;
  int32_t arraySize;
};

struct VmLocalVar {
  VmString* name;
  int32_t startPc;  // first instruction where it is active
  int32_t endPc;    // first instruction where it is dead
};

// What the interpreter's quick remainder keeps for a constant: the magic of
// the divisor it offers (vm/divisor_magic.h; the divisor is the constant's
// aux) and the bound a dividend stays below to take it, 2^31 for a divisor
// and 0 (none) for every other constant. As large as a value, so that both
// arrays are indexed alike.
struct VmQuickDivisor {
  uint64_t magic;
  uint64_t bound;
};

struct VmProto : VmObject {
  VmValue* constants;
  VmQuickDivisor* quickDivisors;  // parallel to constants; null when no chunk filled them
  VmInstruction* code;
  VmProto** nested;
  int32_t* lineInfo;
  VmLocalVar* locals;
  VmString** upvalueNames;
  VmString* source;       // may be null
  int32_t upvalueNameCount;
  int32_t constantCount;
  int32_t codeCount;
  int32_t lineInfoCount;
  int32_t nestedCount;
  int32_t localCount;
  int32_t lineDefined;
  VmObject* gclist;
  uint8_t upvalueCount;
  uint8_t paramCount;
  uint8_t isVararg;
  uint8_t registerCount;
};

struct VmUpvalue : VmObject {
  VmValue* v;     // into the stack while open, to `value` once closed
  VmValue value;  // the closed value
};

// Common part of both closure kinds.
struct VmClosure : VmObject {
  uint8_t isNative;
  uint8_t upvalueCount;
  VmObject* gclist;
};

struct VmNativeClosure : VmClosure {
  VmNativeFunction f;
  // upvalueCount values follow the record
  VmValue* upvalues() { return reinterpret_cast<VmValue*>(this + 1); }
};

struct VmScriptClosure : VmClosure {
  VmProto* proto;
  VmValue globals;
  // upvalueCount cell pointers follow the record
  VmUpvalue** upvalues() { return reinterpret_cast<VmUpvalue**>(this + 1); }
};

struct VmUserdata : VmObject {
  VmTable* metatable;
  uint32_t length;
  // length bytes of data follow, aligned for any scalar
  void* data() { return reinterpret_cast<char*>(this) + DataOffset(); }
  static constexpr size_t DataOffset() { return (sizeof(VmUserdata) + 15) & ~size_t(15); }
};

inline void VmSetString(VmValue* v, VmString* s) { VmSetObject(v, VM_TSTRING, s); }
inline void VmSetTable(VmValue* v, VmTable* t) { VmSetObject(v, VM_TTABLE, t); }
inline void VmSetFunction(VmValue* v, VmClosure* c) { VmSetObject(v, VM_TFUNCTION, c); }
inline void VmSetUserdata(VmValue* v, VmUserdata* u) { VmSetObject(v, VM_TUSERDATA, u); }
inline VmString* VmValueString(const VmValue* v) { return static_cast<VmString*>(v->gc); }
inline VmTable* VmValueTable(const VmValue* v) { return static_cast<VmTable*>(v->gc); }
inline VmClosure* VmValueClosure(const VmValue* v) { return static_cast<VmClosure*>(v->gc); }
inline VmUserdata* VmValueUserdata(const VmValue* v) { return static_cast<VmUserdata*>(v->gc); }

inline VmNativeClosure* AsNative(VmClosure* c) { return static_cast<VmNativeClosure*>(c); }
inline VmScriptClosure* AsScript(VmClosure* c) { return static_cast<VmScriptClosure*>(c); }

inline size_t VmNativeClosureSize(int n) { return sizeof(VmNativeClosure) + sizeof(VmValue) * size_t(n); }
inline size_t VmScriptClosureSize(int n) { return sizeof(VmScriptClosure) + sizeof(VmUpvalue*) * size_t(n); }
inline size_t VmStringSize(size_t len) { return sizeof(VmString) + len + 1; }
inline size_t VmUserdataSize(size_t len) { return VmUserdata::DataOffset() + len; }
