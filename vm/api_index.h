// Inside the embedding interface: from stack indices to value slots, and
// pushing with room guaranteed.
#pragma once

#include "vm/api.h"

// The slot an index names, or null when it names no value.
VmValue* VmIndexSlot(VmThread* L, int index);
// As VmIndexSlot, but a missing value reads as the shared nil constant.
const VmValue* VmIndexValue(VmThread* L, int index);
// Makes room for n more values above the top and raises the frame top to
// cover them.
void VmGrowFrameTop(VmThread* L, int n);

// The next free slot, which becomes part of the frame.
inline VmValue* VmPushSlot(VmThread* L) {
  if (L->top >= L->frame->top) VmGrowFrameTop(L, 1);
  return L->top++;
}
