// Music on the audio output: one music at a time through the double buffer
// (sounds 1 and 2) that the streaming task fills.
#include <cstdlib>

#include "base/error_codes.h"
#include "base/owned_memory.h"
#include "sound/audio_internal.h"
#include "sound/audio_output.h"
#include "sound/module_player.h"
#include "sound/music_file.h"
#include "sound/sound_stream.h"

// Makes the two halves (loaded as sounds 1 and 2) and the streaming task's
// work area: 0 or 1000.
static int32_t AllocStreamBuffers(int32_t type, int32_t framesPerHalf, int32_t bytesPerFrame) {
  // The size is computed in 64 bits so that a large frame count times the frame size cannot wrap.
  // A size of zero or less, or one above 1 << 26 bytes, is refused as out of memory before
  // anything is allocated.
  int64_t bytes = int64_t(framesPerHalf) * bytesPerFrame;
  if (bytes <= 0 || bytes > (int64_t(1) << 26)) return ZV_ERR_OUT_OF_MEMORY;
  // Each buffer is zero-filled and held by zvOwnedMemory, so an early return releases whatever was
  // already made.
  auto zeroed = [&] { return zvOwnedMemory<uint8_t>(static_cast<uint8_t*>(std::calloc(1, size_t(bytes)))); };
  zvOwnedMemory<uint8_t> a = zeroed(), b = zeroed(), fill = zeroed();
  // The check comes only after all three allocations were tried, and a single failure returns
  // without touching Audio.
  if (!a || !b || !fill) return ZV_ERR_OUT_OF_MEMORY;
  // The pointers are published and sounds 1 and 2 are loaded under the mixer lock, so the mixer
  // never sees a half-set pair. release() hands ownership over to Audio.
  std::lock_guard<std::mutex> hold(Audio.mixer.lock);
  Audio.halves[0] = a.release();
  Audio.halves[1] = b.release();
  Audio.fill = fill.release();
  LoadMixerSound(&Audio.mixer, 1, type, Audio.halves[0], framesPerHalf);
  LoadMixerSound(&Audio.mixer, 2, type, Audio.halves[1], framesPerHalf);
  return 0;
}

// Returns 0 without doing anything when the output is closed or the object is null. The channel is
// claimed and filled under the mixer lock, the buffers are allocated after that lock is dropped,
// and only then is the streaming task told to start.
int32_t StartMusicChannel(int32_t kind, void* object, int32_t id, int32_t loops, int32_t volume) {
  if (!Audio.open || object == nullptr) return 0;
  if (volume < 0) volume = 0;
  if (volume > 64) volume = 64;
  // These defaults serve the module path. By the formula used for streams below, type 3 is 16-bit
  // stereo, which matches the int16 pairs of 4 bytes a module renders.
  int32_t channel = -1, type = 3, framesPerHalf = 0, bytesPerFrame = 4;
  {
    std::lock_guard<std::mutex> hold(Audio.mixer.lock);
    for (int32_t i = 0; i < ZV_MIXER_CHANNELS && channel < 0; i++) {
      if (Audio.channels[i].state == ZV_CHANNEL_FREE) channel = i;
    }
    if (channel < 0) return ZV_ERR_NO_AUDIO_CHANNEL;
    zvAudioChannel* c = &Audio.channels[channel];
    // ClearChannel zeroes every field, so nothing from the channel's earlier use remains.
    ClearChannel(c);
    c->id = id;
    c->volume = volume;
    if (kind == 2) {
      zvModulePlayer* player = static_cast<zvModulePlayer*>(object);
      // With loops -1 the player is not set up again and carries on where it stopped. Otherwise it
      // is rebuilt from its image under the module lock, so it cannot be rendered while it is
      // being reset.
      if (loops != -1) {
        std::lock_guard<std::mutex> module(Audio.moduleLock);
        InitModulePlayer(player, player->image, player->imageLength, ZV_MODULE_OUTPUT_RATE);
      }
      c->state = ZV_CHANNEL_MODULE;
      c->module = player;
      c->framesPerHalf = framesPerHalf = ZV_MODULE_HALF_FRAMES;
      c->rate = ZV_MODULE_OUTPUT_RATE;
    } else {
      zvSoundStream* s = static_cast<zvSoundStream*>(object);
      if (s->rate <= 0 || s->bytesPerFrame <= 0 || (s->bits != 8 && s->bits != 16)) {
        // The channel is cleared again so that it goes back to free before the error returns.
        ClearChannel(c);
        return ZV_ERR_UNKNOWN_MUSIC_FORMAT;
      }
      c->state = ZV_CHANNEL_STREAM;
      c->stream = s;
      // A decoder with a read unit gets halves of exactly that many frames; every other stream
      // gets ZV_STREAM_HALF_FRAMES.
      framesPerHalf = s->kind == ZV_SOUND_DECODER && s->framesPerReadUnit > 0 ? s->framesPerReadUnit
                                                                                : ZV_STREAM_HALF_FRAMES;
      c->framesPerHalf = framesPerHalf;
      c->rate = s->rate;
      bytesPerFrame = s->bytesPerFrame;
      // The type adds 2 for 16-bit and 1 for stereo, so 8-bit mono is 0, 8-bit stereo is 1, 16-bit
      // mono is 2 and 16-bit stereo is 3.
      type = (s->bits == 16 ? 2 : 0) + (s->channels == 2 ? 1 : 0);
      // With loops -1 the stream keeps its own loopsWanted and loopCounter, so a resume continues
      // the count it had.
      if (loops != -1) {
        s->loopsWanted = loops;
        s->loopCounter = 1;
      }
      c->passesTotal = s->loopsWanted;
      c->passesStarted = s->loopCounter > 0 ? s->loopCounter : 1;
    }
    c->bytesPerFrame = bytesPerFrame;
  }
  // AllocStreamBuffers takes the mixer lock itself, and std::mutex is not recursive, so this call
  // must stay outside the block above.
  int32_t code = AllocStreamBuffers(type, framesPerHalf, bytesPerFrame);
  if (code != 0) {
    std::lock_guard<std::mutex> hold(Audio.mixer.lock);
    // On failure the channel is freed, so that it does not stay in a music state with no buffers.
    ClearChannel(&Audio.channels[channel]);
    return code;
  }
  SendStreamCommand(ZV_STREAM_START, nullptr, channel);
  return 0;
}

