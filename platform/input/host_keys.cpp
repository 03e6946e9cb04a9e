// The key tables of the event pump.
#include "platform/input/host_keys.h"

#include <strings.h>

// Rows run in key id order 256 to 277, but the raw codes are not sorted (0x5F sits between 0x4F
// and 0x50), so a lookup by raw code has to scan the table rather than index it.
const zvRawKey RawKeyTable[ZV_RAW_KEY_COUNT] = {
  {0x4C, 256}, {0x4D, 257}, {0x4E, 258}, {0x4F, 259}, {0x5F, 260},
  {0x50, 261}, {0x51, 262}, {0x52, 263}, {0x53, 264}, {0x54, 265},
  {0x55, 266}, {0x56, 267}, {0x57, 268}, {0x58, 269}, {0x59, 270},
  {0x41, 271}, {0x42, 272}, {0x43, 273}, {0x44, 274}, {0x45, 275},
  {0x40, 276}, {0x46, 277},
};

// A row with a null name is an alias. KeyIdOfName skips it, while the id lookups still see it.
struct zvSpecialKey {
  SDL_Keycode sym;
  int32_t keyId;
  const char* name;
};

// Every key the pump reports by id; the names are those scripts use.
static const zvSpecialKey SpecialKeys[] = {
  {SDLK_UP, 256, "UP"}, {SDLK_DOWN, 257, "DOWN"}, {SDLK_RIGHT, 258, "RIGHT"}, {SDLK_LEFT, 259, "LEFT"},
  {SDLK_HELP, 260, "HELP"}, {SDLK_F1, 261, "F1"}, {SDLK_F2, 262, "F2"}, {SDLK_F3, 263, "F3"},
  {SDLK_F4, 264, "F4"}, {SDLK_F5, 265, "F5"}, {SDLK_F6, 266, "F6"}, {SDLK_F7, 267, "F7"},
  {SDLK_F8, 268, "F8"}, {SDLK_F9, 269, "F9"}, {SDLK_F10, 270, "F10"}, {SDLK_BACKSPACE, 271, "BACKSPACE"},
  {SDLK_TAB, 272, "TAB"}, {SDLK_KP_ENTER, 273, "ENTER"}, {SDLK_RETURN, 274, "RETURN"},
  {SDLK_ESCAPE, 275, "ESC"}, {SDLK_SPACE, 276, "SPACE"}, {SDLK_DELETE, 277, "DEL"},
  {SDLK_F11, 278, "F11"}, {SDLK_F12, 279, "F12"}, {SDLK_INSERT, 280, "INSERT"}, {SDLK_HOME, 281, "HOME"},
  {SDLK_END, 282, "END"}, {SDLK_PAGEUP, 283, "PAGEUP"}, {SDLK_PAGEDOWN, 284, "PAGEDOWN"},
  {SDLK_PRINTSCREEN, 285, "PRINT"}, {SDLK_PAUSE, 286, "PAUSE"}, {SDLK_F13, 287, "F13"},
  {SDLK_F14, 288, "F14"}, {SDLK_F15, 289, "F15"}, {SDLK_F16, 290, "F16"},
  {SDLK_RETURN2, 274, nullptr},
};

// Linear scan where the first match wins. A key missing from the table gives 0, which callers take
// to mean the key is a character. SDLK_RETURN and SDLK_RETURN2 both give 274.
int32_t SpecialKeyId(SDL_Keycode sym) {
  for (const zvSpecialKey& k : SpecialKeys) {
    if (k.sym == sym) return k.keyId;
  }
  return 0;
}

// The first row with the id wins. So 274 always maps back to SDLK_RETURN, because that row comes
// before the SDLK_RETURN2 alias.
SDL_Keycode KeycodeOfKeyId(int32_t keyId) {
  for (const zvSpecialKey& k : SpecialKeys) {
    if (k.keyId == keyId) return k.sym;
  }
  return SDLK_UNKNOWN;
}

// Matching ignores case through strcasecmp, so "f11" and "F11" both give 278. Alias rows are
// skipped, and name must not be null.
int32_t KeyIdOfName(const char* name) {
  for (const zvSpecialKey& k : SpecialKeys) {
    if (k.name != nullptr && strcasecmp(k.name, name) == 0) return k.keyId;
  }
  return 0;
}

// Shift, Alt and GUI keep their side, while KMOD_CTRL covers both control keys and sets the single
// CONTROL bit. Example: left shift plus right GUI gives 0x1 | 0x80 = 0x81.
int32_t QualifierOfMods(uint16_t mods) {
  int32_t q = 0;
  if (mods & KMOD_LSHIFT) q |= ZV_QUAL_LSHIFT;
  if (mods & KMOD_RSHIFT) q |= ZV_QUAL_RSHIFT;
  if (mods & KMOD_CAPS) q |= ZV_QUAL_CAPSLOCK;
  if (mods & KMOD_CTRL) q |= ZV_QUAL_CONTROL;
  if (mods & KMOD_LALT) q |= ZV_QUAL_LALT;
  if (mods & KMOD_RALT) q |= ZV_QUAL_RALT;
  if (mods & KMOD_LGUI) q |= ZV_QUAL_LCOMMAND;
  if (mods & KMOD_RGUI) q |= ZV_QUAL_RCOMMAND;
  return q;
}
