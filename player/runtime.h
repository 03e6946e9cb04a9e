// Services every command library shares: the argument-count check, the
// message arguments, the handling of a command's error code, the command
// registry with its dump, calling a script command by name.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "platform/system/error_args.h"
#include "player/player_state.h"
#include "vm/aux.h"

enum { ZV_COMMAND_NAME_SIZE = 128 };

// registry "clargs".
zvPlayerState* GetPlayerState(VmThread* L);

// Raises 1192 (too many) or 1014 (not enough); max 0 with min > 0: no upper bound.
VmThread* CheckArgCount(VmThread* L, int min, int max);


// Called by the engine for every command result from 1000 up.
void RaiseCommandError(VmThread* L, uint32_t code);
// Names the failing command in CurrentCommandName and fills CurrentLine.
void LocateCurrentCommand(VmThread* L);

struct zvCommandLibrary {
  zvCommandLibrary* next;
  const zvCommandEntry* entries;  // not owned
  char name[64];
};
extern zvCommandLibrary* CommandRegistryHead;

int RegisterCommandTable(const zvCommandEntry* entries, const char* libraryName);
void FreeCommandRegistry();
// Writes the command-table dump, replacing the file whole. 0, or 1052
// (ErrorArgText the name) when it cannot be written.
int DumpCommandTables(const char* fileName);

enum zvScriptArgType { ZV_ARG_INT = 0, ZV_ARG_STRING = 1, ZV_ARG_UINT = 2 };
struct zvScriptArg {
  int type;
  int64_t number;    // ZV_ARG_INT (signed 32-bit) or ZV_ARG_UINT (unsigned 32-bit)
  const char* text;  // ZV_ARG_STRING
};
inline zvScriptArg ScriptInt(int32_t v) { return {ZV_ARG_INT, v, nullptr}; }
inline zvScriptArg ScriptUInt(uint32_t v) { return {ZV_ARG_UINT, v, nullptr}; }
inline zvScriptArg ScriptString(const char* s) { return {ZV_ARG_STRING, 0, s}; }
// Calls the global script function of the lower-cased name with no results;
// returns 0 or the error code the command returned.
int32_t CallScriptCommand(VmThread* L, const char* name, std::initializer_list<zvScriptArg> args);

// Latin-1 lower case, in place.
char* LowerCaseInPlace(char* text);

// Installs the services above into the engine's host hooks.
void InstallRuntimeHooks();
// Frees the handler chains, the registry, the line ranges and the event queue.
void FreeRuntimeLists();
