// The system library's queries: the script's catalog, date and time, free
// memory, the player's version, its command line and what it runs.
#include <cstring>

#include "base/error_codes.h"
#include "libs/system/date_numbers.h"
#include "libs/system/system_commands.h"
#include "libs/system/system_constants.h"
#include "platform/locale/catalogs.h"
#include "platform/locale/dates.h"
#include "platform/system/memory_info.h"
#include "player/runtime.h"
#include "zv_flavour.h"

#if defined(ZV_FLAVOUR_MORPHOS)
static const char* const kPlatformName = "MorphOS";
#else
static const char* const kPlatformName = "AmigaOS4";
#endif

VmCommandResult SystemOpenCatalog(VmThread* L) {
  CheckArgCount(L, 2, 2);
  const char* name = CheckStringArg(L, 1, nullptr);
  int32_t version = CheckIntArg(L, 2);
  OpenScriptCatalog(name, version);
  return 0;
}

VmCommandResult SystemCloseCatalog(VmThread* L) {
  CheckArgCount(L, 0, 0);
  CloseScriptCatalog();
  return 0;
}

// Text id of the script's catalog, or the default text with all its bytes.
VmCommandResult SystemGetCatalogString(VmThread* L) {
  CheckArgCount(L, 2, 2);
  int32_t id = CheckIntArg(L, 1);
  size_t length = 0;
  const char* defaultText = CheckStringArg(L, 2, &length);
  const char* text = GetScriptCatalogText(id, defaultText);
  if (text == defaultText) {
    VmPushValue(L, 2);
  } else {
    VmPushString(L, text);
  }
  return 1;
}

static VmCommandResult PushDateText(VmThread* L, int kind, size_t cut) {
  char text[ZV_DATE_TEXT_SIZE] = "";
  FormatCurrentDate(kind, text, nullptr);
  size_t length = std::strlen(text);
  VmPushStringLen(L, text, length > cut ? length - cut : 0);
  return 1;
}

// dd-mmm-yy
VmCommandResult SystemGetDate(VmThread* L) {
  CheckArgCount(L, 0, 0);
  return PushDateText(L, ZV_DATE_DOS, 0);
}

// hh:mm:ss with a non-zero argument, else hh:mm.
VmCommandResult SystemGetTime(VmThread* L) {
  CheckArgCount(L, 0, 1);
  int32_t withSeconds = GetOptionalIntArg(L, 1, 0);
  return PushDateText(L, ZV_DATE_TIME, withSeconds != 0 ? 0 : 3);
}

VmCommandResult SystemGetWeekday(VmThread* L) {
  CheckArgCount(L, 0, 0);
  return PushDateText(L, ZV_DATE_WEEKDAY, 0);
}

VmCommandResult SystemGetDateNum(VmThread* L) {
  CheckArgCount(L, 1, 1);
  int32_t which = CheckIntArg(L, 1);
  char date[ZV_DATE_TEXT_SIZE] = "", time[ZV_DATE_TEXT_SIZE] = "";
  FormatCurrentDate(ZV_DATE_USA_TIME, date, time);
  VmPushNumber(L, DateNumberFromTexts(which, date, time));
  return 1;
}

VmCommandResult SystemGetMemoryInfo(VmThread* L) {
  CheckArgCount(L, 1, 1);
  int32_t kind = CheckIntArg(L, 1);
  if (kind != ZV_CHIP_MEMORY && kind != ZV_FAST_MEMORY) return ZV_ERR_WRONG_USAGE;
  VmPushNumber(L, double(GetAvailableMemory(kind)));
  return 1;
}

// A path field of the state, which need not be terminated.
static void PushPath(VmThread* L, const char* path) { VmPushStringLen(L, path, strnlen(path, ZV_PATH_SIZE)); }

// t[key] = text for the table on top.
static void SetTextField(VmThread* L, const char* key, const char* text) {
  VmPushString(L, key);
  VmPushString(L, text);
  VmRawSet(L, -3);
}

VmCommandResult SystemGetVersion(VmThread* L) {
  CheckArgCount(L, 0, 0);
  VmNewTable(L);
  SetTextField(L, "application", "ZorvanePlayer");
  SetTextField(L, "version", "3.1");
  SetTextField(L, "version_date", "22.03.08");
  SetTextField(L, "kernel", "3.1");
  SetTextField(L, "kernel_date", "22.03.08");
  VmPushString(L, "beta");
  VmPushNumber(L, 1);
  VmRawSet(L, -3);
  SetTextField(L, "platform", kPlatformName);
  return 1;
}

// The options of the command line that are not the player's own: a table
// of {arg = name, param = value or ""} from 0, and their count.
VmCommandResult SystemGetCommandLine(VmThread* L) {
  CheckArgCount(L, 0, 0);
  zvPlayerState* state = GetPlayerState(L);
  VmNewTable(L);
  int32_t count = 0;
  for (zvCommandLineArg* a = state != nullptr ? state->commandLineArgs : nullptr; a != nullptr; a = a->next) {
    VmNewTable(L);
    SetTextField(L, "arg", a->name != nullptr ? a->name : "");
    SetTextField(L, "param", a->value != nullptr ? a->value : "");
    VmRawSetInt(L, -2, count);
    count++;
  }
  VmPushNumber(L, count);
  return 2;
}

// A program with an applet appended to it: #PRGTYPE_PROGRAM and its path;
// otherwise #PRGTYPE_APPLET or #PRGTYPE_SCRIPT, the applet's path and the
// program's.
VmCommandResult SystemGetProgramInfo(VmThread* L) {
  CheckArgCount(L, 0, 0);
  zvPlayerState* state = GetPlayerState(L);
  if (state != nullptr && state->linkedImageBase != 0) {
    VmPushNumber(L, ZV_PRGTYPE_PROGRAM);
    PushPath(L, state->programPath);
    return 2;
  }
  bool applet = state != nullptr && state->isApplet != 0;
  VmPushNumber(L, applet ? ZV_PRGTYPE_APPLET : ZV_PRGTYPE_SCRIPT);
  PushPath(L, state != nullptr ? state->scriptFile : "");
  PushPath(L, state != nullptr ? state->programPath : "");
  return 3;
}
