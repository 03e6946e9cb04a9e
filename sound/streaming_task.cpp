// The streaming task, "Zorvane streaming task": fills the half of the
// music double buffer that plays next, and answers the main task's stream
// commands one at a time; the main task waits for every answer.
#include <pthread.h>

#include <atomic>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <semaphore>
#include <thread>

#include "base/error_codes.h"
#include "platform/audio/sound_events.h"
#include "platform/system/clock.h"
#include "platform/system/host_threads.h"
#include "sound/audio_internal.h"
#include "sound/audio_output.h"
#include "sound/module_player.h"
#include "sound/sound_stream.h"

namespace {

struct zvStreamCommand {
  void* object;
  int32_t value;
  uint32_t command;
  int32_t result;
};

// Started at the start and joined at the stop, on a host thread that then
// waits for the next start (the system's close ends it): no static object
// owns the thread, so an exit that bypasses the shutdown never waits for it.
zvHostThread* Task = nullptr;
std::atomic<bool> Running{false};
std::counting_semaphore<(1 << 24)> Wake{0};
std::binary_semaphore Answered{0};
std::mutex SendLock;  // one command at a time
std::mutex MailLock;
zvStreamCommand* Mail = nullptr;
std::atomic<int32_t> FillsPending{0};

// The task's own state: the channel it fills for, and how far a finite
// stream's end has come (0 not reached, 1 the half with its tail is
// queued, 2 a silent half follows the tail).
int32_t Current = -1;
int32_t EndStage = 0;

// Under the mixer lock: silences the channel, lets go of the buffer's
// halves and clears the channel; the halves are freed afterwards.
void ReleaseMusicChannel(int32_t channel) {
  uint8_t* halves[2];
  uint8_t* fill;
  {
    std::lock_guard<std::mutex> hold(Audio.mixer.lock);
    SetMixerSound(&Audio.mixer, channel, ZV_MIXER_NOSOUND, 0, 0, 1);
    UnloadMixerSound(&Audio.mixer, 1);
    UnloadMixerSound(&Audio.mixer, 2);
    ClearChannel(&Audio.channels[channel]);
    halves[0] = Audio.halves[0];
    halves[1] = Audio.halves[1];
    Audio.halves[0] = Audio.halves[1] = nullptr;
    fill = Audio.fill;
    Audio.fill = nullptr;
  }
  std::free(halves[0]);
  std::free(halves[1]);
  std::free(fill);
  Current = -1;
  EndStage = 0;
}

// Reads a stream into the half, starting it again from its start as often
// as its plays allow; returns the frames that hold sound.
int32_t ReadStreamHalf(zvAudioChannel* c, uint8_t* half) {
  zvSoundStream* s = c->stream;
  const int32_t want = c->framesPerHalf, bpf = c->bytesPerFrame;
  int32_t got = 0;
  bool rewound = false;
  while (got < want) {
    int end = 0;
    int32_t n = ReadStreamFrames(s, half + int64_t(got) * bpf, want - got, &end);
    if (n < 0) n = 0;
    got += n;
    if (got >= want) break;
    if (n > 0) rewound = false;
    // The end: another play, unless all were played or the stream gives
    // nothing even from its start.
    bool empty = n == 0 && rewound;
    if (empty) s->loopCounter = --c->passesStarted;  // that play never began
    if (empty || (c->passesTotal != 0 && c->passesStarted >= c->passesTotal)) {
      std::memset(half + int64_t(got) * bpf, 0, size_t(int64_t(want - got) * bpf));
      EndStage = got > 0 ? 1 : 2;
      return got;
    }
    c->passesStarted++;
    s->loopCounter = c->passesStarted;
    SeekStream(s, 0);
    rewound = true;
  }
  return got;
}

// The half made in the work area goes into place under the mixer's lock.
void PublishHalf(int32_t index, size_t bytes) {
  std::lock_guard<std::mutex> hold(Audio.mixer.lock);
  if (Audio.halves[index] != nullptr && Audio.fill != nullptr) std::memcpy(Audio.halves[index], Audio.fill, bytes);
}

void FillHalf(int32_t index) {
  if (Current < 0) return;
  zvAudioChannel* c = &Audio.channels[Current];
  uint8_t* work = Audio.fill;
  if (Audio.halves[index] == nullptr || work == nullptr) return;
  if (c->state == ZV_CHANNEL_MODULE) {
    {
      std::lock_guard<std::mutex> hold(Audio.moduleLock);
      RenderModuleFrames(c->module, reinterpret_cast<int16_t*>(work), c->framesPerHalf);
    }
    PublishHalf(index, size_t(c->framesPerHalf) * 4);
    return;
  }
  if (c->state != ZV_CHANNEL_STREAM) return;
  const size_t bytes = size_t(int64_t(c->framesPerHalf) * c->bytesPerFrame);
  switch (EndStage) {
    case 2: {
      // The silent half after the tail has begun: the tail was heard whole.
      int32_t id = c->id;
      if (Audio.wantMusicEnd.load()) PostSoundEvent(ZV_EVENTS_FROM_TASK, ZV_SOUND_MUSIC_END, id, 0, c->passesStarted);
      zvSoundStream* s = c->stream;
      ReleaseMusicChannel(Current);
      SeekStream(s, 0);
      return;
    }
    case 1:
      std::memset(work, 0, bytes);
      Audio.halfStart[index] = UINT32_MAX;
      EndStage = 2;
      break;
    default:
      Audio.halfStart[index] = c->stream->position;
      Audio.halfPlay[index] = c->passesStarted;
      ReadStreamHalf(c, work);
      break;
  }
  PublishHalf(index, bytes);
}

// Where a paused stream goes on: the frame the mixer has reached in the
// half that plays. Read-ahead in the other half is not lost.
void RewindToHeardFrame(int32_t channel) {
  zvAudioChannel* c = &Audio.channels[channel];
  zvSoundStream* s = c->stream;
  if (c->state != ZV_CHANNEL_STREAM || s == nullptr) return;
  int64_t frame;
  int32_t play;
  {
    std::lock_guard<std::mutex> hold(Audio.mixer.lock);
    const zvMixerChannel* m = &Audio.mixer.channels[channel];
    int32_t index = m->current.sound - 1;
    if ((index != 0 && index != 1) || Audio.halfStart[index] == UINT32_MAX) return;
    frame = int64_t(Audio.halfStart[index]) + int64_t(m->position >> 32);
    play = Audio.halfPlay[index];
  }
  if (s->frames > 0 && frame >= int64_t(s->frames)) {
    frame %= int64_t(s->frames);
    play++;
  }
  SeekStream(s, uint32_t(frame));
  s->loopCounter = play;
}

void StartChannel(int32_t channel) {
  Current = channel;
  EndStage = 0;
  zvAudioChannel* c = &Audio.channels[channel];
  {
    std::lock_guard<std::mutex> hold(Audio.mixer.lock);
    Audio.halfIndex = 0;
  }
  FillHalf(0);
  if (Current < 0) return;
  zvMixerStart start = {channel, c->rate, c->volume << 10, 0x8000, 1, 0, 0};
  std::lock_guard<std::mutex> hold(Audio.mixer.lock);
  PlayMixerChannels(&Audio.mixer, &start, 1);
}

void HandleCommand(zvStreamCommand* m) {
  switch (m->command) {
    case ZV_STREAM_START:
      if (m->value >= 0 && m->value < ZV_MIXER_CHANNELS) StartChannel(m->value);
      break;
    case ZV_STREAM_STOP:
    case ZV_STREAM_PAUSE:
      if (Current >= 0 && (Audio.channels[Current].stream == m->object || Audio.channels[Current].module == m->object)) {
        if (m->command == ZV_STREAM_PAUSE) RewindToHeardFrame(Current);
        ReleaseMusicChannel(Current);
      }
      FillsPending.store(0);
      break;
    case ZV_STREAM_SEEK: SeekStream(static_cast<zvSoundStream*>(m->object), uint32_t(m->value)); break;
    case ZV_STREAM_TIME: m->value = int32_t(StreamTimeMs(static_cast<zvSoundStream*>(m->object))); break;
    default: break;
  }
}

void StreamingTask(void*) {
  pthread_setname_np(pthread_self(), "zv streaming");  // the host allows 15 characters
  for (;;) {
    Wake.acquire();
    while (FillsPending.load() > 0) {
      int32_t index;
      {
        std::lock_guard<std::mutex> hold(Audio.mixer.lock);
        index = Audio.halfIndex;
      }
      FillHalf(index);
      FillsPending.fetch_sub(1);
    }
    zvStreamCommand* m;
    {
      std::lock_guard<std::mutex> hold(MailLock);
      m = Mail;
      Mail = nullptr;
    }
    if (m == nullptr) continue;
    bool quit = m->command == ZV_STREAM_QUIT;
    if (!quit) HandleCommand(m);
    Answered.release();
    if (quit) break;
  }
  if (Current >= 0) ReleaseMusicChannel(Current);
}

}  // namespace

