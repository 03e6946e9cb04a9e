// The input script: parsing and injection.
#include "platform/input/input_script.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

#include "platform/display/display_host.h"
#include "platform/files/setting_file.h"
#include "platform/input/host_keys.h"
#include "platform/system/clock.h"
#include "platform/system/setting_files.h"

// The largest input script read: a million lines of events, and more.
enum : size_t { ZV_INPUT_SCRIPT_LIMIT = 64u << 20 };

// Entries are kept sorted by timeMs once loaded. NextEntry indexes the first entry not yet
// injected, and StartUs is the clock time in microseconds that every entry's offset counts from.
static std::vector<zvInputEntry> Entries;
static size_t NextEntry = 0;
static int64_t StartUs = 0;
static int Loaded = 0;
// The last scripted pointer place in display coordinates. Button entries carry no place, so they
// use this one. InjectButtons is the SDL button mask that motion events carry.
static int32_t InjectX = 0, InjectY = 0;
static uint32_t InjectButtons = 0;

// UTF-8 whose code points all lie in Latin-1 is decoded; any other bytes
// are taken as Latin-1 already.
static std::string ToLatin1(const std::string& s) {
  // Only lead bytes 0xC2 and 0xC3 are decoded, because together they cover U+0080 to U+00FF.
  // Example: C3 A9 gives (3 << 6) | 0x29 = 0xE9. Any other high byte returns the whole input
  // unchanged.
  std::string out;
  for (size_t i = 0; i < s.size(); i++) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      out += char(c);
    } else if ((c == 0xC2 || c == 0xC3) && i + 1 < s.size() && (static_cast<unsigned char>(s[i + 1]) & 0xC0) == 0x80) {
      out += char(((c & 0x03) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3F));
      i++;
    } else {
      return s;
    }
  }
  return out;
}

// The 12-character cap keeps v far below int64 overflow. A lone "-" or a leading "+" is rejected,
// and both bounds are inclusive.
static bool ParseInt(const std::string& word, int64_t low, int64_t high, int64_t* out) {
  if (word.empty() || word.size() > 12) return false;
  size_t i = word[0] == '-' ? 1 : 0;
  if (i == word.size()) return false;
  int64_t v = 0;
  for (; i < word.size(); i++) {
    if (word[i] < '0' || word[i] > '9') return false;
    v = v * 10 + (word[i] - '0');
  }
  if (word[0] == '-') v = -v;
  if (v < low || v > high) return false;
  *out = v;
  return true;
}

static bool UpOrDown(const std::string& word, int32_t* down) {
  if (word == "down") *down = 1;
  else if (word == "up") *down = 0;
  else return false;
  return true;
}

