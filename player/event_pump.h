// The event pump, installed as the engine's line hook.
#pragma once

struct VmThread;
struct VmDebugRecord;

void PumpEvents(VmThread* L, VmDebugRecord* ar);
