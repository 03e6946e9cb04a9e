// Text objects: rendered texts kept as pictures under the script's numbers.
#pragma once

#include <cstdint>

#include "gfx/bitmap.h"

struct zvTextObject {
  zvTextObject* next;
  zvBitmap* bitmap;   // owned; null for an object without graphics
  zvPlane* mask;      // owned, or null
  zvPlane* alpha;     // owned, or null (an object has at most one of mask and alpha)
  int32_t width, height;
  int32_t id;
};

// Detaches the layers linked to a text object before it goes (0 or an
// error). The layer code installs it; without it there is nothing to detach.
typedef int (*zvDetachTextObjectHook)(int32_t id);
extern zvDetachTextObjectHook DetachTextObjectLayers;

// The object with that number, or null (the number is then the error argument).
zvTextObject* FindTextObject(int32_t id);
// Appends an object (the list owns it from then on).
void AppendTextObject(zvTextObject* object);
// Detaches its layers, then frees it: 0, the detach error, or 1174.
int FreeTextObjectById(int32_t id);
// Frees every object without touching layers (library close).
void FreeAllTextObjects();
