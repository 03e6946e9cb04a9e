// The audio device: eight mixer channels over numbered sounds, mixed into
// 48 kHz 16-bit stereo. A sound plays again from its start when it ends,
// unless another sound (or no sound) was queued for after it; the sound
// hook is called, with the mixer held, each time a channel starts a sound,
// also when that is no sound. Volumes and the master volume are 16.16 fixed
// point; panning runs from 0 (left) through 0x8000 (centre) to 0x10000.
#pragma once

#include <cstdint>
#include <mutex>

enum {
  ZV_MIXER_CHANNELS = 8,
  ZV_MIXER_SOUNDS = 1024,
  ZV_MIXER_RATE = 48000,
  ZV_MIXER_NOSOUND = 0xFFFF,
  ZV_MIXER_UNITY = 0x10000,
};

// Sound types: the sample format codes (0 mono 8-bit, 1 stereo 8-bit,
// 2 mono 16-bit, 3 stereo 16-bit; signed, 16-bit in host order, stereo
// interleaved left then right).
enum zvMixerType { ZV_MIX_M8 = 0, ZV_MIX_S8 = 1, ZV_MIX_M16 = 2, ZV_MIX_S16 = 3 };

struct zvMixerSound {
  const uint8_t* data;  // not owned; null while the number is free
  int32_t type;
  int64_t frames;
};

// A stretch of a sound: frames from offset (length 0: to the sound's end).
struct zvMixerPiece {
  int32_t sound;  // ZV_MIXER_NOSOUND for silence
  int64_t offset, length;
};

struct zvMixerChannel {
  zvMixerPiece current, next;
  int32_t hasNext;
  uint64_t position;  // 32.32 frames into the current piece
  uint64_t step;      // 32.32 frames per output frame
  int32_t volume;     // 16.16
  int32_t pan;        // 0..0x10000
};

// The hook is called with the channel that starts a sound, with the mixer held.
typedef void (*zvSoundHook)(void* user, int32_t channel);

struct zvMixer {
  std::mutex lock;
  zvMixerSound sounds[ZV_MIXER_SOUNDS];
  zvMixerChannel channels[ZV_MIXER_CHANNELS];
  int32_t masterVolume;  // 16.16; the mix of the channels is divided by 8
  zvSoundHook hook;
  void* hookUser;
  int64_t framesMixed;   // output frames mixed since the mixer was set up
  int64_t frameNow;      // the output frame being mixed (what the hook sees)
};

// One start of PlayMixerChannels.
struct zvMixerStart {
  int32_t channel;
  int32_t frequency;  // Hz
  int32_t volume;     // 16.16
  int32_t pan;
  int32_t sound;
  int64_t offset, length;
};

// All channels silent, no sounds, unity master volume.
void InitMixer(zvMixer* mixer, zvSoundHook hook, void* user);

// The functions below expect the caller to hold mixer->lock (the hook
// runs with it held). Out-of-range channels and sounds are ignored.
void LoadMixerSound(zvMixer* mixer, int32_t sound, int32_t type, const void* data, int64_t frames);
void UnloadMixerSound(zvMixer* mixer, int32_t sound);
// Starts the channels together: each gets its frequency, volume, panning
// and sound at once, then the hook runs for each in order.
void PlayMixerChannels(zvMixer* mixer, const zvMixerStart* starts, int32_t count);
// immediate: the sound starts now (no hook call); else after the current one.
void SetMixerSound(zvMixer* mixer, int32_t channel, int32_t sound, int64_t offset, int64_t length,
                   int immediate);
void SetMixerFrequency(zvMixer* mixer, int32_t channel, int32_t frequency);
void SetMixerVolume(zvMixer* mixer, int32_t channel, int32_t volume, int32_t pan);

// The output frames until the hook is next called (when a playing channel
// reaches the end of its piece); -1 while no channel plays.
int64_t FramesToNextMixerHook(const zvMixer* mixer);

// Mixes frames stereo frames into out (takes the lock itself).
void RenderMixer(zvMixer* mixer, int16_t* out, int32_t frames);
