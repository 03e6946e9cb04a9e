// The mouse pointer of the main window: the system's normal and busy
// pointers, a blank one, a custom image, and moving the pointer.
#pragma once

#include <cstdint>

void ShowDefaultPointer(int32_t busy);
void SetBlankPointer();
// Loads a picture as the pointer: 4 colours, at most 16 pixels wide, the
// hot spot inside it (position constants allowed, as for an object of size
// 1); pen 0 is see-through. 0, 1044 (not a picture), 1083 (not 4 colours or
// too wide), 1055 (hot spot), 1000; ErrorArgText names the file.
int32_t LoadPointerImage(const char* file, int32_t hotX, int32_t hotY);
void FreeCustomPointer();
// Moves the pointer to x, y of the display's inner area.
void MovePointerTo(int32_t x, int32_t y);
// Frees every cursor made (ClosePlatform).
void FreePointers();
