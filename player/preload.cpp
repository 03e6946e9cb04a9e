// Building and freeing the preload list.
#include "player/preload.h"

#include <cstdlib>

zvPreloadEntry* PreloadList = nullptr;

void FreePreloadList() {
  zvPreloadEntry* e = PreloadList;
  PreloadList = nullptr;
  while (e != nullptr) {
    zvPreloadEntry* next = e->next;
    std::free(e->name);
    std::free(e);
    e = next;
  }
}
