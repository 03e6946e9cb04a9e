// The system library's commands on values: types and the conditional
// choice, metatables and raw access, iteration, the collector.
#include <cmath>
#include <cstdint>

#include "base/error_codes.h"
#include "libs/system/system_commands.h"
#include "libs/system/system_constants.h"
#include "player/runtime.h"

VmCommandResult SystemGetType(VmThread* L) {
  CheckArgCount(L, 1, 1);
  int type;
  switch (VmType(L, 1)) {
    case VM_TNIL: type = ZV_TYPE_NIL; break;
    case VM_TNUMBER: type = ZV_TYPE_NUMBER; break;
    case VM_TSTRING: type = ZV_TYPE_STRING; break;
    case VM_TTABLE: type = ZV_TYPE_TABLE; break;
    case VM_TFUNCTION: type = ZV_TYPE_FUNCTION; break;
    default: type = ZV_TYPE_OTHER; break;
  }
  VmPushNumber(L, type);
  return 1;
}

// IIf(condition, a, b): a when the condition is a number other than 0 or a
// non-empty string, b when it is 0, the empty string or nil.
VmCommandResult SystemIIf(VmThread* L) {
  CheckArgCount(L, 3, 3);
  bool truth;
  switch (VmType(L, 1)) {
    case VM_TNIL: truth = false; break;
    case VM_TNUMBER: truth = VmToNumber(L, 1) != 0; break;
    case VM_TSTRING: truth = VmStrLen(L, 1) != 0; break;
    default: return ZV_ERR_WRONG_TYPE;
  }
  VmPushValue(L, truth ? 2 : 3);
  return 1;
}

// SetMetaTable(t, mt or nil) gives t; a metatable with a "__metatable"
// field stays.
VmCommandResult SystemSetMetaTable(VmThread* L) {
  CheckArgCount(L, 2, 2);
  CheckTableArg(L, 1);
  int type = VmType(L, 2);
  if (type != VM_TNIL && type != VM_TTABLE) return ZV_ERR_TABLE_OR_NIL;
  if (GetMetaField(L, 1, "__metatable")) {
    VmPop(L, 1);
    return ZV_ERR_PROTECTED_METATABLE;
  }
  VmSetTop(L, 2);
  VmSetMetatable(L, 1);
  return 1;
}

// The metatable's "__metatable" field when it has one, else the metatable,
// else nil.
VmCommandResult SystemGetMetaTable(VmThread* L) {
  CheckArgCount(L, 1, 1);
  if (!VmGetMetatable(L, 1)) {
    VmPushNil(L);
    return 1;
  }
  VmPushString(L, "__metatable");
  VmRawGet(L, -2);
  if (VmType(L, -1) == VM_TNIL) VmPop(L, 1);
  return 1;
}

VmCommandResult SystemRawEqual(VmThread* L) {
  CheckArgCount(L, 2, 2);
  VmPushNumber(L, VmRawEqual(L, 1, 2) ? 1 : 0);
  return 1;
}

VmCommandResult SystemRawGet(VmThread* L) {
  CheckArgCount(L, 2, 2);
  CheckTableArg(L, 1);
  VmPushValue(L, 2);
  VmRawGet(L, 1);
  return 1;
}

// RawSet(t, key, value) gives t.
VmCommandResult SystemRawSet(VmThread* L) {
  CheckArgCount(L, 3, 3);
  CheckTableArg(L, 1);
  VmPushValue(L, 2);
  VmPushValue(L, 3);
  VmRawSet(L, 1);
  VmPushValue(L, 1);
  return 1;
}

// Memory in use and the collector's threshold, in KB.
VmCommandResult SystemGCInfo(VmThread* L) {
  CheckArgCount(L, 0, 0);
  VmPushNumber(L, VmGetGCCount(L));
  VmPushNumber(L, VmGetGCThreshold(L));
  return 2;
}

// The threshold in KB; 0 (the default, and any negative number) collects at once.
VmCommandResult SystemCollectGarbage(VmThread* L) {
  CheckArgCount(L, 0, 1);
  double kb = GetOptionalNumberArg(L, 1, 0);
  uint32_t threshold = 0;
  if (kb >= 4294967295.0) {
    threshold = UINT32_MAX;
  } else if (kb > 0) {
    threshold = uint32_t(kb);
  }
  VmSetGCThreshold(L, threshold);
  return 0;
}

// Pushes the global of that name.
static void PushGlobal(VmThread* L, const char* name) {
  VmPushString(L, name);
  VmGetTable(L, VM_GLOBALSINDEX);
}

// IPairs(t) gives the loop's iterator (the global "ipairs", this command),
// t and -1; the loop's call IPairs(t, i) gives i + 1 and t[i + 1], or nothing
// when that is nil.
VmCommandResult SystemIPairs(VmThread* L) {
  CheckArgCount(L, 1, 2);
  CheckTableArg(L, 1);
  if (VmGetTop(L) == 1) {
    PushGlobal(L, "ipairs");
    VmPushValue(L, 1);
    VmPushNumber(L, -1);
    return 3;
  }
  double next = std::trunc(CheckNumberArg(L, 2)) + 1;
  VmPushNumber(L, next);
  VmPushNumber(L, next);
  VmRawGet(L, 1);
  if (VmType(L, -1) == VM_TNIL) return 0;
  return 2;
}

// Pairs(t) gives the global "nextitem" (the NextItem command), t and nil.
VmCommandResult SystemPairs(VmThread* L) {
  CheckArgCount(L, 1, 1);
  CheckTableArg(L, 1);
  PushGlobal(L, "nextitem");
  VmPushValue(L, 1);
  VmPushNil(L);
  return 3;
}

// The key after key (nil: the first) and its value, or nil at the end.
VmCommandResult SystemNextItem(VmThread* L) {
  CheckArgCount(L, 1, 2);
  CheckTableArg(L, 1);
  VmSetTop(L, 2);
  if (VmNext(L, 1)) return 2;
  VmPushNil(L);
  return 1;
}
