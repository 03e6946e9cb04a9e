// Runtime services shared by the command libraries.
#include "player/runtime.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "base/error_codes.h"
#include "base/name_case.h"
#include "player/broker.h"
#include "player/event_queue.h"
#include "player/line_range.h"
#include "platform/files/replace_file.h"
#include "platform/system/signals.h"
#include "vm/call.h"
#include "vm/debug.h"
#include "vm/error.h"

// Libraries are kept in registration order; each node points at a command table it does not copy.
zvCommandLibrary* CommandRegistryHead = nullptr;

// A null text is written as empty. Longer text is cut to fit size and still ends in a terminator.
static void CopyText(char* out, size_t size, const char* text) {
  std::snprintf(out, size, "%s", text != nullptr ? text : "");
}

zvPlayerState* GetPlayerState(VmThread* L) {
  return static_cast<zvPlayerState*>(GetRegistryUserdata(L, "clargs"));
}

// Examples: min 0 and max 0 with one argument raises too many. Min 2 and max 0 with five arguments
// passes. Min 1 and max 3 with four arguments raises too many. L is returned so that calls can
// chain.
VmThread* CheckArgCount(VmThread* L, int min, int max) {
  int n = VmGetTop(L);
  if (min == 0 && max == 0 && n > 0) VmRaiseError(L, ZV_ERR_TOO_MANY_ARGUMENTS);
  if (n < min) VmRaiseError(L, ZV_ERR_NOT_ENOUGH_ARGUMENTS);
  if (max > 0 && n > max) VmRaiseError(L, ZV_ERR_TOO_MANY_ARGUMENTS);
  return L;
}

// "----" means no command is named yet; the locating walk goes on only while it is set.
static bool NoCommandNamed() { return std::strcmp(vmEngine.CurrentCommandName, "----") == 0; }

static void SetCommandName(const char* name) {
  CopyText(vmEngine.CurrentCommandName, ZV_COMMAND_NAME_SIZE, name);
}

// The command table's own spelling of a native command's name.
static const char* RegisteredSpelling(const char* name) {
  for (zvCommandLibrary* lib = CommandRegistryHead; lib != nullptr; lib = lib->next)
    for (const zvCommandEntry* e = lib->entries; e->name != nullptr; e++)
      if (strcasecmp(e->name, name) == 0) return e->name;
  return name;
}

// The innermost level that has a name names the command; the walk stops
// there (a name of a level further out costs a search of the globals).
void LocateCurrentCommand(VmThread* L) {
  VmDebugInfo ar;
  // -1 means no line is known yet; the line is then taken from stack level 1.
  if (vmEngine.CurrentLine == -1 && VmGetStack(L, 1, &ar) && VmGetInfo(L, "l", &ar))
    vmEngine.CurrentLine = ar.currentLine;
  // Walks outward from level 0 and stops at the first level that sets a name. A named frame sets
  // it, in the table's spelling when native. An unnamed script frame sets "<<unnamed>>", and other
  // unnamed frames are passed over.
  for (int level = 0; NoCommandNamed() && VmGetStack(L, level, &ar); level++) {
    VmGetInfo(L, "Sn", &ar);
    bool native = std::strcmp(ar.what, "C") == 0;
    bool script = std::strcmp(ar.what, "Zorvane") == 0;
    if (ar.name != nullptr && ar.nameKind[0] != '\0') SetCommandName(native ? RegisteredSpelling(ar.name) : ar.name);
    else if (script) SetCommandName("<<unnamed>>");
  }
}

void RaiseCommandError(VmThread* L, uint32_t code) {
  vmEngine.LastError = int32_t(code);
  // A command that a break cut short (an open or read that was blocked)
  // ends the script as the break does, with no report.
  if (TakeBreakSignal() != 0) return;
  // Inside a callback the error is thrown only when ExitOnError is set, and the quit flag is left
  // alone.
  if (zvBroker.CallbackDepth != 0) {
    if (!zvBroker.ExitOnError) return;
    LocateCurrentCommand(L);
    ThrowError(L, int32_t(code));
  }
  // Without ExitOnError the script goes on. The name and line are cleared so the next error is
  // located afresh.
  if (!zvBroker.ExitOnError) {
    SetCommandName("----");
    vmEngine.CurrentLine = -1;
    return;
  }
  // Otherwise the command is located, the quit flag is set and the error is thrown.
  LocateCurrentCommand(L);
  vmEngine.QuitFlag = 1;
  ThrowError(L, int32_t(code));
}

