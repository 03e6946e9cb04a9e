// The sound events that the audio output sends to the main task.
#pragma once

#include <cstdint>

// Takes one waiting sound event: its type (5 sample end, 6 sample loop,
// 7 music end) and its three values; returns 1, or 0 when none waits (the
// outputs are then left alone).
int FetchSoundEvent(int32_t* type, int32_t* a, int32_t* b, int32_t* c);
