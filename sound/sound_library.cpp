// The sound library: samples, the library's life and its attributes. The
// music commands are in music_commands.cpp.
//
// While sound is disabled (NOSOUND, or a failed first opening of the audio
// output) every command checks its arguments and does nothing else.
#include "sound/sound_library.h"

#include <cstdio>
#include <cstdlib>

#include "base/error_codes.h"
#include "base/owned_memory.h"
#include "player/broker.h"
#include "player/linked_file_names.h"
#include "platform/files/chunk_file.h"
#include "platform/system/waits.h"
#include "player/runtime.h"
#include "player/status_console.h"
#include "sound/audio_output.h"
#include "sound/music_file.h"
#include "sound/sample_file.h"
#include "sound/sound_constants.h"
#include "sound/sound_objects.h"
#include "sound/sound_stream.h"
#include "vm/state.h"

// The library's only state: StartSoundLibrary resets it and CloseSoundLibrary clears it.
zvSoundLibrary SoundLib;

// The position constants of the graphics library, taken exactly by SetPanning.
enum { POSITION_CENTER = -100000, POSITION_LEFT = -90000, POSITION_RIGHT = -80000 };

// The list is searched in order, and the first sample with the id is returned; on a miss the id is
// set as the error's argument.
zvSample* FindSample(int32_t id) {
  for (zvSample* s = SoundLib.samples; s != nullptr; s = s->next) {
    if (s->id == id) return s;
  }
  SetErrorArgNumber(id);
  return nullptr;
}

zvMusic* FindMusic(int32_t id) {
  for (zvMusic* m = SoundLib.musics; m != nullptr; m = m->next) {
    if (m->id == id) return m;
  }
  SetErrorArgNumber(id);
  return nullptr;
}

// After a failed open, disabled is set, so later commands return at their disabled check without
// trying the device again.
bool EnsureAudio() {
  if (AudioIsOpen()) return true;
  if (OpenAudio(SoundLib.masterVolume) == 0) return true;
  SoundLib.disabled = 1;
  return false;
}

// The record is unlinked if found. Its channels are stopped and its mixer sound unloaded before
// the buffer memory is freed.
static void FreeSampleRecord(zvSample* s) {
  for (zvSample** link = &SoundLib.samples; *link != nullptr; link = &(*link)->next) {
    if (*link == s) {
      *link = s->next;
      break;
    }
  }
  StopSampleChannels(s->buffer);
  UnloadSampleSound(s->buffer);
  FreeSampleBuffer(s->buffer);
  std::free(s);
}

// The sample takes the buffer; it is freed when the sample cannot be made.
static int32_t AppendSample(int32_t id, zvSampleBuffer* given, int32_t pitch, int32_t formatCode, int64_t length) {
  // The buffer is owned from the first line on, so every early return frees it.
  zvOwnedSampleBuffer buffer(given);
  zvOwnedMemory<zvSample> s(static_cast<zvSample*>(std::calloc(1, sizeof(zvSample))));
  if (s == nullptr) return ZV_ERR_OUT_OF_MEMORY;
  // The mixer must accept the sound before the record is filled; if it fails, the new record and
  // the buffer are both freed.
  int32_t code = LoadSampleSound(buffer.get());
  if (code != 0) return code;
  *s = {nullptr, buffer.release(), 64, pitch, formatCode, int32_t(length > INT32_MAX ? INT32_MAX : length), 128, id};
  // The new record goes at the tail, so the list keeps the order of creation.
  zvSample** link = &SoundLib.samples;
  while (*link != nullptr) link = &(*link)->next;
  *link = s.release();
  return 0;
}

