// The Protracker replayer: 31-sample, 4-channel "M.K." modules played from
// the file image in memory. The song runs at twice the output rate inside,
// and each pair of inner samples is averaged into one output frame.
#pragma once

#include <cstdint>

enum {
  ZV_MODULE_HEADER = 1084,  // up to the first pattern
  ZV_MODULE_SIGNATURE = 1080,
  ZV_MODULE_ROWS = 64,
  ZV_MODULE_CHANNELS = 4,
  ZV_MODULE_SAMPLES = 31,
  ZV_MODULE_ORDERS = 128,
  ZV_MODULE_PATTERN_BYTES = 1024,
  ZV_MODULE_FIXED = 14,  // fraction bits of positions and steps
};

struct zvModuleSample {
  char name[23];
  const int8_t* data;  // into the file image; null without data
  int64_t length;      // 18.14 byte positions
  int64_t repeatStart;
  int64_t repeatLength;
  int64_t loopEnd;
  int32_t finetune;  // 0..15
  int32_t volume;    // 0..64 as in the file
};

struct zvModuleCell {
  int32_t period;
  int32_t sample;
  uint8_t effect, x, y, parameter;
};

struct zvModulePattern {
  zvModuleCell cells[ZV_MODULE_ROWS][ZV_MODULE_CHANNELS];
};

struct zvModuleChannel {
  int32_t sample;         // the sample that plays (1..31), 0 none
  int32_t pendingSample;  // takes over at the next loop end, 0 none
  int32_t sampleNumber;   // the last sample number the channel was given
  int64_t position;       // 18.14; -1 while silent
  uint32_t step;          // 18.14 per inner sample
  int32_t basePeriod, period, notePeriod, noteIndex, finetune;
  int32_t portaTarget, portaSpeed, portaActive;
  int32_t periodSlide;
  int32_t volume, volumeBefore, finalVolume, volumeSlide;
  int32_t vibratoSpeed, vibratoSpeedMemory, vibratoDepth, vibratoPosition, vibratoWave;
  int32_t tremoloSpeed, tremoloSpeedMemory, tremoloDepth, tremoloPosition, tremoloWave;
  int32_t arpeggio;
  int32_t counter, counterReload;  // retrigger or note delay
  int32_t cutCounter;
  int32_t offsetMemory;  // bytes
  // funkValue: glissando (E3y) in the low nibble, the invert loop's speed
  // (EFy) in the high nibble
  int32_t funkValue, funkCounter, funkPosition;
  int32_t loopRow, loopCount;
  int32_t panning;  // 0 left .. 255 right
  int32_t effect;   // the effect of the row being played
};

struct zvModulePlayer {
  char title[21];
  zvModuleSample samples[ZV_MODULE_SAMPLES + 1];  // 1..31; 0 stays empty
  int32_t patternCount;
  int32_t songLength;
  uint8_t orders[ZV_MODULE_ORDERS];
  zvModulePattern* patterns;
  zvModuleChannel channels[ZV_MODULE_CHANNELS];

  int32_t songPosition, row;
  int32_t speed, tickCounter, patternDelay, bpm;
  int32_t firstTick;   // 1 on the tick the row was read
  int32_t rowStarted;  // 0 until the first row is read
  int32_t innerRate;
  int32_t samplesPerTick, sampleCounter;
  int32_t masterVolume;
  int32_t options;
  int32_t songEnds;
  int32_t breakRow, jumpPosition, loopJump;  // -1 when none pending
  int32_t filterOn;
  float filterA, filterB;
  float filterHistory[2][2][2];  // [stage][side][x, y]
  int32_t carry[2], carried;     // the first inner sample of an unfinished pair

  uint8_t* image;  // the file image (owned by the caller)
  int64_t imageLength;
};

enum { ZV_MODULE_FILTER_ALLOWED = 4 };

// Without a player: the bytes one needs for this image (0 when the image is
// no module this player can read). With a player of that size: fills it
// and returns 1. The image must stay alive and writable while the player is
// used (the invert loop effect changes sample bytes).
int64_t InitModulePlayer(zvModulePlayer* player, uint8_t* image, int64_t length, int32_t outputRate);
// Writes frames stereo frames of 16-bit host-order samples, left then right.
void RenderModuleFrames(zvModulePlayer* player, int16_t* output, int32_t frames);
// Runs one tick (row reading and effects) without mixing.
void RunModuleTick(zvModulePlayer* player);
// Query 1: the row; 2: the song position; 0: jump to song position value at
// row 0 (values outside the song are ignored, -1). The caller holds the
// module's lock for query 0 and answers -1 when the module is not playing.
int32_t ModulePosition(zvModulePlayer* player, int32_t query, int32_t value);
// The step per inner sample of a period (0 for period 0).
uint32_t ModuleStep(int32_t period, int32_t innerRate);
