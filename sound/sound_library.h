// The sound command library: the script's samples and music.
#pragma once

#include <cstdint>

struct VmThread;

// Registers the commands, constants and attribute handlers and starts the
// audio back end: 0, or the back end's error.
int OpenSoundLibrary(VmThread* L);
// Stops the playing music and every sample (shutdown, first of all).
void StopAllSound(VmThread* L);
// Frees every sample and music and shuts the back end down (shutdown, last).
void CloseSoundLibrary(VmThread* L);

// Attribute 23 (music format name): the get handler's value is the address
// of this record, id filled in on entry.
struct zvMusicFormatQuery {
  int32_t id;
  const char* name;
};
// Attribute 22 (sample position) writes two int32_t values: the
// milliseconds into the current pass and the passes started before it.