static VmCommandResult LoadSample(VmThread* L) {
  CheckArgCount(L, 2, 2);
  int32_t id = CheckIntArg(L, 1);
  const char* name = CheckFileNameArg(L, 2);
  // The arguments are checked even while sound is disabled; only then is the device opened if
  // needed.
  if (SoundLib.disabled || !EnsureAudio()) return 0;
  // Every sample with this id is freed, so the new one does not sit beside an old one with the
  // same id.
  for (zvSample* old; (old = FindSample(id)) != nullptr;) FreeSampleRecord(old);
  ShowStatusLine("Loading sample %s", name, 1);
  zvSampleBuffer* buffer = nullptr;
  uint32_t length = 0;
  int32_t rate = 0, formatCode = 0;
  int32_t code = LoadSampleFile(name, &buffer, &length, &rate, &formatCode);
  if (code != 0) return code;
  zvOwnedSampleBuffer loaded(buffer);
  // A file with no usable rate is turned away; loaded frees the buffer on this return.
  if (rate <= 0) return ZV_ERR_WRONG_USAGE;
  // The file's rate becomes the sample's pitch.
  code = AppendSample(id, loaded.release(), rate, formatCode, length);
  if (code == 0) ShowStatusDone();
  return code;
}

// CreateSample (id, table, pitch): signed 8-bit values from index 0 up to
// the first nil.
static VmCommandResult CreateSample(VmThread* L) {
  CheckArgCount(L, 3, 3);
  int32_t id = CheckIntArg(L, 1);
  CheckTableArg(L, 2);
  int32_t pitch = CheckIntArg(L, 3);
  if (SoundLib.disabled) return 0;
  int32_t count = 0;
  // Entries are counted from index 0 up to the first nil, capped at INT32_MAX: a table with values
  // at 0, 1 and 2 gives 3.
  for (;; count++) {
    VmRawGetInt(L, 2, count);
    int type = VmType(L, -1);
    VmPop(L, 1);
    if (type == VM_TNIL || count == INT32_MAX) break;
  }
  // An empty table or a non-positive pitch is wrong usage.
  if (count == 0 || pitch <= 0) return ZV_ERR_WRONG_USAGE;
  zvOwnedMemory<int8_t> values = AllocOwned<int8_t>(size_t(count));
  int8_t* data = values.get();
  if (data == nullptr) return ZV_ERR_OUT_OF_MEMORY;
  for (int32_t i = 0; i < count; i++) {
    VmRawGetInt(L, 2, i);
    if (VmType(L, -1) != VM_TNUMBER) {
      VmPop(L, 1);
      char text[16];
      std::snprintf(text, sizeof text, "%d", int(i));
      // The index of the bad entry becomes the error's argument.
      SetErrorArgText(text);
      return ZV_ERR_NUMBER_EXPECTED_IN_TABLE;
    }
    double v = VmToNumber(L, -1);
    VmPop(L, 1);
    // Each value is truncated and then cut to signed 8 bits, so 200 becomes -56; values outside
    // the 32-bit range become 0.
    data[i] = int8_t(int32_t(v >= -2147483648.0 && v < 2147483648.0 ? int64_t(v) : 0));
  }
  // The device is opened only after the whole table has been checked, so a bad table reports its
  // error first.
  if (!EnsureAudio()) return 0;
  for (zvSample* old; (old = FindSample(id)) != nullptr;) FreeSampleRecord(old);
  zvSampleBuffer* buffer = nullptr;
  int32_t formatCode = 0;
  int32_t code = CreateSampleBuffer(data, count, &buffer, &formatCode);
  if (code != 0) return code;
  // count bytes form count mono 8-bit frames, so the length equals the frame count.
  return AppendSample(id, buffer, pitch, formatCode, count);
}

static VmCommandResult FreeSample(VmThread* L) {
  CheckArgCount(L, 1, 1);
  int32_t id = CheckIntArg(L, 1);
  if (SoundLib.disabled) return 0;
  zvSample* s = FindSample(id);
  // An unknown id is an error here, while a disabled library returns 0 before the lookup.
  if (s == nullptr) return ZV_ERR_NO_SAMPLE;
  FreeSampleRecord(s);
  return 0;
}

static VmCommandResult IsSound(VmThread* L) {
  CheckArgCount(L, 0, 0);
  int available = 0;
  // Unlike EnsureAudio, a failed open here leaves sound enabled.
  if (!SoundLib.disabled) available = AudioIsOpen() || OpenAudio(SoundLib.masterVolume) == 0;
  VmPushNumber(L, available ? 1 : 0);
  return 1;
}

static VmCommandResult IsSample(VmThread* L) {
  CheckArgCount(L, 1, 1);
  const char* name = CheckFileNameArg(L, 1);
  // The file is tested even while sound is disabled.
  VmPushNumber(L, IsSampleFile(name) ? 1 : 0);
  return 1;
}

