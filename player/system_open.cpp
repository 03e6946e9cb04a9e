// The player's hooks into the platform.
#include "player/system_open.h"

#include "platform/platform.h"
#include "player/event_pump.h"
#include "player/event_queue.h"
#include "player/runtime.h"

// The waits and the requesters pump the player's events between their waits.
static void PumpPlayerEvents(VmThread* thread) { PumpEvents(thread, nullptr); }

static const zvDisplaySettings* PlayerDisplaySettings(VmThread* thread) { return GetPlayerState(thread); }

int OpenSystem() { return OpenPlatform(zvPlatformHooks{QueueEvent, PumpPlayerEvents, PlayerDisplaySettings}); }

void CloseSystem() { ClosePlatform(); }
