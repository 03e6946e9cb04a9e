// zvc, the test compiler: compiles the test dialect to a bytecode chunk that
// the player's loader verifies and runs. Never part of the player.
//
// The dialect is Lua 5.0's syntax with this system's semantics:
// - names and keywords without regard to case (every name is lower-cased, as
//   the commands are registered); true and false are the numbers 1 and 0;
// - table constructors store their list items from index 0; a function
//   declared with ... receives its extra arguments in the local table `arg`,
//   numbered from 0 with the count in arg.n (... is no expression);
// - operators, from the loosest: or; and; < > <= >= ~= ==; |; ~ (xor); &;
//   << >>; .. (right); + -; * / // %; unary not - ~; ^ (right);
// - #NAME is a script constant, replaced by its value at compile time;
// - labels `::name::` at the top level of the main chunk, `gosub name`
//   anywhere in the main chunk, and `return gosub` to return from a gosub
//   (unlike a plain return, statements may follow it). A plain return at
//   the top level of the main chunk may also be followed by a label.
//
// Subroutines share the main chunk's registers with the code that jumps to
// them. The compiler therefore places the temporaries of the code after each
// label above every register in use where a gosub (or a call of WaitEvent
// or WhileMouseOn, which may jump to any label) jumps to it, and refuses a
// gosub where the subroutine would see other variables in the registers it
// reads and writes. A label's code runs to the next label or top-level return.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tools/chunk_builder.h"

struct zvConstantEntry;

// A script constant (#NAME): a number or a string.
struct ZvcConstant {
  bool isString = false;
  double number = 0;
  std::string text;
};

// Lower-case name (without #) -> value.
using ZvcConstantTable = std::map<std::string, ZvcConstant>;

struct ZvcOptions {
  ZvcConstantTable constants;
  ChunkByteOrder byteOrder = ChunkByteOrder::Big;
};

// One entry of the label table: lower-case name and instruction index in the main function.
struct ZvcLabel {
  std::string name;
  int32_t index = 0;
};

struct ZvcOutput {
  std::vector<uint8_t> chunk;           // the bytecode chunk
  std::vector<ZvcLabel> labels;         // in the order of the source
  std::unique_ptr<ChunkBuilder> code;   // the compiled functions, for inspection
};

// Compiles source; name is the chunk's source name (a leading '@' or '=' is
// left out of messages). Returns 0, or 1 with error set to "name:line: message".
int CompileScript(const std::string& source, const std::string& name, const ZvcOptions& options,
                  ZvcOutput* out, std::string* error);

// The label table as text: one line "name index" per label.
std::string FormatLabelTable(const std::vector<ZvcLabel>& labels);

// ---- Script constants ----

// Adds the constants of the command libraries that are linked into the tools.
void AddLibraryConstants(ZvcConstantTable* table);
// Adds a library's constant table (ended by an entry whose name is null), as
// RegisterConstants would register it.
void AddConstantEntries(ZvcConstantTable* table, const zvConstantEntry* entries);
// Adds one constant under its lower-cased name (a later one replaces an earlier one).
void AddNumberConstant(ZvcConstantTable* table, const std::string& name, double value);
void AddStringConstant(ZvcConstantTable* table, const std::string& name, const std::string& text);
// Reads a constants file: one "NAME = value" per line, value a number (decimal,
// 0x or $ hexadecimal, optionally negative) or a "quoted string"; blank lines
// and lines starting with ';' are skipped. Returns 0, or 1 with error set to
// "file:line: message".
int ParseConstantsText(const std::string& text, const std::string& fileName, ZvcConstantTable* table,
                       std::string* error);
