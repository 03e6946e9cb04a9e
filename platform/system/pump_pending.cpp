/*
 * Defines the pump's pending flag, starting clear, and its thread.
 */
#include "platform/system/pump_pending.h"

std::atomic<int> PumpPendingFlag{0};
VmThread* PumpThread = nullptr;
