// Timed input for tests and demonstrations (ZV_INPUT_SCRIPT=file): one event
// a line, at a time in milliseconds since the player started, on the
// player's clock (virtual or real). The events enter SDL's queue as if the
// user had made them, so they take the pump's own way.
#pragma once

#include <cstdint>
#include <string>

enum zvInputKind : int32_t {
  ZV_INPUT_KEY = 0,     // key NAME down|up
  ZV_INPUT_TEXT = 1,    // text CHARS
  ZV_INPUT_MOVE = 2,    // move X Y
  ZV_INPUT_BUTTON = 3,  // button left|right|middle down|up
  ZV_INPUT_WHEEL = 4,   // wheel N
  ZV_INPUT_CLOSE = 5    // close
};

struct zvInputEntry {
  int64_t timeMs;
  int32_t kind;
  int32_t a, b;      // key: id (character or 256..290), down; move: x, y; button: SDL button, down; wheel: n
  std::string text;  // text: Latin-1 characters
};

// Parses one line. Blank lines and lines starting with '#' give false with
// an empty error; a malformed line gives false and says why in error.
bool ParseInputLine(const std::string& line, zvInputEntry* entry, std::string* error);

// Loads the file named by ZV_INPUT_SCRIPT (nothing when unset); the times
// count from now. 0, or -1 after writing a message that names the file and
// the line to standard error.
int LoadInputScript();
void UnloadInputScript();
int InputScriptLoaded();
// Clock time of the next entry not yet given, or INT64_MAX.
int64_t NextInputDue();
// Pushes the entries that are due into SDL's queue; returns how many.
int InjectDueInput();
