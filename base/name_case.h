// Case of single characters in names, which compare without regard to case
// in the player's character set, Latin-1: A-Z and the accented letters
// 0xC0..0xDE / 0xE0..0xFE, the signs 0xD7 and 0xF7 excepted.
#pragma once

inline int NameUpperCase(int c) {
  c &= 0xFF;
  return (c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7) ? c - 32 : c;
}

inline int NameLowerCase(int c) {
  c &= 0xFF;
  return (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) ? c + 32 : c;
}
