// The mouse pointer of the main window: the system's normal and busy
// pointers, a blank one, a custom image, and moving the pointer.
#pragma once

#include <cstdint>

void ShowDefaultPointer(int32_t busy);
void SetBlankPointer();
void FreeCustomPointer();
// Moves the pointer to x, y of the display's inner area.
void MovePointerTo(int32_t x, int32_t y);
// Frees every cursor made (CloseSystem).
void FreePointers();
