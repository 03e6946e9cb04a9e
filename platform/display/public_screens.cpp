// The public screens: the monitors SDL knows, by name or index.
#include <strings.h>

#include <cctype>
#include <cstdlib>

#include "base/error_codes.h"
#include "platform/display/display_host.h"
#include "platform/display/host_view.h"

// The index a name of digits only stands for; -1 for any other name.
static int ScreenIndex(const char* name) {
  int n = 0;
  for (const char* p = name; *p != '\0'; p++) {
    if (!std::isdigit(static_cast<unsigned char>(*p)) || n > 999) return -1;
    n = n * 10 + (*p - '0');
  }
  return n;
}

int LockPubScreen(const char* name) {
  // The default screen is the one the player opens on anyway.
  if (name[0] == '\0' || strcasecmp(name, "Workbench") == 0) return 0;
  if (OpenHostScreen() != 0) return ZV_ERR_NO_PUBLIC_SCREEN;  // no video: no screen at all
  char wanted[768];
  Latin1ToUtf8(name, wanted, sizeof wanted);
  int count = SDL_GetNumVideoDisplays();
  int found = -1;
  for (int i = 0; i < count && found < 0; i++) {
    const char* shown = SDL_GetDisplayName(i);
    if (shown != nullptr && strcasecmp(shown, wanted) == 0) found = i;
  }
  if (found < 0 && ScreenIndex(name) < count) found = ScreenIndex(name);
  if (found < 0) return ZV_ERR_NO_PUBLIC_SCREEN;
  HostScreen.displayIndex = found;
  ReadScreen();
  return 0;
}
