// Script constants for #NAME: the command libraries' tables and constants files.
#include <cstdlib>

#include "libs/brush/brush_constants.h"
#include "libs/dos/dos_constants.h"
#include "libs/draw/draw_constants.h"
#include "libs/event/event_constants.h"
#include "libs/graphics/graphics_constants.h"
#include "libs/math/math_constants.h"
#include "libs/moveobject/moveobject_constants.h"
#include "libs/system/system_constants.h"
#include "libs/text/text_constants.h"
#include "sound/sound_constants.h"
#include "tools/zvc/zvc.h"
#include "transitions/transition_constants.h"
#include "vm/aux.h"

namespace {

// Only ASCII letters are lowered, which makes names case-insensitive keys.
std::string Lower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  }
  return s;
}

std::string Trim(const std::string& s) {
  // Trims spaces, tabs and carriage returns; a line containing only those becomes empty.
  size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

bool IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// A number in the forms the lexer reads, with an optional minus sign.
bool ParseNumber(const std::string& text, double* value) {
  std::string s = text;
  bool negative = false;
  if (!s.empty() && s[0] == '-') {
    negative = true;
    s.erase(0, 1);
  }
  if (s.empty()) return false;
  double v = 0;
  size_t digitsAt = 0;
  // A '$' or 0x prefix introduces hex digits, so "-$1F" gives -31, and a prefix with no digits
  // fails.
  if (s[0] == '$') digitsAt = 1;
  // "0x" alone is only two characters, so it is not taken as a prefix; strtod then stops at the x
  // and the parse fails.
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) digitsAt = 2;
  if (digitsAt > 0) {
    if (digitsAt == s.size()) return false;
    for (size_t i = digitsAt; i < s.size(); i++) {
      char c = s[i];
      int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
      if (d < 0) return false;
      v = v * 16 + d;
    }
  } else {
    char* end = nullptr;
    v = std::strtod(s.c_str(), &end);
    // The whole text must be consumed, so "12abc" is rejected.
    if (end == s.c_str() || *end != '\0') return false;
  }
  *value = negative ? -v : v;
  return true;
}

}  // namespace

// Names are stored lowercased, and a repeated name replaces the earlier value.
void AddNumberConstant(ZvcConstantTable* table, const std::string& name, double value) {
  ZvcConstant c;
  c.number = value;
  (*table)[Lower(name)] = c;
}

void AddStringConstant(ZvcConstantTable* table, const std::string& name, const std::string& text) {
  ZvcConstant c;
  c.isString = true;
  c.text = text;
  (*table)[Lower(name)] = c;
}

void AddConstantEntries(ZvcConstantTable* table, const zvConstantEntry* entries) {
  // The list ends at an entry with a null name, and a null list adds nothing. An entry with text
  // becomes a string; otherwise its number is used.
  for (const zvConstantEntry* e = entries; e != nullptr && e->name != nullptr; e++) {
    if (e->text != nullptr) {
      AddStringConstant(table, e->name, e->text);
    } else {
      AddNumberConstant(table, e->name, e->number);
    }
  }
}

namespace {

// The constant tables the command libraries pass to RegisterConstants, in
// the order the player opens the libraries (a later one overrides an earlier
// one's name, as in the registry). Add each library's table here as it
// lands; the tables are headers, so zv_tools links no library for them.
const zvConstantEntry* const kLibraryConstantTables[] = {
    MathConstants,
    GraphicsConstants,
    DrawConstants,
    MoveObjectConstants,
    DosConstants,
    EventConstants,
    SystemConstants,
    TextConstants,
    SoundConstants,
    BrushConstants,
    TransitionFxConstants,
};

}  // namespace

// Each table goes through AddConstantEntries, so every name lands lowercased in the one shared
// table.
void AddLibraryConstants(ZvcConstantTable* table) {
  for (const zvConstantEntry* entries : kLibraryConstantTables) AddConstantEntries(table, entries);
}

int ParseConstantsText(const std::string& text, const std::string& fileName, ZvcConstantTable* table,
                       std::string* error) {
  size_t pos = 0;
  int line = 0;
  // Lines are split at '\n', and the last one may lack it. Line numbers count from 1 and include
  // blank and ';' comment lines.
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string raw = text.substr(pos, end - pos);
    pos = end + 1;
    line++;
    std::string s = Trim(raw);
    if (s.empty() || s[0] == ';') continue;
    auto fail = [&](const std::string& message) {
      *error = fileName + ":" + std::to_string(line) + ": " + message;
      return 1;
    };
    // Splits at the first '=', so a string value may itself contain '='.
    size_t eq = s.find('=');
    if (eq == std::string::npos) return fail("'=' expected");
    std::string name = Trim(s.substr(0, eq));
    std::string value = Trim(s.substr(eq + 1));
    // The leading '#' of the #NAME form is optional here.
    if (!name.empty() && name[0] == '#') name.erase(0, 1);
    if (name.empty()) return fail("constant name expected");
    for (char c : name) {
      if (!IsNameChar(c)) return fail("invalid constant name '" + name + "'");
    }
    // Only a value with quotes at both ends becomes a string, and the text between them is taken
    // as is, with no escapes.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
      AddStringConstant(table, name, value.substr(1, value.size() - 2));
      continue;
    }
    double number = 0;
    // The first error stops reading, and any constants already added stay in the table.
    if (!ParseNumber(value, &number)) return fail("number or \"string\" expected for '" + name + "'");
    AddNumberConstant(table, name, number);
  }
  return 0;
}
