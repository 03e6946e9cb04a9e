// The applet's line map: its head behind broker attribute 19.
#include <cstdlib>

#include "player/broker.h"
#include "player/line_range.h"

zvLineRange* LineRangeListHead() { return zvBroker.LineRangeList; }

void FreeLineRangeList() {
  zvLineRange* r = LineRangeListHead();
  while (r != nullptr) {
    zvLineRange* next = r->next;
    std::free(r);
    r = next;
  }
  zvBroker.LineRangeList = nullptr;
}
