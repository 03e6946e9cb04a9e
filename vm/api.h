// The embedding interface: how native code (the main driver, commands, the
// event system, the auxiliary layer) handles script values. Every operation
// names values by stack index relative to the running function's frame:
//   1, 2, ...        the frame's values (for a command: its arguments)
//   -1, -2, ...      the top value, the one below it, ...
//   VM_REGISTRYINDEX the registry table
//   VM_GLOBALSINDEX  the thread's globals table
//   VmUpvalueIndex(i) upvalue i of the running native closure
// An index above the top, or an upvalue beyond the closure's count, names no
// value: the queries report VM_TNONE and the conversions give 0, null or false.
// Operations that need a value read such an index as nil; writes to it are
// dropped. Errors are raised as numeric codes (out of memory, "__index"
// loops, NaN keys, invalid VmNext keys).
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "vm/call.h"
#include "vm/state.h"

enum { VM_REGISTRYINDEX = -10000, VM_GLOBALSINDEX = -10001 };
inline constexpr int VmUpvalueIndex(int i) { return VM_GLOBALSINDEX - i; }

// ---- Stack ------------------------------------------------------------------

// Number of values in the frame (on entry to a command: its argument count).
int VmGetTop(VmThread* L);
// An index relative to the top turned into one from the bottom, so that it
// survives pushes (pseudo-indices and positive indices come back unchanged).
int VmAbsIndex(VmThread* L, int index);
// index >= 0: the frame holds exactly that many values (new ones nil);
// index < 0: pops (-index - 1) values.
void VmSetTop(VmThread* L, int index);
inline void VmPop(VmThread* L, int n) { VmSetTop(L, -n - 1); }
// Pushes a copy of the value at index.
void VmPushValue(VmThread* L, int index);
// Removes the value at index, moving the ones above it down.
void VmRemove(VmThread* L, int index);
// Moves the top value to index, moving the ones from index up.
void VmInsert(VmThread* L, int index);
// Pops the top value into index (the registry and globals only take tables).
void VmReplace(VmThread* L, int index);
// Room for n more values: 0 when the frame would then hold more than 2048
// values, else grows the stack, raises the frame top and returns 1.
int VmCheckStack(VmThread* L, int n);
// Moves the n top values of one thread to the top of another of the same machine.
void VmXMove(VmThread* from, VmThread* to, int n);

// ---- Queries and conversions -----------------------------------------------

int VmType(VmThread* L, int index);  // tag 0..8, VM_TNONE for no value
int VmIsNumber(VmThread* L, int index);  // numbers, nil and numeric strings
int VmIsString(VmThread* L, int index);  // strings and numbers
int VmIsNativeFunction(VmThread* L, int index);
int VmIsUserdata(VmThread* L, int index);  // full or light
int VmRawEqual(VmThread* L, int index1, int index2);
// The script's equality and less-than (may call metamethods and raise); 0
// when either index names no value.
int VmEqual(VmThread* L, int index1, int index2);
int VmLessThanAt(VmThread* L, int index1, int index2);

double VmToNumber(VmThread* L, int index);
// 0 only for nil, the boolean false and no value.
int VmToBoolean(VmThread* L, int index);
// The string's bytes; a number or nil is first converted in place. Null for
// other types. Runs a collection step if due.
const char* VmToString(VmThread* L, int index);
// Byte length of the string after the same conversion; 0 for other types.
size_t VmStrLen(VmThread* L, int index);
VmNativeFunction VmToNativeFunction(VmThread* L, int index);
void* VmToUserdata(VmThread* L, int index);  // full: its data; light: its pointer
VmThread* VmToThread(VmThread* L, int index);
// Identity pointer of tables, functions, threads and userdata; null otherwise.
const void* VmToPointer(VmThread* L, int index);

// ---- Pushing values ---------------------------------------------------------
// The operations that create an object run a collection step first if due.