// A value of -1 in time, volume or pitch means the sample's own setting, or that no time is given.
struct SamplePlay {
  zvSample* sample;
  int32_t repeats, time, volume, pitch;
};

// A field of the options table at index, or def when absent or nil.
static int32_t OptionalField(VmThread* L, int index, const char* field, int32_t def, bool* given) {
  VmPushString(L, field);
  VmGetTable(L, index);
  int32_t v = def;
  *given = VmType(L, -1) != VM_TNIL;
  if (*given) {
    double n = CheckNumberField(L, VmGetTop(L), field);
    // A number outside the 32-bit range becomes -1, which PlaySample then treats as a given but
    // bad value.
    v = n >= -2147483648.0 && n < 2147483648.0 ? int32_t(n) : -1;
  }
  VmPop(L, 1);
  return v;
}

// PlaySample (id [, repeats or options] [, id [, ...]]): up to four samples
// that start together.
static VmCommandResult PlaySample(VmThread* L) {
  CheckArgCount(L, 1, 0);
  int args = VmGetTop(L);
  // Arguments come in pairs of id and optional repeats or options: 3 arguments give 2 samples, and
  // 9 give 5, which is too many.
  int count = (args + 1) / 2;
  if (count > 4) return ZV_ERR_WRONG_USAGE;
  int32_t ids[4];
  SamplePlay plays[4] = {};
  for (int i = 0; i < count; i++) {
    ids[i] = CheckIntArg(L, 2 * i + 1);
    // With no second argument a sample plays once, with its own time, volume and pitch.
    plays[i] = {nullptr, 1, -1, -1, -1};
    int at = 2 * i + 2;
    if (at > args) continue;
    if (VmType(L, at) == VM_TTABLE) {
      bool given = false;
      plays[i].time = OptionalField(L, at, "time", -1, &given);
      if (given && plays[i].time <= 0) return ZV_ERR_WRONG_USAGE;
      plays[i].volume = OptionalField(L, at, "volume", -1, &given);
      // A given negative volume is raised to 0 instead of being refused.
      if (given && plays[i].volume < 0) plays[i].volume = 0;
      plays[i].pitch = OptionalField(L, at, "pitch", -1, &given);
      if (given && plays[i].pitch <= 0) return ZV_ERR_WRONG_USAGE;
    } else {
      plays[i].repeats = CheckIntArg(L, at);
      if (plays[i].repeats < 0) return ZV_ERR_WRONG_USAGE;
    }
  }
  // Every argument has been checked before the disabled test, so bad usage is reported even
  // without sound.
  if (SoundLib.disabled) return 0;
  // Every id is resolved before anything is queued, so one unknown id starts no sample at all.
  for (int i = 0; i < count; i++) {
    if ((plays[i].sample = FindSample(ids[i])) == nullptr) return ZV_ERR_NO_SAMPLE;
  }
  for (int i = 0; i < count; i++) {
    const zvSample* s = plays[i].sample;
    int32_t code = QueueSampleChannel(s->buffer, s->id, plays[i].pitch > 0 ? plays[i].pitch : s->pitch,
                                      plays[i].volume >= 0 ? plays[i].volume : s->volume, s->panning, plays[i].time,
                                      plays[i].repeats);
    // On a failed queue the samples already queued are cancelled, so either all of them start or
    // none does.
    if (code != 0) {
      CancelQueuedSamples();
      return code;
    }
  }
  // The queued samples start together here.
  StartQueuedSamples();
  return 0;
}

// The sample a command that plays or tunes one works on: -1 while no audio
// device is open (the command then does nothing), the error when the id
// names no sample, else 0 with *out set.
static int32_t PlayedSample(int32_t id, zvSample** out) {
  if (!AudioIsOpen()) return -1;
  *out = FindSample(id);
  return *out == nullptr ? ZV_ERR_NO_SAMPLE : 0;
}

static VmCommandResult StopSample(VmThread* L) {
  CheckArgCount(L, 1, 1);
  int32_t id = CheckIntArg(L, 1);
  zvSample* s = nullptr;
  int32_t code = PlayedSample(id, &s);
  // -1 from PlayedSample (no open device) becomes a quiet success.
  if (code != 0) return code < 0 ? 0 : code;
  StopSampleChannels(s->buffer);
  return 0;
}

