// The sound library's music commands: one music plays at a time; the music
// paused last can be resumed without naming it.
#include <cstdlib>

#include "base/error_codes.h"
#include "player/linked_file_names.h"
#include "platform/files/chunk_file.h"
#include "platform/system/waits.h"
#include "player/runtime.h"
#include "player/status_console.h"
#include "sound/audio_output.h"
#include "sound/music_file.h"
#include "sound/sound_objects.h"
#include "sound/sound_stream.h"
#include "vm/state.h"

void FreeMusic(zvMusic* m) {
  // The walk keeps a pointer to the link, so unlinking the head needs no special case; the output
  // is stopped and the resume target cleared before the object and the record are freed.
  for (zvMusic** link = &SoundLib.musics; *link != nullptr; link = &(*link)->next) {
    if (*link == m) {
      *link = m->next;
      break;
    }
  }
  if (SoundLib.playing == m) {
    StopMusicOutput(m->kind, m->object);
    SoundLib.playing = nullptr;
  }
  if (SoundLib.pausedLast == m) SoundLib.pausedLast = nullptr;
  FreeMusicObject(m->kind, m->object);
  std::free(m);
}

VmCommandResult OpenMusic(VmThread* L) {
  CheckArgCount(L, 2, 2);
  int32_t id = CheckIntArg(L, 1);
  const char* name = CheckFileNameArg(L, 2);
  if (SoundLib.disabled) return 0;
  // Every music already under this id is freed, until FindMusic finds none, so a new open replaces
  // the old one.
  for (zvMusic* old; (old = FindMusic(id)) != nullptr;) FreeMusic(old);
  // When audio cannot start, the command returns 0 without opening anything.
  if (!EnsureAudio()) return 0;
  ShowStatusLine("Loading music %s", name, 1);
  int32_t kind = 0;
  void* object = nullptr;
  int32_t code = OpenMusicFile(name, &kind, &object);
  if (code != 0) return code;
  zvMusic* m = static_cast<zvMusic*>(std::calloc(1, sizeof(zvMusic)));
  // If the record cannot be allocated, the opened object is freed before out of memory is
  // reported.
  if (m == nullptr) {
    FreeMusicObject(kind, object);
    return ZV_ERR_OUT_OF_MEMORY;
  }
  *m = {nullptr, object, kind, id, 64, 0};
  // New musics are appended at the end of the list.
  zvMusic** link = &SoundLib.musics;
  while (*link != nullptr) link = &(*link)->next;
  *link = m;
  ShowStatusDone();
  return 0;
}

VmCommandResult CloseMusic(VmThread* L) {
  CheckArgCount(L, 1, 1);
  int32_t id = CheckIntArg(L, 1);
  if (SoundLib.disabled) return 0;
  zvMusic* m = FindMusic(id);
  if (m == nullptr) return ZV_ERR_NO_MUSIC;
  FreeMusic(m);
  return 0;
}

// pausedLast is left alone here; PlayMusic and ResumeMusic reset it themselves.
static void StopPlayingMusic() {
  if (SoundLib.playing != nullptr) StopMusicOutput(SoundLib.playing->kind, SoundLib.playing->object);
  SoundLib.playing = nullptr;
}

VmCommandResult PlayMusic(VmThread* L) {
  CheckArgCount(L, 1, 2);
  int32_t id = CheckIntArg(L, 1);
  int32_t times = GetOptionalIntArg(L, 2, 1);
  if (SoundLib.disabled) return 0;
  zvMusic* m = FindMusic(id);
  if (m == nullptr) return ZV_ERR_NO_MUSIC;
  // times is checked only after the id is found; 0 and above pass.
  if (times < 0) return ZV_ERR_WRONG_USAGE;
  StopPlayingMusic();
  // A paused music that is played again starts from its start.
  if (m->kind == 1) {
    SeekStream(static_cast<zvSoundStream*>(m->object), 0);
  }
  // Only streams (kind 1) get the repeat count; other kinds are passed 0.
  int32_t code = StartMusicChannel(m->kind, m->object, m->id, m->kind == 1 ? times : 0, m->volume);
  if (code != 0) return code;
  SoundLib.playing = m;
  m->paused = 0;
  // Playing any music forgets the paused one, so ResumeMusic without an id has nothing to resume,
  // but ResumeMusic by id still works for a music marked paused.
  SoundLib.pausedLast = nullptr;
  return 0;
}

// The music a StopMusic or PauseMusic names: the playing one without id.
static int32_t SelectPlaying(VmThread* L, zvMusic** out) {
  CheckArgCount(L, 0, 1);
  bool named = VmGetTop(L) >= 1;
  int32_t id = named ? CheckIntArg(L, 1) : 0;
  // -1 means sound is disabled, and callers turn it into success; positive codes are errors that
  // they return.
  if (SoundLib.disabled) return -1;
  if (!named) {
    if (SoundLib.playing == nullptr) return ZV_ERR_WRONG_USAGE;
    *out = SoundLib.playing;
    return 0;
  }
  zvMusic* m = FindMusic(id);
  if (m == nullptr) return ZV_ERR_NO_MUSIC;
  // A named music that is not the playing one is an error, with its id stored for the message.
  if (m != SoundLib.playing) {
    SetErrorArgNumber(id);
    return ZV_ERR_MUSIC_NOT_PLAYING;
  }
  *out = m;
  return 0;
}

VmCommandResult StopMusic(VmThread* L) {
  zvMusic* m = nullptr;
  int32_t code = SelectPlaying(L, &m);
  if (code != 0) return code < 0 ? 0 : code;
  StopMusicOutput(m->kind, m->object);
  SoundLib.playing = nullptr;
  // Stopping also drops the resume target.
  SoundLib.pausedLast = nullptr;
  return 0;
}

