// The audio output's samples, its opening and closing, and the sound hook.
#include "sound/audio_output.h"

#include <climits>
#include <cstring>

#include "base/error_codes.h"
#include "player/broker.h"
#include "platform/audio/audio_device.h"
#include "platform/audio/sound_events.h"
#include "sound/audio_internal.h"
#include "sound/sample_file.h"

// This is the one shared output state that every function in these files reads and changes.
zvAudioOutput Audio;

// The master volume's full scale: 8.0, for a stereo output with panning.
static const int64_t MASTER_SCALE = 0x80000;

// ZV_CHANNEL_FREE is 1, not 0, so a merely zeroed channel would not count as free; the state has
// to be set after the memset.
void ClearChannel(zvAudioChannel* c) {
  std::memset(c, 0, sizeof *c);
  c->state = ZV_CHANNEL_FREE;
}

// Only STREAM and MODULE channels can match, and the lowest index wins. Every caller shown holds
// the mixer lock.
int32_t FindObjectChannel(const void* object) {
  for (int32_t i = 0; i < ZV_MIXER_CHANNELS; i++) {
    const zvAudioChannel* c = &Audio.channels[i];
    if ((c->state == ZV_CHANNEL_STREAM && c->stream == object) ||
        (c->state == ZV_CHANNEL_MODULE && c->module == object))
      return i;
  }
  return -1;
}

// Pan 0..255 maps onto 0..0x10000. 128 is exactly 0x8000, 255 or more gives 0x10000, and 0 or less
// gives 0. Anything else is multiplied by 257, so 127 gives 32639 and 254 gives 65278.
static int32_t MixerPan(int32_t pan) {
  if (pan == 128) return 0x8000;
  if (pan >= 255) return 0x10000;
  return pan <= 0 ? 0 : pan * 257;
}

static void PostSampleEvent(const zvAudioChannel* c, int32_t type) {
  // The time is counted from passesStarted, which begins at 1. For example, with passesStarted 4
  // and passMs 250 the time is 500 and the reported pass count is 3; an end event also adds
  // remainderMs.
  int64_t time = int64_t(c->passesStarted - 2) * c->passMs;
  if (type == ZV_SOUND_SAMPLE_END) time += c->remainderMs;
  if (time > INT32_MAX) time = INT32_MAX;
  PostSoundEvent(ZV_EVENTS_FROM_HOOK, type, c->id, int32_t(time), c->passesStarted - 1);
}

// Called by the mixer, with the mixer held, whenever a channel starts a sound.
static void SoundHook(void*, int32_t channel) {
  // The hook is called with the mixer already held, so it changes channels without locking.
  zvAudioChannel* c = &Audio.channels[channel];
  zvMixer* m = &Audio.mixer;
  switch (c->state) {
    case ZV_CHANNEL_SAMPLE:
      // A channel marked ending has just started the silent sound set after its last pass. It
      // posts the end event if that is wanted, then is freed.
      if (c->ending) {
        if (Audio.wantEnd.load()) PostSampleEvent(c, ZV_SOUND_SAMPLE_END);
        ClearChannel(c);
        return;
      }
      c->passStartFrame = m->frameNow;
      // Trace with passesTotal 2. The first call raises passesStarted to 2 and gives the channel
      // lastPassFrames. The second call marks the channel ending, raises the count to 3 and sets
      // no sound. The third call ends it. With passesTotal 0 the count never matches, so the
      // sample repeats until it is stopped.
      if (c->passesStarted == c->passesTotal) {
        c->ending = 1;
        c->passesStarted++;
        SetMixerSound(m, channel, ZV_MIXER_NOSOUND, 0, 0, 0);
      } else {
        if (c->passesStarted < INT32_MAX) c->passesStarted++;
        if (c->passesStarted == c->passesTotal) SetMixerSound(m, channel, c->sound, 0, c->lastPassFrames, 0);
      }
      if (Audio.wantLoop.load()) PostSampleEvent(c, ZV_SOUND_SAMPLE_LOOP);
      return;
    case ZV_CHANNEL_MODULE:
    case ZV_CHANNEL_STREAM:
      // Each start flips halfIndex, so sounds 1 and 2 alternate: index 1 selects sound 2 and index
      // 0 selects sound 1. The streaming task is then signalled to refill.
      Audio.halfIndex ^= 1;
      SetMixerSound(m, channel, 1 + Audio.halfIndex, 0, 0, 0);
      SignalStreamBuffer();
      return;
    default: return;
  }
}