static VmCommandResult IsSamplePlaying(VmThread* L) {
  CheckArgCount(L, 1, 1);
  int32_t id = CheckIntArg(L, 1);
  int playing = 0;
  // With no device open the answer is 0, even for an id that names no sample.
  if (AudioIsOpen()) {
    zvSample* s = FindSample(id);
    if (s == nullptr) return ZV_ERR_NO_SAMPLE;
    playing = IsSampleBufferPlaying(s->buffer);
  }
  VmPushNumber(L, playing ? 1 : 0);
  return 1;
}

static VmCommandResult WaitSampleEnd(VmThread* L) {
  CheckArgCount(L, 1, 1);
  int32_t id = CheckIntArg(L, 1);
  zvSample* s = nullptr;
  int32_t code = PlayedSample(id, &s);
  if (code != 0) return code < 0 ? 0 : code;
  // The wait checks every 10 ms and ends when the sample stops, the quit flag is set or the delay
  // reports an event.
  while (vmEngine.QuitFlag == 0 && IsSampleBufferPlaying(s->buffer)) {
    if (DelayWithEvents(L, 10) != 0) break;
  }
  return 0;
}

static VmCommandResult SetVolume(VmThread* L) {
  CheckArgCount(L, 2, 2);
  int32_t id = CheckIntArg(L, 1);
  int32_t volume = CheckNumberOrPercentArg(L, 2, 64, 0);
  zvSample* s = nullptr;
  int32_t code = PlayedSample(id, &s);
  if (code != 0) return code < 0 ? 0 : code;
  // The stored volume is kept within 0 to 64: 80 becomes 64 and -3 becomes 0.
  s->volume = volume < 0 ? 0 : volume > 64 ? 64 : volume;
  SetSampleChannelParams(s->buffer, -1, s->volume, s->panning);
  return 0;
}

static VmCommandResult SetPitch(VmThread* L) {
  CheckArgCount(L, 2, 2);
  int32_t id = CheckIntArg(L, 1);
  int32_t pitch = CheckIntArg(L, 2);
  zvSample* s = nullptr;
  int32_t code = PlayedSample(id, &s);
  if (code != 0) return code < 0 ? 0 : code;
  // The pitch is checked only after the device and the sample, so with no device a bad pitch goes
  // unreported.
  if (pitch <= 0) return ZV_ERR_WRONG_USAGE;
  s->pitch = pitch;
  SetSampleChannelParams(s->buffer, pitch, s->volume, s->panning);
  return 0;
}

static VmCommandResult SetPanning(VmThread* L) {
  CheckArgCount(L, 2, 2);
  int32_t id = CheckIntArg(L, 1);
  int32_t pan = CheckIntArg(L, 2);
  zvSample* s = nullptr;
  int32_t code = PlayedSample(id, &s);
  if (code != 0) return code < 0 ? 0 : code;
  // For example, -90000 gives 0, 300 gives 255 and -5 gives 0.
  switch (pan) {
    case POSITION_LEFT: pan = 0; break;
    case POSITION_RIGHT: pan = 255; break;
    case POSITION_CENTER: pan = 128; break;
    default: pan = pan < 0 ? 0 : pan > 255 ? 255 : pan; break;
  }
  s->panning = pan;
  SetSampleChannelParams(s->buffer, -1, s->volume, s->panning);
  return 0;
}

static VmCommandResult SetMasterVolume(VmThread* L) {
  CheckArgCount(L, 1, 1);
  int32_t volume = CheckNumberOrPercentArg(L, 1, 64, 0);
  if (SoundLib.disabled) return 0;
  // Before the output opens, the level it will open with.
  if (!AudioIsOpen()) {
    // The stored level is clamped to 0 to 64 and is the one OpenAudio receives at the next
    // opening.
    SoundLib.masterVolume = volume < 0 ? 0 : volume > 64 ? 64 : volume;
    return 0;
  }
  // With the output open, the level goes straight to it and the stored opening level stays as it
  // was.
  SetMasterVolumeOutput(volume);
  return 0;
}

