// Music: a sound file streamed block by block, or a Protracker module held
// whole in memory and played by the replayer.
#pragma once

#include <cstdint>

enum zvMusicKind { ZV_MUSIC_UNKNOWN = 0, ZV_MUSIC_STREAM = 1, ZV_MUSIC_MODULE = 2 };

enum zvMusicQuery {
  ZV_MUSIC_DURATION = 0,  // ms
  ZV_MUSIC_POSITION = 1,  // ms
  ZV_MUSIC_FORMAT_NAME = 2,
  ZV_MUSIC_FORMAT_CODE = 3,
  ZV_MUSIC_RATE = 4,
  ZV_MUSIC_BIT_RATE = 5,
};

// The rate modules are rendered at.
enum { ZV_MODULE_OUTPUT_RATE = 48000 };

// 0 and the object (a zvSoundStream for kind 1, a zvModulePlayer for kind
// 2), or 1045 (the file does not open), 1000, 1009 (a short read of a
// module), 1234 "Unknown music format!".
int32_t OpenMusicFile(const char* name, int32_t* kind, void** object);
void FreeMusicObject(int32_t kind, void* object);
// True and the format name ("Protracker", "IFF 8SVX", "IFF 16SV",
// "RIFF WAVE", "MPEG Audio") when the file opens as music; false and
// "Unknown" otherwise.
bool IsMusicFile(const char* name, const char** formatName);
// The answer to a query; for ZV_MUSIC_FORMAT_NAME the number is 0 and
// *text the name (null for a stream of kind 0). Modules answer -1 to every
// query but the name.
int64_t QueryMusic(int32_t query, int32_t kind, void* object, const char** text);
// "Unknown", "Audio Stream", "Protracker" for music kinds 0 to 2.
const char* MusicKindName(int32_t kind);
