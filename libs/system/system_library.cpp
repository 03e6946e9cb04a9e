// The system library: waiting and stopwatch timers, date and time, the
// script's catalog, list handling, debug output, types, metatables and raw
// access, the collector, iteration, errors, and what the player knows about
// itself. The commands live in the files beside this one by concern; this
// file holds the command table, the error and state commands, and the
// library's opening and closing.
#include "base/error_codes.h"
#include "libs/libraries.h"
#include "libs/system/system_commands.h"
#include "libs/system/system_constants.h"
#include "player/broker.h"
#include "platform/locale/catalogs.h"
#include "platform/locale/messages.h"
#include "player/runtime.h"
#include "vm/state.h"

// Sets QuitFlag: the script ends before its next instruction.
static VmCommandResult End(VmThread* L) {
  CheckArgCount(L, 0, 0);
  vmEngine.QuitFlag = 1;
  return 0;
}

// The message of an error code, as the error report would show it now.
static VmCommandResult GetErrorName(VmThread* L) {
  CheckArgCount(L, 1, 1);
  int32_t code = CheckIntArg(L, 1);
  char text[ZV_ERROR_MESSAGE_SIZE];
  FormatErrorText(code, text, sizeof text);
  VmPushString(L, text);
  return 1;
}

// 0 lets failing commands return without results and the script go on.
static VmCommandResult ExitOnError(VmThread* L) {
  CheckArgCount(L, 1, 1);
  SetAttribute(L, ZVA_EXIT_ON_ERROR, CheckIntArg(L, 1));
  return 0;
}

// The engine leaves LastError alone for this one command (see the open function).
static VmCommandResult GetLastError(VmThread* L) {
  CheckArgCount(L, 0, 0);
  VmPushNumber(L, vmEngine.LastError);
  return 1;
}

// Fails with the text itself as the message: the text is never a format.
static VmCommandResult Error(VmThread* L) {
  CheckArgCount(L, 1, 1);
  SetErrorArgText(CheckStringArg(L, 1, nullptr));
  return ZV_ERR_USER_TEXT;
}

// In the order of the library's table.
static const zvCommandEntry SystemCommands[] = {
    {"Wait", SystemWait},
    {"OpenCatalog", SystemOpenCatalog},
    {"CloseCatalog", SystemCloseCatalog},
    {"GetCatalogString", SystemGetCatalogString},
    {"GetDate", SystemGetDate},
    {"GetTime", SystemGetTime},
    {"GetWeekday", SystemGetWeekday},
    {"GetDateNum", SystemGetDateNum},
    {"GetTimer", SystemGetTimer},
    {"PauseTimer", SystemPauseTimer},
    {"ResumeTimer", SystemResumeTimer},
    {"StartTimer", SystemStartTimer},
    {"StopTimer", SystemStopTimer},
    {"SystemRequest", SystemSystemRequest},
    {"GetMemoryInfo", SystemGetMemoryInfo},
    {"End", End},
    {"GetErrorName", GetErrorName},
    {"Sort", SystemSort},
    {"DebugStr", SystemDebugPrint},
    {"DebugVal", SystemDebugPrint},
    {"DebugPrint", SystemDebugPrint},
    {"ExitOnError", ExitOnError},
    {"GetLastError", GetLastError},
    {"DebugOutput", SystemDebugOutput},
    {"GetType", SystemGetType},
    {"IIf", SystemIIf},
    {"InsertItem", SystemInsertItem},
    {"RemoveItem", SystemRemoveItem},
    {"ListItems", SystemListItems},
    {"StringRequest", SystemStringRequest},
    {"Unpack", SystemUnpack},
    {"SetMetaTable", SystemSetMetaTable},
    {"GetMetaTable", SystemGetMetaTable},
    {"RawEqual", SystemRawEqual},
    {"RawGet", SystemRawGet},
    {"RawSet", SystemRawSet},
    {"GCInfo", SystemGCInfo},
    {"CollectGarbage", SystemCollectGarbage},
    {"Error", Error},
    {"WaitTimer", SystemWaitTimer},
    {"FileRequest", SystemFileRequest},
    {"PathRequest", SystemPathRequest},
    {"IPairs", SystemIPairs},
    {"Pairs", SystemPairs},
    {"NextItem", SystemNextItem},
    {"GetVersion", SystemGetVersion},
    {"GetCommandLine", SystemGetCommandLine},
    {"GetProgramInfo", SystemGetProgramInfo},
    {nullptr, nullptr},
};

int OpenSystemLibrary(VmThread* L) {
  RegisterLibrary(L, nullptr, SystemCommands, 0);
  RegisterCommandTable(SystemCommands, "system");
  RegisterConstants(L, SystemConstants);
  return StartSystemLibrary(L);
}

int StartSystemLibrary(VmThread*) {
  vmHostHooks.GetLastErrorCommand = GetLastError;
  return 0;
}

void CloseSystemLibrary(VmThread* L) {
  (void)L;
  FreeSystemTimers();
  CloseScriptCatalog();
}
