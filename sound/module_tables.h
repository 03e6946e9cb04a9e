// The replayer's tables.
#pragma once

#include <cstdint>

// 16 finetune rows (0..7, then -8..-1) of 36 periods.
extern const int16_t ModulePeriodTable[16][36];
// Half a sine period in 32 steps, for vibrato and tremolo.
extern const uint8_t ModuleSineTable[32];
// The invert loop's speeds.
extern const uint8_t ModuleFunkTable[16];
