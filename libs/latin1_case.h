// Case conversion of single bytes in the player's character set, Latin-1:
// A-Z and the accented letters 0xC0..0xDE / 0xE0..0xFE, the signs 0xD7 and
// 0xF7 excepted.
#pragma once

inline unsigned char LatinLowerCase(unsigned char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return static_cast<unsigned char>(c + 32);
  return c;
}

inline unsigned char LatinUpperCase(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) return static_cast<unsigned char>(c - 32);
  return c;
}
