// Freeing a background picture's callback buttons, with the script
// references they keep: the event library's commands and the layer code,
// before a layer goes away, both do it.
#include "objects/bgpic_button.h"

#include <cstdlib>
#include <initializer_list>

#include "objects/layer_store.h"
#include "objects/store.h"
#include "vm/api.h"
#include "vm/aux.h"

static void ReleaseIfSet(VmThread* L, int32_t ref) {
  if (ref != -1) ReleaseRef(L, VM_REGISTRYINDEX, ref);
}

bool DropButton(VmThread* L, zvBGPic* owner, zvBGPicButton* b) {
  zvBGPicButton** link = &owner->buttons;
  while (*link != nullptr && *link != b) link = &(*link)->next;
  if (*link == nullptr) return false;
  for (int32_t ref : {b->onmouseover, b->onmouseout, b->onmousedown, b->onmouseup, b->onrightmousedown,
                      b->onrightmouseup, b->userdata})
    ReleaseIfSet(L, ref);
  *link = b->next;
  std::free(b);
  return true;
}

zvBGPicButton* FindLayerButton(zvBGPic* owner, const zvLayer* layer) {
  for (zvBGPicButton* b = owner->buttons; b != nullptr; b = b->next)
    if (b->type == ZV_LAYER_BUTTON && b->layer == layer) return b;
  return nullptr;
}

void FreeLayerButtons(VmThread* L, zvBGPic* owner, const zvLayer* layer) {
  if (zvBGPicButton* b = FindLayerButton(owner, layer)) DropButton(L, owner, b);
}

void FreeAllLayerButtons(VmThread* L, zvBGPic* owner) {
  for (const zvLayer* l = owner->layers.first; l != nullptr; l = l->next) FreeLayerButtons(L, owner, l);
}