// The library is appended at the tail, so the dump lists libraries in registration order.
int RegisterCommandTable(const zvCommandEntry* entries, const char* libraryName) {
  zvCommandLibrary* lib = static_cast<zvCommandLibrary*>(std::calloc(1, sizeof *lib));
  if (lib == nullptr) return ZV_ERR_OUT_OF_MEMORY;
  lib->entries = entries;
  CopyText(lib->name, sizeof lib->name, libraryName);
  zvCommandLibrary** tail = &CommandRegistryHead;
  while (*tail != nullptr) tail = &(*tail)->next;
  *tail = lib;
  return 0;
}

// Only the nodes are freed; the command tables are not owned.
void FreeCommandRegistry() {
  while (CommandRegistryHead != nullptr) {
    zvCommandLibrary* next = CommandRegistryHead->next;
    std::free(CommandRegistryHead);
    CommandRegistryHead = next;
  }
}

int DumpCommandTables(const char* fileName) {
  SetErrorArgText(fileName);
  zvReplacement out;
  if (!CreateReplacementFile(fileName, &out)) return ZV_ERR_CANNOT_WRITE_FILE;
  bool ok = true;
  // Once a write fails, ok stays false and the short circuit skips every later write.
  auto put = [&](const char* text) {
    int32_t n = int32_t(std::strlen(text));
    ok = ok && WriteChunkFileBuffered(out.file, text, n) == n;
  };
  char line[96];
  for (zvCommandLibrary* lib = CommandRegistryHead; lib != nullptr; lib = lib->next) {
    // Entries are counted first because the count line comes before the names. Each library writes
    // "::name", its count, then one name per line; "::end" closes the file.
    long count = 0;
    for (const zvCommandEntry* e = lib->entries; e->name != nullptr; e++) count++;
    std::snprintf(line, sizeof line, "::%s\n%ld\n", lib->name, count);
    put(line);
    for (const zvCommandEntry* e = lib->entries; e->name != nullptr; e++) {
      put(e->name);
      put("\n");
    }
  }
  put("::end\n");
  // On any failed write the replacement is discarded, so no partial dump is committed.
  if (!ok) {
    DiscardReplacementFile(&out);
    return ZV_ERR_CANNOT_WRITE_FILE;
  }
  return CommitReplacementFile(&out) ? 0 : ZV_ERR_CANNOT_WRITE_FILE;
}

int32_t CallScriptCommand(VmThread* L, const char* name, std::initializer_list<zvScriptArg> args) {
  // With no thread, nothing is called and 0 is returned.
  if (L == nullptr) return 0;
  char lower[64];
  // The name is looked up in lower case through a 64-byte copy, so a longer name is cut.
  CopyText(lower, sizeof lower, name);
  LowerCaseInPlace(lower);
  VmPushString(L, lower);
  VmGetTable(L, VM_GLOBALSINDEX);
  for (const zvScriptArg& a : args) {
    switch (a.type) {
      case ZV_ARG_STRING: VmPushString(L, a.text); break;
      // The same bits push differently: ScriptUInt(0xFFFFFFFF) pushes 4294967295, while
      // ScriptInt(-1) pushes -1.
      case ZV_ARG_UINT: VmPushNumber(L, double(uint32_t(a.number))); break;
      default: VmPushNumber(L, double(int32_t(a.number))); break;
    }
  }
  return int32_t(VmCall(L, int(args.size()), 0));
}

char* LowerCaseInPlace(char* text) {
  // Each byte is passed to NameLowerCase as unsigned, so bytes above 127 do not arrive as negative
  // values.
  for (char* p = text; *p; p++) *p = static_cast<char>(NameLowerCase(static_cast<unsigned char>(*p)));
  return text;
}

static void PrintFormatted(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  std::vprintf(format, ap);
  va_end(ap);
}

// Wraps LowerCaseInPlace and drops its returned pointer.
static void LowerCaseHook(char* text) { LowerCaseInPlace(text); }

void InstallRuntimeHooks() {
  vmHostHooks.RaiseCommandError = RaiseCommandError;
  vmHostHooks.LocateCurrentCommand = LocateCurrentCommand;
  vmHostHooks.PrintFormatted = PrintFormatted;
  vmHostHooks.LowerCaseInPlace = LowerCaseHook;
}

void FreeRuntimeLists() {
  FreeAttributeHandlers();
  FreeCommandRegistry();
  FreeLineRangeList();
  FreeEventQueue();
}
