// What the replayer's row reader, tick effects and mixer share.
#pragma once

#include <cstdint>

#include "sound/module_player.h"

enum { ZV_PERIOD_LOW = 113, ZV_PERIOD_HIGH = 856, ZV_PERIOD_MAX = 65535, ZV_VOLUME_MAX = 63 };

inline int32_t ClampInt(int32_t v, int32_t low, int32_t high) { return v < low ? low : v > high ? high : v; }

// The step of the channel's current period.
inline void SetChannelStep(const zvModulePlayer* p, zvModuleChannel* ch) {
  ch->step = ModuleStep(ch->period, p->innerRate);
}

// The channel's sample starts at a byte offset; a channel without sample
// data falls silent. The mixer silences or wraps offsets beyond the end.
inline void StartChannelSample(const zvModulePlayer* p, zvModuleChannel* ch, int64_t offset) {
  const zvModuleSample* s = &p->samples[ch->sample];
  ch->position = s->data != nullptr ? offset << ZV_MODULE_FIXED : -1;
}

// Reads the row at the song position into the channels.
void ReadModuleRow(zvModulePlayer* p);
// The per-tick effects of one channel.
void RunChannelTick(zvModulePlayer* p, zvModuleChannel* ch);
// Vibrato and tremolo waves: -255..255 at positions 0..63.
int32_t ModuleWave(int32_t wave, int32_t position);
