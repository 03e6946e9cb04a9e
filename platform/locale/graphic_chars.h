// The character class the player asks of the locale: whether a character is
// graphic (visible, not a space and not a control). Program text is Latin-1
// inside the player, so the class is a fixed Latin-1 table, the same on
// every host whatever its locale.
#pragma once

// 1 for 0x21..0x7E and 0xA1..0xFF, 0 for every other value (controls, the
// space, DEL, 0x80..0x9F, the no-break space 0xA0, and values outside
// 0..255). Pass a char as unsigned char.
int IsGraphicChar(int character);
