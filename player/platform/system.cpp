// The platform side of start-up and shutdown. Timers, the wait loop, signals,
// catalogs and the temporary directory join this file's services as the
// system layer grows.
#include "player/platform/system.h"

#include <clocale>

int OpenSystem() {
  // Numbers are always formatted and parsed in the C locale.
  std::setlocale(LC_ALL, "C");
  return 0;
}

void CloseSystem() {}