// The Module names are aliases of the music commands; the null entry ends the table.
static const zvCommandEntry SoundCommands[] = {
    {"FreeSample", FreeSample},
    {"LoadSample", LoadSample},
    {"IsSound", IsSound},
    {"GetPatternPosition", GetPatternPosition},
    {"GetSongPosition", GetSongPosition},
    {"PlaySubsong", PlaySubsong},
    {"WaitPatternPosition", WaitPatternPosition},
    {"WaitSongPosition", WaitSongPosition},
    {"WaitSampleEnd", WaitSampleEnd},
    {"IsSamplePlaying", IsSamplePlaying},
    {"SetVolume", SetVolume},
    {"SetPitch", SetPitch},
    {"SetPanning", SetPanning},
    {"StopSample", StopSample},
    {"PlaySample", PlaySample},
    {"SetMasterVolume", SetMasterVolume},
    {"IsSample", IsSample},
    {"CreateSample", CreateSample},
    {"OpenMusic", OpenMusic},
    {"CloseMusic", CloseMusic},
    {"PlayMusic", PlayMusic},
    {"StopMusic", StopMusic},
    {"PauseMusic", PauseMusic},
    {"ResumeMusic", ResumeMusic},
    {"SeekMusic", SeekMusic},
    {"SetMusicVolume", SetMusicVolume},
    {"IsMusic", IsMusic},
    {"PlayModule", PlayMusic},
    {"StopModule", StopMusic},
    {"PauseModule", PauseMusic},
    {"ResumeModule", ResumeMusic},
    {"LoadModule", OpenMusic},
    {"FreeModule", CloseMusic},
    {"IsModule", IsMusic},
    {nullptr, nullptr},
};

// ---- Attributes --------------------------------------------------------------

static int SoundSetHandler(VmThread*, const zvAttrRequest* r) {
  const int32_t* value = AttrNumber(r);
  // A request without a number payload is left to other handlers by returning 0.
  if (value == nullptr) return 0;
  switch (r->tag) {
    // Any non-zero value disables sound; 0 enables it again.
    case ZVA_NOSOUND: SoundLib.disabled = *value != 0; return 1;
    case ZVA_MASTER_VOLUME: SoundLib.masterVolume = *value; return 1;
    case ZVA_ON_SAMPLE_LOOP:
    case ZVA_ON_SAMPLE_END:
    // These three tags are passed on to SetSoundEventFlag with their value.
    case ZVA_ON_MUSIC_END: SetSoundEventFlag(r->tag, *value); return 1;
    default: return 0;
  }
}

// Tags 12, 13 and 14.
static int SampleAttribute(uint32_t tag, zvObjectQuery* q) {
  const zvSample* s = FindSample(q->id);
  if (s == nullptr) return 0;
  switch (tag) {
    case ZVA_SAMPLE_TYPE: q->value = ScriptSampleFormat(s->formatCode); return 1;
    case ZVA_SAMPLE_DURATION: {
      int64_t perFrame = BytesPerFrame(s->formatCode);
      // Duration is bytes times 1000, divided by bytes per frame and by pitch: if BytesPerFrame
      // gives 4, 88200 bytes at pitch 22050 give 1000 ms; a zero divisor gives 0.
      q->value = perFrame > 0 && s->pitch > 0 ? int32_t(int64_t(s->length) * 1000 / perFrame / s->pitch) : 0;
      return 1;
    }
    case ZVA_SAMPLE_PITCH: q->value = s->pitch; return 1;
    default: return 0;
  }
}

// Tag 22.
static int SamplePosition(zvSamplePosition* q) {
  const zvSample* s = FindSample(q->id);
  // The position is answered only while the device is open.
  if (s == nullptr || !AudioIsOpen()) return 0;
  GetSampleChannelPosition(s->buffer, &q->ms, &q->passes);
  return 1;
}

// Tag 23.
static int MusicFormat(zvMusicFormat* q) {
  const zvMusic* m = FindMusic(q->id);
  if (m == nullptr) return 0;
  const char* text = nullptr;
  QueryMusic(ZV_MUSIC_FORMAT_NAME, m->kind, m->object, &text);
  // When the query leaves the text null, the music kind's name is used instead.
  q->name = text != nullptr ? text : MusicKindName(m->kind);
  return 1;
}

