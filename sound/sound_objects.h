// The sound library's script objects and state, shared by its files.
#pragma once

#include <cstdint>

#include "vm/aux.h"

struct VmThread;
struct zvSampleBuffer;

struct zvSample {
  zvSample* next;
  zvSampleBuffer* buffer;
  int32_t volume;      // 0..64
  int32_t pitch;       // Hz
  int32_t formatCode;  // 0 mono 8, 1 stereo 8, 2 mono 16, 3 stereo 16
  int32_t length;      // PCM bytes
  int32_t panning;     // 0 left .. 255 right
  int32_t id;
};

struct zvMusic {
  zvMusic* next;
  void* object;  // zvSoundStream (kind 1) or zvModulePlayer (kind 2)
  int32_t kind;
  int32_t id;
  int32_t volume;
  int32_t paused;
};

struct zvSoundLibrary {
  zvSample* samples;
  zvMusic* musics;
  zvMusic* playing;
  zvMusic* pausedLast;
  int32_t disabled;
  int32_t masterVolume;  // the initial one
};

extern zvSoundLibrary SoundLib;

// The sample or music of the id; null with the id as message argument.
zvSample* FindSample(int32_t id);
zvMusic* FindMusic(int32_t id);
// Opens the audio output when it is not open; on failure sound becomes
// disabled and false is returned.
bool EnsureAudio();
void FreeMusic(zvMusic* m);

// The music commands (music_commands.cpp).

VmCommandResult OpenMusic(VmThread* L);
VmCommandResult CloseMusic(VmThread* L);
VmCommandResult PlayMusic(VmThread* L);
VmCommandResult StopMusic(VmThread* L);
VmCommandResult PauseMusic(VmThread* L);
VmCommandResult ResumeMusic(VmThread* L);
VmCommandResult SeekMusic(VmThread* L);
VmCommandResult SetMusicVolume(VmThread* L);
VmCommandResult IsMusic(VmThread* L);
VmCommandResult GetPatternPosition(VmThread* L);
VmCommandResult GetSongPosition(VmThread* L);
VmCommandResult PlaySubsong(VmThread* L);
VmCommandResult WaitPatternPosition(VmThread* L);
VmCommandResult WaitSongPosition(VmThread* L);
