// A display in memory for the tests that run drawing commands: BGPic 1 of
// the size in one colour, displayed, with the display's back store and a
// window bitmap that show the same colour.
#pragma once

#include <cstdint>

#include "gfx/bitmap.h"

// Opens the display; *window is the window bitmap the test reads back.
// Fails the test (fatally) when the picture cannot be added.
void OpenMemoryDisplay(int32_t width, int32_t height, uint32_t colour, zvBitmap** window);
// Closes it once the test has freed its objects (the BGPics among them):
// the layers library's state, the window, the back store and the target.
void CloseMemoryDisplay(zvBitmap* window);
