// A machine for running hand-built chunks: load a ChunkBuilder's chunk, run
// it under a protected call, read back its results and globals, and register
// native test commands. Every run also checks that the machine is back at its
// base frame afterwards, whatever happened inside.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "tests/tools/support/zvc_machine.h"
#include "tools/chunk_builder.h"
#include "vm/state.h"

// A script value as the tests compare it (shared with the zvc tests).
using Val = ZvcVal;
inline Val VNil() { return ZNil(); }
inline Val VNum(double n) { return ZNum(n); }
inline Val VStr(std::string s) { return ZStr(std::move(s)); }
inline Val VBool(bool b) { return Val{VM_TBOOLEAN, b ? 1.0 : 0.0, {}}; }
// A new empty table (MakeValue creates it; results show only its type).
inline Val VTable() { return Val{VM_TTABLE, 0, {}}; }

Val ToVal(const VmValue* v);

// ---- For native test commands ---------------------------------------------------

// Number of arguments the running native function got.
int NativeArgCount(VmThread* L);
// Argument i (1-based); the shared nil constant when absent.
const VmValue* NativeArg(VmThread* L, int i);
void NativePush(VmThread* L, const VmValue& v);
void NativePushNumber(VmThread* L, double n);
void NativePushString(VmThread* L, const char* s);
// Pushes the global of that name (nil when absent).
void NativePushGlobal(VmThread* L, const char* name);
// A command setmetatable(t, mt): sets the table's metatable, no results.
VmCommandResult NativeSetMetatable(VmThread* L);

// How the fake player treats a command's error code.
enum class CommandErrors {
  kEngineDefault,  // no RaiseCommandError hook: the engine raises it itself
  kRaise,          // the player's rule with script errors on: locate, QuitFlag, unwind
  kIgnore          // script errors switched off: the call gives no results
};

class ScriptMachine : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Loads the chunk; on success its main function is pushed.
  int32_t Load(const ChunkBuilder& b, ChunkByteOrder order = ChunkByteOrder::Big);
  // Loads the chunk (which must load) and calls its main function with the
  // arguments under VmProtectedCall. Returns the status; on success the
  // results are in `results`. The stack is reset to where it was before.
  int32_t Run(const ChunkBuilder& b, const std::vector<Val>& args = {}, int nresults = -1);
  // Calls the global function of that name the same way.
  int32_t CallGlobal(const char* name, const std::vector<Val>& args = {}, int nresults = -1);

  void Register(const char* name, VmNativeFunction f);
  void SetGlobal(const char* name, const Val& v);
  void SetGlobalValue(const char* name, const VmValue& v);
  Val Global(const char* name);
  // Raw read of global[key] where the global is a table (nil otherwise).
  Val Field(const char* global, const Val& key);
  VmValue MakeValue(const Val& v);

  void UseCommandErrors(CommandErrors mode);

  VmThread* L = nullptr;
  std::vector<Val> results;

 public:
  // Everything the engine printed through PrintFormatted.
  static std::string printed;

 private:
  int32_t CallFunctionOnTop(size_t funcOffset, const std::vector<Val>& args, int nresults);
};

// A main function with n registers whose instructions record this line.
ChunkFunction& MainFunction(ChunkBuilder& b, int registers, int line = 1);
// A nested function of f defined on that line, whose instructions record the
// line after it.
ChunkFunction& NestedFunction(ChunkFunction& f, int registers, int lineDefined = 30);
// In g (at least 2 registers): local x = 5; getter = function() return x end,
// leaving x an open upvalue in R0.
void EmitGetterOfFive(ChunkFunction& g);