VmCommandResult PauseMusic(VmThread* L) {
  zvMusic* m = nullptr;
  int32_t code = SelectPlaying(L, &m);
  if (code != 0) return code < 0 ? 0 : code;
  PauseMusicOutput(m->kind, m->object);
  // The paused music no longer counts as playing, and it becomes the one ResumeMusic takes without
  // an id.
  SoundLib.playing = nullptr;
  m->paused = 1;
  SoundLib.pausedLast = m;
  return 0;
}

VmCommandResult ResumeMusic(VmThread* L) {
  CheckArgCount(L, 0, 1);
  bool named = VmGetTop(L) >= 1;
  int32_t id = named ? CheckIntArg(L, 1) : 0;
  if (SoundLib.disabled) return 0;
  zvMusic* m = SoundLib.pausedLast;
  if (named) {
    if ((m = FindMusic(id)) == nullptr) return ZV_ERR_NO_MUSIC;
  } else if (m == nullptr) {
    return ZV_ERR_WRONG_USAGE;
  }
  // A music that was never paused, or has been played since, cannot be resumed.
  if (!m->paused) return ZV_ERR_MUSIC_NOT_PAUSED;
  StopPlayingMusic();
  // Unlike PlayMusic, this passes -1 as the count and does not rewind the stream.
  int32_t code = StartMusicChannel(m->kind, m->object, m->id, -1, m->volume);
  if (code != 0) return code;
  SoundLib.playing = m;
  m->paused = 0;
  SoundLib.pausedLast = nullptr;
  return 0;
}

VmCommandResult SeekMusic(VmThread* L) {
  CheckArgCount(L, 2, 2);
  int32_t id = CheckIntArg(L, 1);
  int32_t ms = CheckIntArg(L, 2);
  if (SoundLib.disabled) return 0;
  zvMusic* m = FindMusic(id);
  if (m == nullptr) return ZV_ERR_NO_MUSIC;
  if (m->kind != 1) return ZV_ERR_MUSIC_FORMAT_UNSUPPORTED;
  const zvSoundStream* s = static_cast<const zvSoundStream*>(m->object);
  // The length is frames*1000/rate in 64 bits; for example, 441000 frames at 44100 Hz give 10000
  // ms, so ms must lie in 0..9999.
  int64_t lengthMs = s->rate > 0 ? int64_t(s->frames) * 1000 / s->rate : 0;
  if (ms < 0 || ms >= lengthMs) return ZV_ERR_SEEK_RANGE;
  return SeekMusicOutput(m->kind, m->object, ms);
}

VmCommandResult SetMusicVolume(VmThread* L) {
  CheckArgCount(L, 2, 2);
  int32_t id = CheckIntArg(L, 1);
  int32_t volume = CheckNumberOrPercentArg(L, 2, 64, 0);
  if (SoundLib.disabled) return 0;
  zvMusic* m = FindMusic(id);
  if (m == nullptr) return ZV_ERR_NO_MUSIC;
  // The clamped volume is kept on the record, so a music that is not playing gets it on its next
  // start.
  m->volume = volume < 0 ? 0 : volume > 64 ? 64 : volume;
  if (SoundLib.playing == m) SetMusicVolumeOutput(m->kind, m->object, m->volume);
  return 0;
}

VmCommandResult IsMusic(VmThread* L) {
  CheckArgCount(L, 1, 1);
  const char* name = CheckFileNameArg(L, 1);
  const char* format = "Unknown";
  bool is = IsMusicFile(name, &format);
  VmPushNumber(L, is ? 1 : 0);
  VmPushString(L, format != nullptr ? format : "Unknown");
  return 2;
}

// The playing module, or null when no music plays or it is no module.
static void* PlayingModule() {
  zvMusic* m = SoundLib.playing;
  return m != nullptr && m->kind == 2 ? m->object : nullptr;
}

static VmCommandResult PushModulePosition(VmThread* L, int32_t query) {
  CheckArgCount(L, 0, 0);
  void* module = PlayingModule();
  // -1 is pushed when no module plays.
  VmPushNumber(L, module != nullptr ? ModuleOutputPosition(module, query, 0) : -1);
  return 1;
}

VmCommandResult GetPatternPosition(VmThread* L) { return PushModulePosition(L, 1); }

VmCommandResult GetSongPosition(VmThread* L) { return PushModulePosition(L, 2); }

VmCommandResult PlaySubsong(VmThread* L) {
  CheckArgCount(L, 1, 1);
  int32_t position = CheckIntArg(L, 1);
  // Some music must be playing, but with a stream this does nothing and still succeeds.
  if (SoundLib.playing == nullptr) return ZV_ERR_WRONG_USAGE;
  if (void* module = PlayingModule()) ModuleOutputPosition(module, 0, position);
  return 0;
}

// Waits until the playing module's row (query 1) or song position (2) has
// reached the value; returns at once when no module plays, and when the
// music stops meanwhile.
static VmCommandResult WaitModulePosition(VmThread* L, int32_t query) {
  CheckArgCount(L, 1, 1);
  int32_t value = CheckIntArg(L, 1);
  while (vmEngine.QuitFlag == 0) {
    void* module = PlayingModule();
    if (module == nullptr) return 0;
    int32_t now = ModuleOutputPosition(module, query, 0);
    // A negative answer also ends the wait.
    if (now < 0 || now >= value) return 0;
    // The loop polls every 10 ms while it handles events, and a nonzero answer from the delay ends
    // the wait.
    if (DelayWithEvents(L, 10) != 0) return 0;
  }
  return 0;
}

VmCommandResult WaitPatternPosition(VmThread* L) { return WaitModulePosition(L, 1); }

VmCommandResult WaitSongPosition(VmThread* L) { return WaitModulePosition(L, 2); }
