// The text object list.
#include "objects/text_objects.h"

#include <cstdlib>

#include "base/error_codes.h"
#include "gfx/plane.h"
#include "player/runtime.h"

// Stays null until the layer code installs it, and then freeing skips detaching.
zvDetachTextObjectHook DetachTextObjectLayers;

namespace {

// Head of a singly linked list, kept in the order objects were appended.
zvTextObject* head;

void FreeObject(zvTextObject* object) {
  DisposeBitmap(object->bitmap);
  FreeMaskPlane(object->mask);
  FreePlane(object->alpha);
  free(object);
}

}  // namespace

// Linear search. If ids repeat, the first object appended wins.
zvTextObject* FindTextObject(int32_t id) {
  for (zvTextObject* o = head; o; o = o->next)
    if (o->id == id) return o;
  SetErrorArgNumber(id);
  return nullptr;
}

void AppendTextObject(zvTextObject* object) {
  object->next = nullptr;
  // Walks to the end, so the list keeps insertion order and each append costs the length of the
  // list.
  zvTextObject** link = &head;
  while (*link) link = &(*link)->next;
  *link = object;
}

int FreeTextObjectById(int32_t id) {
  zvTextObject** link = &head;
  while (*link && (*link)->id != id) link = &(*link)->next;
  if (!*link) {
    SetErrorArgNumber(id);
    return ZV_ERR_NO_TEXT_OBJECT;
  }
  // The object is unlinked and freed only when the hook succeeds. On a hook error it stays in the
  // list.
  if (DetachTextObjectLayers) {
    int error = DetachTextObjectLayers(id);
    if (error) return error;
  }
  zvTextObject* object = *link;
  *link = object->next;
  FreeObject(object);
  return 0;
}

void FreeAllTextObjects() {
  while (head) {
    zvTextObject* next = head->next;
    FreeObject(head);
    head = next;
  }
}
