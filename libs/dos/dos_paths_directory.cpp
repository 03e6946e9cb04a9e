// ReadDirectory: the names of a directory's files and subdirectories, each
// list in the name order of the list commands.
#include <cstdlib>
#include <cstring>

#include "base/error_codes.h"
#include "libs/dos/dos_commands.h"
#include "libs/dos/dos_paths.h"
#include "libs/shared/bubble_sort.h"
#include "platform/files/directory_scan.h"
#include "platform/files/locks.h"
#include "player/runtime.h"

// A growing list of copied names.
struct zvNameList {
  zvSortName* items;
  size_t count, capacity;
};

static bool AddName(zvNameList* list, const char* name) {
  if (list->count == list->capacity) {
    size_t capacity = list->capacity == 0 ? 64 : list->capacity * 2;
    void* items = std::realloc(list->items, capacity * sizeof(zvSortName));
    if (items == nullptr) return false;
    list->items = static_cast<zvSortName*>(items);
    list->capacity = capacity;
  }
  size_t length = std::strlen(name);
  char* text = static_cast<char*>(std::malloc(length + 1));
  if (text == nullptr) return false;
  std::memcpy(text, name, length + 1);
  list->items[list->count] = {text, length, int32_t(list->count)};
  list->count++;
  return true;
}

static void FreeNames(zvNameList* list) {
  for (size_t i = 0; i < list->count; i++) std::free(const_cast<char*>(list->items[i].text));
  std::free(list->items);
  *list = {};
}

// The scan's names, files and directories apart, in scan order.
static int32_t ScanNames(const zvLock* lock, zvNameList* files, zvNameList* directories) {
  zvDirScan* scan;
  int32_t code = BeginDirScan(lock, &scan);
  if (code != 0) return code;
  const char* name;
  int32_t isDirectory;
  while (code == 0 && NextDirEntry(lock, scan, &name, &isDirectory, nullptr))
    if (!AddName(isDirectory ? directories : files, name)) code = ZV_ERR_OUT_OF_MEMORY;
  EndDirScan(scan);
  return code;
}

// The names at indices 0, 1, ... of the table at index, sorted, and the
// empty string after the last as the end marker; nothing else changes.
static void StoreNames(VmThread* L, int table, zvNameList* list) {
  BubbleSortNames(list->items, list->count);
  for (size_t i = 0; i < list->count; i++) {
    VmPushStringLen(L, list->items[i].text, list->items[i].length);
    VmRawSetInt(L, table, int(i));
  }
  VmPushStringLen(L, "", 0);
  VmRawSetInt(L, table, int(list->count));
}

VmCommandResult DosReadDirectory(VmThread* L) {
  CheckArgCount(L, 3, 3);
  const char* path = CheckPathArg(L, 1);
  CheckTableArg(L, 2);
  CheckTableArg(L, 3);
  if (path == nullptr) return ZV_ERR_WRONG_USAGE;
  SetErrorArgText(path);
  zvLock* lock = LockPath(path, 0);
  if (lock == nullptr) return ZV_ERR_CANNOT_LOCK;
  zvNameList files = {}, directories = {};
  int32_t code = ScanNames(lock, &files, &directories);
  UnlockPath(lock);
  if (code == 0) {
    StoreNames(L, 2, &files);
    StoreNames(L, 3, &directories);
    VmPushNumber(L, double(files.count));
    VmPushNumber(L, double(directories.count));
  }
  FreeNames(&files);
  FreeNames(&directories);
  return code != 0 ? code : 2;
}