// Returns false with an empty error for blank lines and lines starting with "#", and false with a
// message for malformed lines. LoadInputScript tells the two apart by the error text.
bool ParseInputLine(const std::string& raw, zvInputEntry* e, std::string* error) {
  error->clear();
  std::string line = raw;
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
  size_t first = line.find_first_not_of(" \t");
  if (first == std::string::npos || line[first] == '#') return false;
  std::istringstream in(line);
  std::string time, kind;
  in >> time >> kind;
  int64_t t = 0;
  if (!ParseInt(time, 0, INT32_MAX, &t)) {
    *error = "expected a time in milliseconds";
    return false;
  }
  *e = zvInputEntry{t, 0, 0, 0, std::string()};
  std::vector<std::string> args;
  for (std::string w; in >> w;) args.push_back(w);
  int64_t x = 0, y = 0;
  if (kind == "key") {
    e->kind = ZV_INPUT_KEY;
    if (args.size() != 2 || !UpOrDown(args[1], &e->b)) {
      *error = "expected key NAME down|up";
      return false;
    }
    std::string name = ToLatin1(args[0]);
    // A name that is one character after Latin-1 decoding is that character's code ("a" gives 97,
    // "é" gives 233). Longer names go to KeyIdOfName, and 0 there means the key is unknown.
    e->a = name.size() == 1 ? int32_t(static_cast<unsigned char>(name[0])) : KeyIdOfName(args[0].c_str());
    if (e->a == 0) {
      *error = "unknown key \"" + args[0] + "\"";
      return false;
    }
  } else if (kind == "text") {
    e->kind = ZV_INPUT_TEXT;
    // The text is cut from the raw line, so its inner spaces survive, which splitting into args
    // would lose. The search starts after the time word, and one space or tab is skipped. Example:
    // "100 text hi there" gives "hi there".
    size_t at = line.find("text", line.find(time) + time.size()) + 4;
    if (at < line.size() && (line[at] == ' ' || line[at] == '\t')) at++;
    e->text = at < line.size() ? ToLatin1(line.substr(at)) : std::string();
    if (e->text.empty()) {
      *error = "expected text CHARS";
      return false;
    }
  } else if (kind == "move") {
    e->kind = ZV_INPUT_MOVE;
    if (args.size() != 2 || !ParseInt(args[0], -32768, 32767, &x) || !ParseInt(args[1], -32768, 32767, &y)) {
      *error = "expected move X Y";
      return false;
    }
    e->a = int32_t(x);
    e->b = int32_t(y);
  } else if (kind == "button") {
    e->kind = ZV_INPUT_BUTTON;
    const char* names[] = {"left", "middle", "right"};
    e->a = 0;
    // Relies on SDL numbering left, middle and right as 1, 2 and 3, so index i maps to
    // SDL_BUTTON_LEFT + i.
    for (int i = 0; i < 3 && args.size() == 2; i++) {
      if (args[0] == names[i]) e->a = SDL_BUTTON_LEFT + i;
    }
    if (args.size() != 2 || e->a == 0 || !UpOrDown(args[1], &e->b)) {
      *error = "expected button left|right|middle down|up";
      return false;
    }
  } else if (kind == "wheel") {
    e->kind = ZV_INPUT_WHEEL;
    if (args.size() != 1 || !ParseInt(args[0], -10000, 10000, &x)) {
      *error = "expected wheel N";
      return false;
    }
    e->a = int32_t(x);
  } else if (kind == "close") {
    e->kind = ZV_INPUT_CLOSE;
    if (!args.empty()) {
      *error = "close takes nothing more";
      return false;
    }
  } else {
    *error = kind.empty() ? "expected an event after the time" : "unknown event \"" + kind + "\"";
    return false;
  }
  return true;
}

int LoadInputScript() {
  UnloadInputScript();
  std::string text;
  // A read failure gives -1. With no file named, 0 is returned and Loaded stays 0, so no script
  // runs.
  if (ReadSettingFile("ZV_INPUT_SCRIPT", "read the input script", ZV_INPUT_SCRIPT_LIMIT, &text) != 0) return -1;
  const char* name = SettingFileName("ZV_INPUT_SCRIPT");
  if (name == nullptr) return 0;
  std::istringstream in(text);
  std::string line, error;
  // Lines are numbered from 1. The first malformed line clears every parsed entry and fails the
  // whole load.
  for (int number = 1; std::getline(in, line); number++) {
    zvInputEntry e;
    if (ParseInputLine(line, &e, &error)) {
      Entries.push_back(e);
    } else if (!error.empty()) {
      std::fprintf(stderr, "ZorvanePlayer: input script %s, line %d: %s: %s\n", name, number, error.c_str(),
                   line.c_str());
      Entries.clear();
      return -1;
    }
  }
  // A stable sort keeps entries that share a time in file order, so a key down and up at the same
  // millisecond stay in sequence.
  std::stable_sort(Entries.begin(), Entries.end(),
                   [](const zvInputEntry& a, const zvInputEntry& b) { return a.timeMs < b.timeMs; });
  // Taken after parsing, so entry times count from the end of the load.
  StartUs = ClockNowUs();
  Loaded = 1;
  return 0;
}

void UnloadInputScript() {
  Entries.clear();
  NextEntry = 0;
  Loaded = 0;
  InjectX = InjectY = 0;
  InjectButtons = 0;
}

int InputScriptLoaded() { return Loaded; }

int64_t NextInputDue() {
  // INT64_MAX when nothing is pending, so a deadline built on it never falls due.
  if (!Loaded || NextEntry >= Entries.size()) return INT64_MAX;
  return StartUs + Entries[NextEntry].timeMs * 1000;
}

// No modifier state is set, so the translated key carries only the button qualifiers and no shift
// or command bits.
static void PushKey(uint32_t type, SDL_Keycode sym) {
  SDL_Event e{};
  e.type = type;
  e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.sym = sym;
  e.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
  e.key.windowID = DisplayHostWindow() != nullptr ? SDL_GetWindowID(DisplayHostWindow()) : 0;
  SDL_PushEvent(&e);
}

static void PushText(const std::string& latin1);