static void EndMusicOutput(int32_t kind, void* object, uint32_t command) {
  if (!Audio.open || object == nullptr) return;
  // The task lets go of the buffer and frees it only once it has stopped
  // filling it; a stream that ended by itself has done so already.
  SendStreamCommand(command, object, 0);
  // Only a stream on stop is rewound to frame 0 with its counter reset to 1. Pause leaves both, so
  // a later start with loops -1 resumes.
  if (kind == 1 && command == ZV_STREAM_STOP) {
    zvSoundStream* s = static_cast<zvSoundStream*>(object);
    SeekStream(s, 0);
    s->loopCounter = 1;
  }
}

void StopMusicOutput(int32_t kind, void* object) { EndMusicOutput(kind, object, ZV_STREAM_STOP); }

void PauseMusicOutput(int32_t kind, void* object) { EndMusicOutput(kind, object, ZV_STREAM_PAUSE); }

int IsMusicPlaying(void* object) {
  std::lock_guard<std::mutex> hold(Audio.mixer.lock);
  return FindObjectChannel(object) >= 0;
}

int32_t SeekMusicOutput(int32_t kind, void* object, int32_t ms) {
  // Only streams (kind 1) can seek; a module always gets the range error.
  if (kind != 1 || object == nullptr || ms < 0) return ZV_ERR_SEEK_RANGE;
  zvSoundStream* s = static_cast<zvSoundStream*>(object);
  // The product needs 64 bits. For example, 90000 ms at 44100 Hz is 3969000000 before the
  // division, which gives frame 3969000.
  int64_t frame = int64_t(ms) * s->rate / 1000;
  if (frame < 0 || frame >= int64_t(s->frames)) return ZV_ERR_SEEK_RANGE;
  int32_t channel, id = 0, volume = 0;
  {
    // The id and volume are copied under the lock so that the restart can reuse them.
    std::lock_guard<std::mutex> hold(Audio.mixer.lock);
    channel = FindObjectChannel(object);
    if (channel >= 0) {
      id = Audio.channels[channel].id;
      volume = Audio.channels[channel].volume;
    }
  }
  if (channel >= 0) PauseMusicOutput(kind, object);  // keeps the plays left
  // While the task runs, the seek is sent as a command carrying the frame. Otherwise the stream is
  // moved directly.
  if (StreamingTaskRunning()) {
    SendStreamCommand(ZV_STREAM_SEEK, s, int32_t(frame));
  } else {
    SeekStream(s, uint32_t(frame));
  }
  // A playing stream restarts with loops -1 and its old id and volume; a stream that was not
  // playing is only repositioned.
  if (channel >= 0) return StartMusicChannel(kind, object, id, -1, volume);
  return 0;
}

void SetMusicVolumeOutput(int32_t kind, void* object, int32_t volume) {
  (void)kind;
  if (volume < 0) volume = 0;
  if (volume > 64) volume = 64;
  std::lock_guard<std::mutex> hold(Audio.mixer.lock);
  int32_t channel = FindObjectChannel(object);
  if (channel < 0) return;
  Audio.channels[channel].volume = volume;
  // Volume 0..64 becomes 0..65536. The pan 0x8000 is the value MixerPan gives for pan 128.
  SetMixerVolume(&Audio.mixer, channel, volume << 10, 0x8000);
}

int32_t ModuleOutputPosition(void* module, int32_t query, int32_t value) {
  // IsMusicPlaying releases the mixer lock before the module lock is taken, so this function never
  // holds both locks at once.
  if (module == nullptr || !IsMusicPlaying(module)) return -1;
  std::lock_guard<std::mutex> hold(Audio.moduleLock);
  return ModulePosition(static_cast<zvModulePlayer*>(module), query, value);
}
