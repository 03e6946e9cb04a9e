// Key ids of the keys that give no graphic character, and the qualifier
// bits of key and mouse messages.
#pragma once

#include <SDL.h>

#include <cstdint>

struct zvRawKey {
  int32_t rawCode;  // the keyboard's raw key code
  int32_t keyId;
};

// The 22 rows {raw code, key id 256..277}: cursor keys, Help, F1..F10,
// Backspace, Tab, Enter, Return, Esc, Space, Del.
enum { ZV_RAW_KEY_COUNT = 22 };
extern const zvRawKey RawKeyTable[ZV_RAW_KEY_COUNT];

enum : int32_t {
  ZV_KEY_UP = 256, ZV_KEY_F1 = 261, ZV_KEY_BACKSPACE = 271, ZV_KEY_TAB = 272, ZV_KEY_ENTER = 273,
  ZV_KEY_RETURN = 274, ZV_KEY_ESC = 275, ZV_KEY_SPACE = 276, ZV_KEY_DEL = 277, ZV_KEY_F11 = 278,
  ZV_KEY_F12 = 279, ZV_KEY_INSERT = 280, ZV_KEY_PAUSE = 286, ZV_KEY_F13 = 287, ZV_KEY_F16 = 290,
  ZV_KEY_STATES = 300
};

// Qualifier bits of a key or mouse message.
enum : int32_t {
  ZV_QUAL_LSHIFT = 0x1, ZV_QUAL_RSHIFT = 0x2, ZV_QUAL_CAPSLOCK = 0x4, ZV_QUAL_CONTROL = 0x8,
  ZV_QUAL_LALT = 0x10, ZV_QUAL_RALT = 0x20, ZV_QUAL_LCOMMAND = 0x40, ZV_QUAL_RCOMMAND = 0x80,
  ZV_QUAL_NUMERICPAD = 0x100, ZV_QUAL_REPEAT = 0x200, ZV_QUAL_MIDBUTTON = 0x1000,
  ZV_QUAL_RBUTTON = 0x2000, ZV_QUAL_LEFTBUTTON = 0x4000,
  ZV_QUAL_COMMAND = ZV_QUAL_LCOMMAND | ZV_QUAL_RCOMMAND
};

// The key id of a key that gives no graphic character (256..290), or 0.
int32_t SpecialKeyId(SDL_Keycode sym);
// The SDL key of a key id 256..290, or SDLK_UNKNOWN.
SDL_Keycode KeycodeOfKeyId(int32_t keyId);
// The key id of a key name ("ESC", "f11", ...; case does not matter), or 0.
int32_t KeyIdOfName(const char* name);
// Qualifier bits of SDL's modifier state.
int32_t QualifierOfMods(uint16_t mods);
