// The sound library's script constants. A header of its own so that the
// test compiler can read the table without linking the library.
#pragma once

#include "vm/aux.h"

enum zvSoundConstant {
  ZV_SCRIPT_MONO8 = 0,
  ZV_SCRIPT_MONO16 = 1,
  ZV_SCRIPT_STEREO8 = 2,
  ZV_SCRIPT_STEREO16 = 3,
  ZV_OBJECT_SAMPLE = 2,
  ZV_OBJECT_MUSIC = 33,
};

inline constexpr zvConstantEntry SoundConstants[] = {
    {"MONO8", nullptr, ZV_SCRIPT_MONO8},
    {"MONO16", nullptr, ZV_SCRIPT_MONO16},
    {"STEREO8", nullptr, ZV_SCRIPT_STEREO8},
    {"STEREO16", nullptr, ZV_SCRIPT_STEREO16},
    {"SAMPLE", nullptr, ZV_OBJECT_SAMPLE},
    {"MUSIC", nullptr, ZV_OBJECT_MUSIC},
    {nullptr, nullptr, 0},
};

// A sample's format code (0 mono 8-bit, 1 stereo 8-bit, 2 mono 16-bit,
// 3 stereo 16-bit) as scripts see it; 255 for anything else.
inline int32_t ScriptSampleFormat(int32_t formatCode) {
  switch (formatCode) {
    case 0: return ZV_SCRIPT_MONO8;
    case 1: return ZV_SCRIPT_STEREO8;
    case 2: return ZV_SCRIPT_MONO16;
    case 3: return ZV_SCRIPT_STEREO16;
    default: return 255;
  }
}
