// The sound command library: the script's samples and music.
#pragma once

#include <cstdint>

struct VmThread;

// Registers the commands, constants and attribute handlers and starts the
// audio back end: 0, or the back end's error.
int OpenSoundLibrary(VmThread* L);
// The library's state as OpenSoundLibrary leaves it, the audio back end
// started (its end is the open's last step).
int StartSoundLibrary(VmThread* L);
// Stops the playing music and every sample (shutdown, first of all).
void StopAllSound(VmThread* L);
// Frees every sample and music and shuts the back end down (shutdown, last).
void CloseSoundLibrary(VmThread* L);

// Its attribute handlers answer tags 12-14 and 20-27 with the payloads the
// broker names for them (player/broker.h).