int32_t StartAudioBackend() {
  std::memset(Audio.soundSlots, 0, sizeof Audio.soundSlots);
  for (zvAudioChannel& c : Audio.channels) ClearChannel(&c);
  Audio.open = 0;
  Audio.queuedCount = 0;
  PrepareAudioCapture();
  return StartStreamingTask();
}

int32_t OpenAudio(int32_t masterVolume) {
  if (Audio.open) return 0;
  if (masterVolume < 0) masterVolume = 0;
  if (masterVolume > 64) masterVolume = 64;
  // The event pools are opened before the device and closed again if the device fails to open.
  OpenSoundEventPools();
  {
    std::lock_guard<std::mutex> hold(Audio.mixer.lock);
    InitMixer(&Audio.mixer, SoundHook, nullptr);
    for (zvAudioChannel& c : Audio.channels) ClearChannel(&c);
    // 0x80000 / 64 is 0x2000 per step, so volume 64 gives 0x80000 and volume 32 gives 0x40000.
    Audio.masterVolume = int32_t(MASTER_SCALE / 64 * masterVolume);
    Audio.mixer.masterVolume = Audio.masterVolume;
    Audio.halves[0] = Audio.halves[1] = nullptr;
    Audio.fill = nullptr;
    Audio.halfIndex = 0;
  }
  if (OpenAudioDevice(&Audio.mixer, SettleStreamBuffers) != 0) {
    CloseSoundEventPools();
    return ZV_ERR_AUDIO;
  }
  // The open flag is set only after the device opens, so that the functions that check it refuse
  // to work until then.
  Audio.open = 1;
  return 0;
}

int AudioIsOpen() { return Audio.open; }

void ShutdownAudioBackend() {
  // The streaming task is stopped before the device closes.
  StopStreamingTask();
  if (Audio.open) {
    CloseAudioDevice();
    CloseSoundEventPools();
    Audio.open = 0;
  }
  ReleaseAudioCapture();
  for (zvAudioChannel& c : Audio.channels) ClearChannel(&c);
  std::memset(Audio.soundSlots, 0, sizeof Audio.soundSlots);
}

int32_t LoadSampleSound(zvSampleBuffer* buffer) {
  // Sound numbers are searched from 3 upward because 1 and 2 hold the music halves.
  for (int32_t n = ZV_FIRST_SAMPLE_SOUND; n < ZV_MIXER_SOUNDS; n++) {
    if (Audio.soundSlots[n]) continue;
    int32_t type = (buffer->bits == 16 ? 2 : 0) + (buffer->channels == 2 ? 1 : 0);
    // A bad buffer is noticed only once a free slot is found, and it returns the same code as a
    // full table.
    if (buffer->frames <= 0 || buffer->data == nullptr) return ZV_ERR_SAMPLE_TO_SOUND_CARD;
    std::lock_guard<std::mutex> hold(Audio.mixer.lock);
    LoadMixerSound(&Audio.mixer, n, type, buffer->data, buffer->frames);
    Audio.soundSlots[n] = 1;
    // The buffer keeps its sound number; 0 means not loaded, which QueueSampleChannel rejects.
    buffer->sound = n;
    return 0;
  }
  return ZV_ERR_SAMPLE_TO_SOUND_CARD;
}