int32_t StartStreamingTask() {
  if (Running.load()) return 0;
  if (StartHostThread(&Task, StreamingTask, nullptr) != 0) return ZV_ERR_ADD_TASK;
  Running.store(true);
  return 0;
}

int StreamingTaskRunning() { return Running.load(); }

int32_t SendStreamCommand(uint32_t command, void* object, int32_t value) {
  if (!Running.load()) return 0;
  std::lock_guard<std::mutex> one(SendLock);
  zvStreamCommand m = {object, value, command, 0};
  {
    std::lock_guard<std::mutex> hold(MailLock);
    Mail = &m;
  }
  Wake.release();
  Answered.acquire();
  if (command == ZV_STREAM_TIME) return m.value;
  return m.command == ZV_STREAM_RESULT ? m.result : 0;
}

int64_t StreamPositionMs(zvSoundStream* s) {
  if (!Running.load()) return StreamTimeMs(s);
  return SendStreamCommand(ZV_STREAM_TIME, s, 0);
}

void StopStreamingTask() {
  if (!Running.load()) return;
  SendStreamCommand(ZV_STREAM_QUIT, nullptr, 0);
  JoinHostThread(Task);
  Task = nullptr;
  Running.store(false);
}

void SignalStreamBuffer() {
  FillsPending.fetch_add(1);
  Wake.release();
}

void SettleStreamBuffers() {
  while (FillsPending.load() > 0 && Running.load()) std::this_thread::yield();
}
