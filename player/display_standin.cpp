// The display stand-in over the display host. The display start-up with its
// background pictures replaces this file's OpenDisplay and CloseDisplay.
#include "player/display_standin.h"

#include "player/platform/display_host.h"

int OpenDisplay(VmThread* L, zvPlayerState* s) {
  (void)L;
  int32_t width = s->displayWidth > 0 ? s->displayWidth : 640;
  int32_t height = s->displayHeight > 0 ? s->displayHeight : 480;
  return OpenDisplayHost(s, width, height, uint32_t(s->displayColor), nullptr);
}

void CloseDisplay() { CloseDisplayHost(); }