void UnloadSampleSound(zvSampleBuffer* buffer) {
  int32_t n = buffer->sound;
  // Numbers out of range or already unloaded are ignored, so a second call does nothing.
  if (n < ZV_FIRST_SAMPLE_SOUND || n >= ZV_MIXER_SOUNDS || !Audio.soundSlots[n]) return;
  std::lock_guard<std::mutex> hold(Audio.mixer.lock);
  UnloadMixerSound(&Audio.mixer, n);
  Audio.soundSlots[n] = 0;
  buffer->sound = 0;
}

// The channel is only marked QUEUED here. Its start record goes into Audio.queued, and
// StartQueuedSamples starts all queued records together.
int32_t QueueSampleChannel(zvSampleBuffer* buffer, int32_t id, int32_t pitch, int32_t volume, int32_t pan,
                           int32_t time, int32_t repeats) {
  if (pitch <= 0 || buffer == nullptr || buffer->frames <= 0 || buffer->sound == 0) return ZV_ERR_WRONG_USAGE;
  if (time != -1 && time <= 0) return ZV_ERR_WRONG_USAGE;
  if (repeats < 0) return ZV_ERR_WRONG_USAGE;
  std::lock_guard<std::mutex> hold(Audio.mixer.lock);
  int32_t channel = -1;
  for (int32_t i = 0; i < ZV_MIXER_CHANNELS && channel < 0; i++) {
    if (Audio.channels[i].state == ZV_CHANNEL_FREE) channel = i;
  }
  if (channel < 0) return ZV_ERR_NO_AUDIO_CHANNEL;
  zvAudioChannel* c = &Audio.channels[channel];
  ClearChannel(c);
  c->state = ZV_CHANNEL_QUEUED;
  c->sampleBuffer = buffer;
  c->id = id;
  c->sound = buffer->sound;
  c->passesStarted = 1;
  int64_t frames = buffer->frames;
  // passMs is the length of one pass in milliseconds; for example, 22050 frames at pitch 11025
  // gives 2000.
  c->passMs = frames * 1000 / pitch;
  if (time == -1) {
    c->passesTotal = repeats;
    c->remainderMs = c->passMs;
    c->lastPassFrames = frames;
  } else {
    // In frames, so that a time of whole passes adds no empty pass.
    int64_t timeFrames = int64_t(time) * pitch / 1000;
    if (timeFrames < 1) timeFrames = 1;
    // The pass count is the time in frames rounded up. With 1000 frames and pitch 1000, a time of
    // 2500 gives 3 passes, a last pass of 500 frames and remainderMs 500. A time of 2000 gives 2
    // full passes.
    int64_t passes = (timeFrames + frames - 1) / frames;
    if (passes > INT32_MAX) passes = INT32_MAX;
    c->passesTotal = int32_t(passes);
    c->lastPassFrames = timeFrames - (passes - 1) * frames;
    if (c->lastPassFrames < 1 || c->lastPassFrames > frames) c->lastPassFrames = frames;
    c->remainderMs = int64_t(time) - (passes - 1) * c->passMs;
    if (c->remainderMs < 0) c->remainderMs = 0;
  }
  if (volume < 0) volume = 0;
  if (volume > 64) volume = 64;
  zvMixerStart& s = Audio.queued[Audio.queuedCount++];
  s.channel = channel;
  s.frequency = pitch;
  s.volume = volume << 10;
  s.pan = MixerPan(pan);
  s.sound = c->sound;
  s.offset = 0;
  // A one-pass channel starts already cut to lastPassFrames. Any other starts at full length, and
  // the hook shortens its last pass.
  s.length = c->passesTotal == 1 ? c->lastPassFrames : frames;
  return 0;
}

void StartQueuedSamples() {
  std::lock_guard<std::mutex> hold(Audio.mixer.lock);
  // States become SAMPLE before the mixer starts the channels, so the hook handles them from their
  // first start.
  for (int32_t i = 0; i < Audio.queuedCount; i++) Audio.channels[Audio.queued[i].channel].state = ZV_CHANNEL_SAMPLE;
  PlayMixerChannels(&Audio.mixer, Audio.queued, Audio.queuedCount);
  Audio.queuedCount = 0;
}

