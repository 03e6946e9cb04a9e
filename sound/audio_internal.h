// What the audio output, its sound hook and the streaming task share.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "platform/audio/audio_mixer.h"

struct zvSampleBuffer;
struct zvSoundStream;
struct zvModulePlayer;

struct zvAudioChannel {
  zvSampleBuffer* sampleBuffer;
  zvSoundStream* stream;
  zvModulePlayer* module;
  int32_t state;  // zvAudioChannelState
  int32_t id;
  int32_t sound;
  int32_t passesTotal;    // samples: passes to play (0 without end); streams: plays wanted
  int32_t passesStarted;  // samples: starts counted by the hook; streams: plays begun
  int32_t ending;         // samples: the final silence is queued
  int64_t lastPassFrames;
  int64_t remainderMs;
  int64_t passMs;
  int32_t volume;  // music: 0..64
  int32_t framesPerHalf;
  int32_t rate;           // music: frames per second
  int32_t bytesPerFrame;  // music
  int64_t passStartFrame;  // samples: the mixer frame the current pass began at
};

struct zvAudioOutput {
  zvMixer mixer;  // its lock guards the channels too
  zvAudioChannel channels[ZV_MIXER_CHANNELS];
  uint8_t soundSlots[ZV_MIXER_SOUNDS];
  int32_t open;
  int32_t masterVolume;  // 16.16
  std::atomic<int32_t> wantLoop, wantEnd, wantMusicEnd;
  // The music double buffer: one set, one music at a time.
  uint8_t* halves[2];
  int32_t halfIndex;  // the half to fill next
  // The streaming task's work area of one half: a half is made in it and
  // copied into place under the mixer's lock, so that the mixer never reads
  // a half while it is written and sees every fill whole.
  uint8_t* fill;
  // Streams: the frame each half begins with and the play it belongs to,
  // so that a pause goes on from the frame that was heard; UINT32_MAX for
  // a half of silence after the end.
  uint32_t halfStart[2];
  int32_t halfPlay[2];
  std::mutex moduleLock;
  zvMixerStart queued[ZV_MIXER_CHANNELS];
  int32_t queuedCount;
};

extern zvAudioOutput Audio;

void ClearChannel(zvAudioChannel* c);
int32_t FindObjectChannel(const void* object);

// The streaming task (streaming_task.cpp).
enum zvStreamCommandCode {
  ZV_STREAM_START = 0,
  ZV_STREAM_STOP = 1,
  ZV_STREAM_PAUSE = 2,
  ZV_STREAM_RESULT = 3,
  ZV_STREAM_QUIT = 4,
  ZV_STREAM_SEEK = 5,
  ZV_STREAM_TIME = 8,  // the stream's position in ms comes back as the value
};
int32_t StartStreamingTask();
void StopStreamingTask();
int StreamingTaskRunning();
// Hands the command to the task and waits for its answer: the result code,
// or for ZV_STREAM_TIME the value.
int32_t SendStreamCommand(uint32_t command, void* object, int32_t value);
// A stream's position in ms. The streaming task reads and decodes the
// stream a music plays (an MPEG decoder is no object for two threads), so
// while the task runs the position is read by the task itself.
int64_t StreamPositionMs(zvSoundStream* stream);
// From the sound hook: the half just queued is to be filled.
void SignalStreamBuffer();
// Under the virtual clock: waits until the task has filled what was asked.
void SettleStreamBuffers();
