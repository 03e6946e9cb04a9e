// The headless display. The display start-up with its window replaces this
// file's OpenDisplay and CloseDisplay.
#include "player/display_standin.h"

#include <cstring>

zvHeadlessDisplay HeadlessDisplay;

int OpenDisplay(VmThread* L, zvPlayerState* s) {
  HeadlessDisplay.open = 1;
  HeadlessDisplay.width = s->displayWidth;
  HeadlessDisplay.height = s->displayHeight;
  HeadlessDisplay.color = s->displayColor;
  std::memcpy(HeadlessDisplay.title, s->title, sizeof HeadlessDisplay.title);
  HeadlessDisplay.title[sizeof HeadlessDisplay.title - 1] = '\0';
  return 0;
}

void CloseDisplay() { HeadlessDisplay = zvHeadlessDisplay{}; }