void CancelQueuedSamples() {
  std::lock_guard<std::mutex> hold(Audio.mixer.lock);
  // Only the channels are freed, because the mixer was never given these records.
  for (int32_t i = 0; i < Audio.queuedCount; i++) ClearChannel(&Audio.channels[Audio.queued[i].channel]);
  Audio.queuedCount = 0;
}

void StopSampleChannels(zvSampleBuffer* buffer) {
  std::lock_guard<std::mutex> hold(Audio.mixer.lock);
  for (int32_t i = 0; i < ZV_MIXER_CHANNELS; i++) {
    zvAudioChannel* c = &Audio.channels[i];
    // A null buffer matches every playing sample channel. Queued channels are never touched.
    bool match = buffer != nullptr ? (c->state == ZV_CHANNEL_SAMPLE && c->sampleBuffer == buffer)
                                   : c->state == ZV_CHANNEL_SAMPLE;
    if (!match) continue;
    SetMixerSound(&Audio.mixer, i, ZV_MIXER_NOSOUND, 0, 0, 1);
    ClearChannel(c);
  }
}

void SetSampleChannelParams(zvSampleBuffer* buffer, int32_t rate, int32_t volume, int32_t pan) {
  std::lock_guard<std::mutex> hold(Audio.mixer.lock);
  for (int32_t i = 0; i < ZV_MIXER_CHANNELS; i++) {
    zvAudioChannel* c = &Audio.channels[i];
    if (c->state != ZV_CHANNEL_SAMPLE || c->sampleBuffer != buffer) continue;
    // Any rate of 0 or less takes the volume and panning branch, not only -1.
    if (rate > 0) {
      SetMixerFrequency(&Audio.mixer, i, rate);
    } else {
      SetMixerVolume(&Audio.mixer, i, (volume < 0 ? 0 : volume > 64 ? 64 : volume) << 10, MixerPan(pan));
    }
  }
}

int IsSampleBufferPlaying(zvSampleBuffer* buffer) {
  std::lock_guard<std::mutex> hold(Audio.mixer.lock);
  for (const zvAudioChannel& c : Audio.channels) {
    // Queued channels count as playing here, unlike in GetSampleChannelPosition.
    if ((c.state == ZV_CHANNEL_SAMPLE || c.state == ZV_CHANNEL_QUEUED) && c.sampleBuffer == buffer) return 1;
  }
  return 0;
}

void GetSampleChannelPosition(zvSampleBuffer* buffer, int32_t* ms, int32_t* passes) {
  *ms = -1;
  *passes = -1;
  std::lock_guard<std::mutex> hold(Audio.mixer.lock);
  // The milliseconds are the frames mixed since the current pass started, converted at
  // ZV_MIXER_RATE; the first matching channel answers.
  for (const zvAudioChannel& c : Audio.channels) {
    if (c.state != ZV_CHANNEL_SAMPLE || c.sampleBuffer != buffer) continue;
    *ms = int32_t((Audio.mixer.framesMixed - c.passStartFrame) * 1000 / ZV_MIXER_RATE);
    *passes = c.passesStarted - 1;
    return;
  }
}

// Unknown tags are ignored. The flags are atomics because the hook reads them.
void SetSoundEventFlag(uint32_t tag, int32_t wanted) {
  switch (tag) {
    case ZVA_ON_SAMPLE_LOOP: Audio.wantLoop.store(wanted != 0); break;
    case ZVA_ON_SAMPLE_END: Audio.wantEnd.store(wanted != 0); break;
    case ZVA_ON_MUSIC_END: Audio.wantMusicEnd.store(wanted != 0); break;
    default: break;
  }
}

void SetMasterVolumeOutput(int32_t volume) {
  if (!Audio.open) return;
  if (volume < 0) volume = 0;
  if (volume > 64) volume = 64;
  std::lock_guard<std::mutex> hold(Audio.mixer.lock);
  // Only the mixer's volume changes; Audio.masterVolume keeps the value set at open.
  Audio.mixer.masterVolume = int32_t(MASTER_SCALE / 64 * volume);
}
