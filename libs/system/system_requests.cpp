// The system library's requesters: buttons, text and number input, files
// and drawers. Each marks a requester open for its duration, so that the
// event pump leaves the hide and display-mode keys alone meanwhile.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/error_codes.h"
#include "libs/system/system_commands.h"
#include "platform/files/path_text.h"
#include "platform/requesters/requester_task.h"
#include "platform/requesters/requesters.h"
#include "player/runtime.h"
#include "vm/api.h"

// Same values as the script constants #REQ_NORMAL, #REQ_MULTISELECT and #REQ_SAVEMODE, which the
// mode arguments are compared with.
enum { REQ_NORMAL = 0, REQ_MULTISELECT = 1, REQ_SAVEMODE = 2 };
// The text library's input types.
enum { INPUT_ALL = 0, INPUT_NUMERICAL = 3 };
// Where a chosen drawer and name are joined.
enum { ZV_ADDPART_SIZE = 1024 };

VmCommandResult SystemSystemRequest(VmThread* L) {
  CheckArgCount(L, 3, 3);
  const char* title = CheckStringArg(L, 1, nullptr);
  const char* text = CheckStringArg(L, 2, nullptr);
  const char* buttons = CheckStringArg(L, 3, nullptr);
  // RequesterOpen is cleared right after the call and before any return, so a failed requester
  // does not leave the flag set.
  RequesterOpen = 1;
  int chosen = RunSystemRequester(L, title, text, buttons);
  RequesterOpen = 0;
  // A negative choice from the requester is reported as out of memory; otherwise the chosen number
  // is the result.
  if (chosen < 0) return ZV_ERR_OUT_OF_MEMORY;
  VmPushNumber(L, chosen);
  return 1;
}

VmCommandResult SystemStringRequest(VmThread* L) {
  CheckArgCount(L, 2, 6);
  const char* title = CheckStringArg(L, 1, nullptr);
  const char* text = CheckStringArg(L, 2, nullptr);
  const char* initial = GetOptionalStringArg(L, 3, nullptr, nullptr);
  int32_t type = GetOptionalIntArg(L, 4, INPUT_ALL);
  int32_t maxLength = GetOptionalIntArg(L, 5, 0);
  int32_t hidden = GetOptionalIntArg(L, 6, 0);
  // Only #INPUT_ALL (0) and #INPUT_NUMERICAL (3) pass, and they are checked before any requester
  // opens. A maximum length of 0 is the default.
  if (type != INPUT_ALL && type != INPUT_NUMERICAL) return ZV_ERR_WRONG_USAGE;
  char out[ZV_REQUEST_TEXT_SIZE];
  RequesterOpen = 1;
  int code = RequestTextInput(L, title, text, initial, type == INPUT_NUMERICAL, maxLength, hidden != 0, out);
  RequesterOpen = 0;
  if (code != 0) return VmCommandResult(code);
  VmPushString(L, out);
  return 1;
}

// The full paths of a selection: the drawer joined with each name. False
// when one does not fit: the drawer alone is never a file's path.
static bool SelectionPaths(const zvFileSelection* selection, std::vector<std::string>* paths) {
  // The names are packed one after another, each ending in a zero byte, count of them. For
  // example, "a\0b\0" with count 2 gives drawer/a and drawer/b.
  const char* name = selection->names;
  for (int32_t i = 0; i < selection->count; i++) {
    char path[ZV_ADDPART_SIZE];
    // The drawer is copied again for each name because AppendPathPart extends path in place. A
    // drawer of 1024 bytes or more does not fit.
    size_t length = std::strlen(selection->drawer);
    if (length >= sizeof path) return false;
    std::memcpy(path, selection->drawer, length + 1);
    if (!AppendPathPart(path, name, sizeof path)) return false;
    paths->push_back(path);
    name += std::strlen(name) + 1;
  }
  return true;
}

VmCommandResult SystemFileRequest(VmThread* L) {
  CheckArgCount(L, 2, 5);
  const char* title = CheckStringArg(L, 1, nullptr);
  const char* extensions = CheckStringArg(L, 2, nullptr);
  int32_t mode = GetOptionalIntArg(L, 3, REQ_NORMAL);
  const char* drawer = GetOptionalStringArg(L, 4, nullptr, nullptr);
  const char* file = GetOptionalStringArg(L, 5, nullptr, nullptr);
  if (mode < REQ_NORMAL || mode > REQ_SAVEMODE) return ZV_ERR_WRONG_USAGE;
  zvFileSelection selection;
  RequesterOpen = 1;
  int code = RequestFile(L, title, extensions, mode, drawer, file, &selection);
  RequesterOpen = 0;
  std::vector<std::string> paths;
  // With ok at 0 no paths are built, and the selection is freed on every outcome before the result
  // code is checked.
  bool fits = selection.ok == 0 || SelectionPaths(&selection, &paths);
  FreeFileSelection(&selection);
  if (code != 0) return VmCommandResult(code);
  if (!fits) return ZV_ERR_OUT_OF_MEMORY;
  // Without multiselect the result is the first path, or "" when nothing was chosen.
  if (mode != REQ_MULTISELECT) {
    VmPushString(L, paths.empty() ? "" : paths[0].c_str());
    return 1;
  }
  // The multiselect table runs from index 0 and ends with an empty string. For example, two files
  // give t[0], t[1] and t[2] = "".
  VmNewTable(L);
  int index = 0;
  for (const std::string& path : paths) {
    VmPushString(L, path.c_str());
    VmRawSetInt(L, -2, index++);
  }
  VmPushString(L, "");
  VmRawSetInt(L, -2, index);
  return 1;
}

VmCommandResult SystemPathRequest(VmThread* L) {
  CheckArgCount(L, 1, 3);
  const char* title = CheckStringArg(L, 1, nullptr);
  int32_t mode = GetOptionalIntArg(L, 2, REQ_NORMAL);
  const char* drawer = GetOptionalStringArg(L, 3, nullptr, nullptr);
  // A drawer requester takes only normal or save mode; multiselect is refused.
  if (mode != REQ_NORMAL && mode != REQ_SAVEMODE) return ZV_ERR_WRONG_USAGE;
  char* path = nullptr;
  RequesterOpen = 1;
  int code = RequestPath(L, title, mode, drawer, &path);
  RequesterOpen = 0;
  if (code != 0) return VmCommandResult(code);
  // The path is copied before it is freed, and a null path becomes "".
  std::string chosen = path != nullptr ? path : "";
  std::free(path);
  VmPushString(L, chosen.c_str());
  return 1;
}