// Typed text as the keyboard gives it: runs of characters as text input, and
// a space as its own key, pressed with its text and released.
static void PushTyping(const std::string& latin1) {
  // The loop runs to at == size so the last run of text is flushed. Example: "ab c" gives text
  // "ab", space down, text " ", space up, then text "c".
  size_t start = 0;
  for (size_t at = 0; at <= latin1.size(); at++) {
    if (at < latin1.size() && latin1[at] != ' ') continue;
    if (at > start) PushText(latin1.substr(start, at - start));
    if (at < latin1.size()) {
      PushKey(SDL_KEYDOWN, SDLK_SPACE);
      PushText(" ");
      PushKey(SDL_KEYUP, SDLK_SPACE);
    }
    start = at + 1;
  }
}

static void PushText(const std::string& latin1) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  size_t n = 0;
  for (unsigned char c : latin1) {
    // Flushes when fewer than three bytes remain: two for a Latin-1 character in UTF-8 and one for
    // the terminator. The event is reused and rewritten from offset 0.
    if (n + 3 > sizeof e.text.text) {
      SDL_PushEvent(&e);
      n = 0;
    }
    if (c < 0x80) {
      e.text.text[n++] = char(c);
    } else {
      // A character at or above 0x80 becomes two UTF-8 bytes, for example 0xE9 becomes C3 A9,
      // which TextInput decodes back.
      e.text.text[n++] = char(0xC0 | (c >> 6));
      e.text.text[n++] = char(0x80 | (c & 0x3F));
    }
    e.text.text[n] = '\0';
  }
  if (n > 0) SDL_PushEvent(&e);
}

static void Inject(const zvInputEntry& entry) {
  SDL_Event e{};
  uint32_t windowId = DisplayHostWindow() != nullptr ? SDL_GetWindowID(DisplayHostWindow()) : 0;
  switch (entry.kind) {
    case ZV_INPUT_KEY: {
      // Ids above 0xFF map back to SDL keys, and a character is pushed as its own code. A press of
      // a character also pushes its text, which the pending press waits for.
      SDL_Keycode sym = entry.a > 0xFF ? KeycodeOfKeyId(entry.a) : SDL_Keycode(entry.a);
      PushKey(entry.b ? SDL_KEYDOWN : SDL_KEYUP, sym);
      if (entry.b && entry.a <= 0xFF) PushText(std::string(1, char(entry.a)));
      break;
    }
    case ZV_INPUT_TEXT: PushTyping(entry.text); break;
    case ZV_INPUT_MOVE:
      InjectX = entry.a;
      InjectY = entry.b;
      e.type = SDL_MOUSEMOTION;
      e.motion.windowID = windowId;
      e.motion.state = InjectButtons;
      // Adding the view offset turns display coordinates into window coordinates, the inverse of
      // MouseMoved's subtraction.
      e.motion.x = entry.a + DisplayViewX();
      e.motion.y = entry.b + DisplayViewY();
      SDL_PushEvent(&e);
      break;
    case ZV_INPUT_BUTTON:
      e.type = entry.b ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
      if (entry.b) InjectButtons |= SDL_BUTTON(entry.a);
      else InjectButtons &= ~uint32_t(SDL_BUTTON(entry.a));
      e.button.windowID = windowId;
      e.button.button = Uint8(entry.a);
      e.button.state = entry.b ? SDL_PRESSED : SDL_RELEASED;
      e.button.clicks = 1;
      e.button.x = InjectX + DisplayViewX();
      e.button.y = InjectY + DisplayViewY();
      SDL_PushEvent(&e);
      break;
    case ZV_INPUT_WHEEL:
      e.type = SDL_MOUSEWHEEL;
      e.wheel.windowID = windowId;
      e.wheel.y = entry.a;
      SDL_PushEvent(&e);
      break;
    case ZV_INPUT_CLOSE:
      e.type = SDL_WINDOWEVENT;
      e.window.windowID = windowId;
      e.window.event = SDL_WINDOWEVENT_CLOSE;
      SDL_PushEvent(&e);
      break;
    default: break;
  }
}

// Every entry already due is pushed onto SDL's queue in one call, and the count pushed is
// returned. Example: an entry at 1500 ms falls due at StartUs + 1,500,000 µs.
int InjectDueInput() {
  if (!Loaded) return 0;
  int64_t now = ClockNowUs();
  int n = 0;
  while (NextEntry < Entries.size() && StartUs + Entries[NextEntry].timeMs * 1000 <= now) {
    Inject(Entries[NextEntry++]);
    n++;
  }
  return n;
}
