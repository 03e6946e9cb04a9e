// The list records of an applet container (preloads, line ranges, labels,
// linked files), read through the bounded cursor. Failures are recorded in
// the cursor; whatever was linked into the state before stays there.
#pragma once

#include <cstdint>

#include "player/applet_cursor.h"

struct VmThread;
struct zvPlayerState;

struct zvAppletRead {
  VmThread* L;
  zvPlayerState* state;
  zvAppletCursor cursor;
  int32_t major;  // of the version record, 0 before one
};

void ReadPreloadRecord(zvAppletRead* r);      // tag 2
void ReadLineRangeRecord(zvAppletRead* r);    // tag 8
void ReadLabelRecord(zvAppletRead* r);        // tag 9
void ReadLinkedFileRecord(zvAppletRead* r);   // tag 26
