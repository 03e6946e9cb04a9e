// The list commands: a table's items are t[0], t[1], ... up to the first
// nil, read and written raw (no metamethod runs while a list is reshaped).
#include <cstdint>
#include <vector>

#include "base/error_codes.h"
#include "libs/shared/bubble_sort.h"
#include "libs/system/system_commands.h"
#include "player/runtime.h"

enum { ZV_MAX_RESULTS = 999 };

// The number of items of the table at index.
static int32_t CountItems(VmThread* L, int index) {
  int32_t n = 0;
  for (;;) {
    VmRawGetInt(L, index, n);
    bool end = VmType(L, -1) == VM_TNIL;
    VmPop(L, 1);
    if (end || n == INT32_MAX) return n;
    n++;
  }
}

// to[j] = from[i], raw.
static void CopyItem(VmThread* L, int from, int32_t i, int to, int32_t j) {
  VmRawGetInt(L, from, i);
  VmRawSetInt(L, to, j);
}

// A number list ends at the first nil.
static VmCommandResult SortNumbers(VmThread* L) {
  std::vector<double> items;
  for (int32_t i = 0; i < INT32_MAX; i++) {
    VmRawGetInt(L, 1, i);
    int type = VmType(L, -1);
    double n = VmToNumber(L, -1);
    VmPop(L, 1);
    if (type == VM_TNIL) break;
    if (type != VM_TNUMBER) return ZV_ERR_WRONG_TYPE;
    items.push_back(n);
  }
  BubbleSortNumbers(items.data(), items.size());
  for (size_t i = 0; i < items.size(); i++) {
    VmPushNumber(L, items[i]);
    VmRawSetInt(L, 1, int32_t(i));
  }
  return 0;
}

// A string list ends at the first nil or empty string.
static VmCommandResult SortStrings(VmThread* L) {
  // The items wait in a table of their own while the list is rewritten, so
  // that no string is collected between leaving its old place and reaching
  // its new one, and the sort's pointers into them stay valid.
  VmNewTable(L);
  int kept = VmGetTop(L);
  std::vector<zvSortName> items;
  for (int32_t i = 0; i < INT32_MAX; i++) {
    VmRawGetInt(L, 1, i);
    int type = VmType(L, -1);
    if (type == VM_TNIL || (type == VM_TSTRING && VmStrLen(L, -1) == 0)) break;
    if (type != VM_TSTRING) return ZV_ERR_WRONG_TYPE;
    items.push_back(zvSortName{VmToString(L, -1), VmStrLen(L, -1), i});
    VmRawSetInt(L, kept, i);
  }
  BubbleSortNames(items.data(), items.size());
  for (size_t i = 0; i < items.size(); i++) CopyItem(L, kept, items[i].index, 1, int32_t(i));
  return 0;
}

// Sorts the numbers or the strings of a list in place; t[0] decides which,
// and a nil t[0] leaves the table alone.
VmCommandResult SystemSort(VmThread* L) {
  CheckArgCount(L, 1, 1);
  CheckTableArg(L, 1);
  VmRawGetInt(L, 1, 0);
  int type = VmType(L, -1);
  VmPop(L, 1);
  switch (type) {
    case VM_TNIL: return 0;
    case VM_TNUMBER: return SortNumbers(L);
    case VM_TSTRING: return SortStrings(L);
    default: return ZV_ERR_WRONG_TYPE;
  }
}

// InsertItem(t, value, position): a negative position or one beyond the
// count appends.
VmCommandResult SystemInsertItem(VmThread* L) {
  CheckArgCount(L, 2, 3);
  CheckTableArg(L, 1);
  int32_t position = GetOptionalIntArg(L, 3, -1);
  int32_t n = CountItems(L, 1);
  if (position < 0 || position > n) position = n;
  for (int32_t i = n; i > position; i--) CopyItem(L, 1, i - 1, 1, i);
  VmPushValue(L, 2);
  VmRawSetInt(L, 1, position);
  return 0;
}

// RemoveItem(t, position): the item at the position (the last one for a
// negative position or one beyond the last); no result for an empty list.
VmCommandResult SystemRemoveItem(VmThread* L) {
  CheckArgCount(L, 1, 2);
  CheckTableArg(L, 1);
  int32_t position = GetOptionalIntArg(L, 2, -1);
  int32_t n = CountItems(L, 1);
  if (n == 0) return 0;
  if (position < 0 || position >= n) position = n - 1;
  VmRawGetInt(L, 1, position);
  int result = VmGetTop(L);
  for (int32_t i = position; i < n - 1; i++) CopyItem(L, 1, i + 1, 1, i);
  VmPushNil(L);
  VmRawSetInt(L, 1, n - 1);
  VmSetTop(L, result);
  return 1;
}

VmCommandResult SystemListItems(VmThread* L) {
  CheckArgCount(L, 1, 1);
  CheckTableArg(L, 1);
  VmPushNumber(L, CountItems(L, 1));
  return 1;
}

// All items as results. A command gives at most 999 results (higher counts
// are error codes), and the stack must have room: else 1134.
VmCommandResult SystemUnpack(VmThread* L) {
  CheckArgCount(L, 1, 1);
  CheckTableArg(L, 1);
  int32_t n = CountItems(L, 1);
  if (n > ZV_MAX_RESULTS || !VmCheckStack(L, n)) return ZV_ERR_STACK_OVERFLOW;
  for (int32_t i = 0; i < n; i++) VmRawGetInt(L, 1, i);
  return VmCommandResult(n);
}
