// The audio output: samples on the eight mixer channels, music through a
// double buffer that the streaming task fills, and the sound events of
// sample ends, sample repetitions and music ends.
#pragma once

#include <cstdint>

struct zvSampleBuffer;

enum zvAudioChannelState {
  ZV_CHANNEL_FREE = 1,
  ZV_CHANNEL_QUEUED = 2,
  ZV_CHANNEL_SAMPLE = 3,
  ZV_CHANNEL_MODULE = 4,
  ZV_CHANNEL_STREAM = 5,
};

enum {
  ZV_FIRST_SAMPLE_SOUND = 3,  // sounds 1 and 2 are the music buffer's halves
  ZV_STREAM_HALF_FRAMES = 1764,
  ZV_MODULE_HALF_FRAMES = 2400,
};

// Starts the streaming task: 0, or 1239 when it cannot run. (The module
// player's lock is a mutex that cannot fail to exist, so 1297 "Error
// allocating semaphore object!" never comes from here.)
int32_t StartAudioBackend();
// Stops the streaming task first, then the output; frees what the output holds.
void ShutdownAudioBackend();
// Opens the output with the master volume 0..64: 0, or 1070.
int32_t OpenAudio(int32_t masterVolume);
int AudioIsOpen();

// 0, or 1195 when no sound number is free.
int32_t LoadSampleSound(zvSampleBuffer* buffer);
void UnloadSampleSound(zvSampleBuffer* buffer);
// Puts the sample on the first free channel, to be started with the others
// queued: 0, or 1288 when all eight are busy, 1055 for a pitch of 0 or
// less, an empty buffer or a time of 0 or less (time -1: none).
int32_t QueueSampleChannel(zvSampleBuffer* buffer, int32_t id, int32_t pitch, int32_t volume, int32_t pan,
                           int32_t time, int32_t repeats);
void StartQueuedSamples();
// Frees the channels queued but not started.
void CancelQueuedSamples();
// Silences the channels that play the buffer (null: every sample channel).
void StopSampleChannels(zvSampleBuffer* buffer);
// rate > 0 sets the channels' frequency; rate -1 their volume and panning.
void SetSampleChannelParams(zvSampleBuffer* buffer, int32_t rate, int32_t volume, int32_t pan);
int IsSampleBufferPlaying(zvSampleBuffer* buffer);
// Milliseconds into the current pass and passes before it; -1 and -1 when
// no channel plays the buffer.
void GetSampleChannelPosition(zvSampleBuffer* buffer, int32_t* ms, int32_t* passes);

// Tags 17 (OnSampleLoop), 18 (OnSampleEnd), 24 (OnMusicEnd).
void SetSoundEventFlag(uint32_t tag, int32_t wanted);
void SetMasterVolumeOutput(int32_t volume);

// Music (kind 1 stream, 2 module). loops -1 resumes with the stream's own
// count; a module is started from its start unless resuming.
int32_t StartMusicChannel(int32_t kind, void* object, int32_t id, int32_t loops, int32_t volume);
void StopMusicOutput(int32_t kind, void* object);
void PauseMusicOutput(int32_t kind, void* object);
// Seeks a stream to ms (64-bit frame arithmetic), restarting it when it plays.
int32_t SeekMusicOutput(int32_t kind, void* object, int32_t ms);
void SetMusicVolumeOutput(int32_t kind, void* object, int32_t volume);
// 1 while a channel plays the object.
int IsMusicPlaying(void* object);
// A module's row (query 1) or song position (2), or the jump (0), under
// the module lock; -1 when the module is not playing.
int32_t ModuleOutputPosition(void* module, int32_t query, int32_t value);