// Tags 20, 21, 25, 26 and 27.
static int MusicAttribute(uint32_t tag, zvObjectQuery* q) {
  const zvMusic* m = FindMusic(q->id);
  if (m == nullptr) return 0;
  int32_t query;
  switch (tag) {
    case ZVA_MUSIC_DURATION: query = ZV_MUSIC_DURATION; break;
    case ZVA_MUSIC_POSITION: query = ZV_MUSIC_POSITION; break;
    case ZVA_MUSIC_BIT_RATE: query = ZV_MUSIC_BIT_RATE; break;
    case ZVA_MUSIC_PITCH: query = ZV_MUSIC_RATE; break;
    case ZVA_MUSIC_TYPE: query = ZV_MUSIC_FORMAT_CODE; break;
    default: return 0;
  }
  int64_t v = QueryMusic(query, m->kind, m->object, nullptr);
  // A stream's format code is turned into the script's constant; other kinds pass their value
  // through as is.
  if (tag == ZVA_MUSIC_TYPE && m->kind == 1) v = ScriptSampleFormat(int32_t(v));
  // The 64-bit answer, such as a long duration, is clamped into the 32-bit range.
  q->value = int32_t(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
  return 1;
}

static int SoundGetHandler(VmThread*, const zvAttrRequest* r) {
  switch (r->tag) {
    case ZVA_SAMPLE_TYPE:
    case ZVA_SAMPLE_DURATION:
    // The payload is checked before use; a missing payload or an unknown id gives 0, meaning
    // unanswered.
    case ZVA_SAMPLE_PITCH: return AttrObject(r) != nullptr && SampleAttribute(r->tag, AttrObject(r));
    case ZVA_SAMPLE_POSITION: return AttrSamplePosition(r) != nullptr && SamplePosition(AttrSamplePosition(r));
    case ZVA_MUSIC_FORMAT: return AttrMusicFormat(r) != nullptr && MusicFormat(AttrMusicFormat(r));
    case ZVA_MUSIC_DURATION:
    case ZVA_MUSIC_POSITION:
    case ZVA_MUSIC_BIT_RATE:
    case ZVA_MUSIC_PITCH:
    case ZVA_MUSIC_TYPE: return AttrObject(r) != nullptr && MusicAttribute(r->tag, AttrObject(r));
    default: return 0;
  }
}

// ---- Life ----------------------------------------------------------------------

int OpenSoundLibrary(VmThread* L) {
  // Commands, command table and constants are registered before the state is started.
  RegisterLibrary(L, nullptr, SoundCommands, 0);
  RegisterCommandTable(SoundCommands, "sound");
  RegisterConstants(L, SoundConstants);
  return StartSoundLibrary(L);
}

int StartSoundLibrary(VmThread*) {
  SoundLib = {};
  // The opening master volume is 30 until a script or attribute changes it.
  SoundLib.masterVolume = 30;
  // The graphics and text libraries, opened earlier, add theirs first. A
  // handler that cannot join its chain stops the start with the reason.
  int code = AddSetHandler(SoundSetHandler);
  if (code == 0) code = AddGetHandler(SoundGetHandler);
  if (code != 0) return code;
  // Both handlers must join their chains before the audio back end starts.
  return StartAudioBackend();
}

void StopAllSound(VmThread*) {
  // Without an open device nothing can be playing, so there is nothing to stop.
  if (!AudioIsOpen()) return;
  if (SoundLib.playing != nullptr) StopMusicOutput(SoundLib.playing->kind, SoundLib.playing->object);
  // The playing music is forgotten even though its record stays in the music list.
  SoundLib.playing = nullptr;
  StopSampleChannels(nullptr);
}

void CloseSoundLibrary(VmThread*) {
  while (SoundLib.samples != nullptr) FreeSampleRecord(SoundLib.samples);
  // The streaming task stops before any music it may be reading is freed.
  ShutdownAudioBackend();
  while (SoundLib.musics != nullptr) FreeMusic(SoundLib.musics);
  // The state goes back to zero, with empty lists and sound enabled.
  SoundLib = {};
}
