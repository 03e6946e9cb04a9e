// The string and math libraries as the player's library table opens them:
// their command tables in the registry, spelled and ordered as the command
// names are documented, and every command a global function.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "player/runtime.h"
#include "tests/libs/support/library_machine.h"

namespace {

const std::vector<std::string> kStringCommands = {
    "LowerStr", "UpperStr", "Val",     "StrStr",     "UnrightStr", "UnleftStr", "Chr",        "MidStr",
    "RightStr", "LeftStr",  "FindStr", "AddStr",     "HexStr",     "Asc",       "StrLen",     "ReplaceStr",
    "BinStr",   "SplitStr", "PadNum",  "StrToArray", "TrimStr",    "ToString",  "ToNumber"};

const std::vector<std::string> kMathCommands = {
    "Abs",    "Sin",    "Cos",      "Tan",      "ASin",    "ACos",   "ATan",          "ATan2", "Ceil",  "Floor",
    "Mod",    "FrExp",  "LdExp",    "Sqrt",     "Min",     "Max",    "Log",           "Ld",    "Ln",    "Exp",
    "Deg",    "Pow",    "Rad",      "Rnd",      "RndF",    "Add",    "Sub",           "Mul",   "Div",   "Round",
    "Int",    "Frac",   "Shr",      "Shl",      "Rt",      "Wrap",   "Limit",         "BitSet", "BitClear",
    "BitTest", "BitXor", "BitComplement", "Sgn", "Sar",    "Ror",    "Rol",           "Cast"};

class LibraryTables : public LibraryMachine {};

// For example, Dump("math", {"Abs"}) gives "::math\n1\nAbs\n"; the whole expected file is the
// string block, then the math block, then "::end".
std::string Dump(const char* library, const std::vector<std::string>& names) {
  std::string text = std::string("::") + library + "\n" + std::to_string(names.size()) + "\n";
  for (const std::string& n : names) text += n + "\n";
  return text;
}

// Each Dump block holds a "::" header with the library name, then the command count, then one name
// per line. The order in kStringCommands and kMathCommands is the order DumpCommandTables must
// write, so reordering or renaming a registry entry fails this test.
TEST_F(LibraryTables, TheDumpListsBothTablesInOrder) {
  OpenLibrary("string");
  OpenLibrary("math");
  char path[] = "/tmp/zv-strmath-dump-XXXXXX";
  // mkstemp fills in the XXXXXX in place and creates the file. The descriptor is closed at once
  // because DumpCommandTables takes only the path.
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  EXPECT_EQ(DumpCommandTables(path), 0);
  std::ifstream f(path);
  std::stringstream text;
  text << f.rdbuf();
  // The file is removed before the comparison, so a failed expectation still leaves no temporary
  // file behind.
  std::remove(path);
  EXPECT_EQ(text.str(), Dump("string", kStringCommands) + Dump("math", kMathCommands) + "::end\n");
}

TEST_F(LibraryTables, EveryCommandIsAGlobalFunctionUnderItsLowerCaseName) {
  OpenLibrary("string");
  OpenLibrary("math");
  for (const std::vector<std::string>* names : {&kStringCommands, &kMathCommands}) {
    for (std::string name : *names) {
      // Globals are checked under lower-case names, so "ATan2" is looked up as "atan2". The cast
      // to unsigned char keeps tolower defined for any byte.
      for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
      EXPECT_EQ(Global(name.c_str()).tag, VM_TFUNCTION) << name;
    }
  }
}

}  // namespace