void VmPushNil(VmThread* L);
void VmPushNumber(VmThread* L, double n);
void VmPushBoolean(VmThread* L, int b);
void VmPushStringLen(VmThread* L, const char* bytes, size_t length);
void VmPushString(VmThread* L, const char* text);  // null pushes nil
void VmPushStringNoCollect(VmThread* L, const char* text);
// Formats "%%", "%c", "%d", "%f" and "%s" into a new string, pushes it and
// returns its bytes. Numbers take the "%.14g" form.
const char* VmPushFString(VmThread* L, const char* format, ...);
const char* VmPushVFString(VmThread* L, const char* format, va_list args);
// A native closure whose n upvalues are the n top values, which are popped.
void VmPushNativeClosure(VmThread* L, VmNativeFunction f, int n);
void VmPushLightUserdata(VmThread* L, void* p);
// A new full userdata of size bytes with the default metatable; returns its data.
void* VmNewUserdata(VmThread* L, size_t size);
// Replaces the n top values by their concatenation (n = 1 leaves the value,
// n = 0 pushes the empty string).
void VmConcat(VmThread* L, int n);

// ---- Tables and metatables -------------------------------------------------

void VmNewTable(VmThread* L);
void VmNewTableNoCollect(VmThread* L);
// A new table with room for arraySize list items and fields other keys.
void VmNewTableSized(VmThread* L, int arraySize, int fields);
// t[k] with t at index and k on top; k is replaced by the value ("__index" followed).
void VmGetTable(VmThread* L, int index);
void VmRawGet(VmThread* L, int index);
void VmRawGetInt(VmThread* L, int index, int n);  // pushes raw t[n]
// t[k] = v with k below the top and v on top; both popped ("__newindex" followed).
void VmSetTable(VmThread* L, int index);
void VmRawSet(VmThread* L, int index);
void VmRawSetInt(VmThread* L, int index, int n);  // raw t[n] = top, popped
// Pushes the metatable of a table or full userdata that has one of its own
// and returns 1; 0 and nothing pushed otherwise.
int VmGetMetatable(VmThread* L, int index);
// Pops a table (nil: the default metatable) and makes it the metatable of the
// table or full userdata at index (1); other values: pops it and returns 0.
int VmSetMetatable(VmThread* L, int index);
// Pops a key and pushes the next key and value (non-zero), or returns 0 at
// the end; a key that is not in the table raises 1205.
int VmNext(VmThread* L, int index);

// The globals table of the script closure at index (other values: the thread's).
void VmGetGlobalsOf(VmThread* L, int index);
// Pops a table and makes it the globals of the script closure at index (1);
// otherwise pops it and returns 0.
int VmSetGlobalsOf(VmThread* L, int index);
// Upvalue n (from 1) of the closure at index: pushes it and returns its name
// ("" for native closures and unnamed ones), or returns null and pushes nothing.
const char* VmGetUpvalue(VmThread* L, int index, int n);
// Pops the top value into upvalue n; null (and nothing popped) when there is none.
const char* VmSetUpvalue(VmThread* L, int index, int n);
// Pushes all upvalues of the running native closure; returns their count.
int VmPushUpvalues(VmThread* L);

// ---- Collector and the rest ------------------------------------------------

enum : uint32_t { VM_GC_NO_LIMIT_KB = 4194304 };

uint32_t VmGetGCThreshold(VmThread* L);  // kilobytes
uint32_t VmGetGCCount(VmThread* L);      // kilobytes allocated
// Threshold = kilobytes << 10 (VM_GC_NO_LIMIT_KB or more: no limit); collects
// at once when the allocated bytes have already reached it.
void VmSetGCThreshold(VmThread* L, uint32_t kilobytes);
// Replaces the panic hook, returning the old one.
VmPanicHook VmAtPanic(VmThread* L, VmPanicHook panic);
// Pushes a new thread that shares the globals table of L (and the registry
// and the collector), returning it. It lives while it is reachable like any
// other value; its stack starts empty, and VmCall, VmProtectedCall and
// VmXMove work on it as on the main thread.
VmThread* VmNewThread(VmThread* L);
// Protected call of f with one light-userdata argument and no results. Returns
// 0, the raised code, or the error code f returned. The stack is left as it was.
int32_t VmCPCall(VmThread* L, VmNativeFunction f, void* ud);
