/*
 * Defines the shared atomic flag that pump_pending.h declares, starting at 0.
 */
#include "player/platform/pump_pending.h"

std::atomic<int> PumpPendingFlag{0};
