// Opening music: a module signature makes the file a module, everything
// else opens as a stream.
#include "sound/music_file.h"

#include <cstdlib>
#include <cstring>

#include "base/error_codes.h"
#include "base/owned_memory.h"
#include "platform/files/chunk_file.h"
#include "player/runtime.h"
#include "sound/audio_internal.h"
#include "sound/module_player.h"
#include "sound/sound_readers.h"
#include "sound/sound_stream.h"

static bool HasModuleSignature(zvChunkFile* file) {
  uint8_t sig[4];
  // A file shorter than ZV_MODULE_HEADER, a failed seek or a short read all mean no module.
  if (file->size < ZV_MODULE_HEADER || SeekChunkFile(file, ZV_MODULE_SIGNATURE, 1) < 0) return false;
  return ReadChunkFile(file, sig, 4) == 4 && std::memcmp(sig, "M.K.", 4) == 0;
}

static int32_t OpenModule(zvChunkFile* file, zvModulePlayer** out) {
  const int64_t length = file->size;
  // The whole file is read into one owned buffer, which passes to the player only after sizing
  // succeeds; an earlier return frees it with its owner.
  zvOwnedMemory<uint8_t> image = AllocOwned<uint8_t>(size_t(length));
  if (image == nullptr) return ZV_ERR_OUT_OF_MEMORY;
  if (SeekChunkFile(file, 0, 1) < 0 || ReadChunkFile(file, image.get(), int32_t(length)) != length) return ZV_ERR_SHORT_READ;
  // The first call only sizes the player for this image; the second fills the zeroed allocation.
  const int64_t size = InitModulePlayer(nullptr, image.get(), length, ZV_MODULE_OUTPUT_RATE);
  zvModulePlayer* player = size > 0 ? static_cast<zvModulePlayer*>(std::calloc(1, size_t(size))) : nullptr;
  if (player == nullptr) return size > 0 ? ZV_ERR_OUT_OF_MEMORY : ZV_ERR_UNKNOWN_MUSIC_FORMAT;  // too short for its own patterns
  InitModulePlayer(player, image.release(), length, ZV_MODULE_OUTPUT_RATE);
  *out = player;
  return 0;
}

int32_t OpenMusicFile(const char* name, int32_t* kind, void** object) {
  *kind = ZV_MUSIC_UNKNOWN;
  *object = nullptr;
  SetErrorArgText(name);
  zvOwnedChunkFile file(OpenChunkFile(name, ZV_FILE_READ));
  if (file == nullptr) return ZV_ERR_CANNOT_READ_FILE;
  if (HasModuleSignature(file.get())) {
    zvModulePlayer* player = nullptr;
    int32_t code = OpenModule(file.get(), &player);
    if (code != 0) return code;
    *kind = ZV_MUSIC_MODULE;
    *object = player;
    return 0;
  }
  file.reset();  // the stream opens the file for itself
  zvSoundStream* stream = nullptr;
  int32_t code = OpenSoundStream(name, 1, &stream);
  // A stream that cannot load its data reports as an unknown music format.
  if (code == ZV_ERR_CANNOT_LOAD_SAMPLE) code = ZV_ERR_UNKNOWN_MUSIC_FORMAT;
  if (code != 0) return code;
  *kind = ZV_MUSIC_STREAM;
  *object = stream;
  return 0;
}

void FreeMusicObject(int32_t kind, void* object) {
  if (object == nullptr) return;
  if (kind == ZV_MUSIC_STREAM) {
    CloseStream(static_cast<zvSoundStream*>(object));
  } else if (kind == ZV_MUSIC_MODULE) {
    zvModulePlayer* player = static_cast<zvModulePlayer*>(object);
    // The player owns the image once opened, so both are freed together.
    std::free(player->image);
    std::free(player);
  }
}

const char* MusicKindName(int32_t kind) {
  switch (kind) {
    case ZV_MUSIC_STREAM:
      return "Audio Stream";
    case ZV_MUSIC_MODULE:
      return "Protracker";
    default:
      return "Unknown";
  }
}

bool IsMusicFile(const char* name, const char** formatName) {
  *formatName = "Unknown";
  zvChunkFile* file = OpenChunkFile(name, ZV_FILE_READ);
  if (file == nullptr) return false;
  // Only the signature is checked here, so a module whose body cannot load still reports as
  // Protracker.
  const bool module = HasModuleSignature(file);
  CloseChunkFile(file);
  if (module) {
    *formatName = "Protracker";
    return true;
  }
  zvSoundStream* stream = nullptr;
  if (OpenSoundStream(name, 1, &stream) != 0) return false;
  *formatName = SoundKindName(stream->kind);
  CloseStream(stream);
  return true;
}

static int64_t Milliseconds(uint64_t frames, int32_t rate) {
  // Milliseconds are frames*1000/rate; for example, 88200 frames at 44100 Hz give 2000.
  return rate > 0 ? int64_t(uint32_t(frames * 1000 / uint64_t(rate))) : 0;
}

int64_t QueryMusic(int32_t query, int32_t kind, void* object, const char** text) {
  if (text != nullptr) *text = nullptr;
  if (kind == ZV_MUSIC_MODULE) {
    // Modules answer only the format name, and every other query returns -1.
    if (query != ZV_MUSIC_FORMAT_NAME) return -1;
    if (text != nullptr) *text = MusicKindName(kind);
    return 0;
  }
  zvSoundStream* s = static_cast<zvSoundStream*>(object);
  if (s == nullptr) return -1;
  switch (query) {
    case ZV_MUSIC_DURATION:
      return Milliseconds(s->frames, s->rate);
    case ZV_MUSIC_POSITION:
      return StreamPositionMs(s);
    case ZV_MUSIC_FORMAT_NAME:
      if (text != nullptr) *text = SoundKindName(s->kind);
      return 0;
    case ZV_MUSIC_FORMAT_CODE:
      return SoundFormatCode(s->channels, s->bits);
    case ZV_MUSIC_RATE:
      return s->rate;
    case ZV_MUSIC_BIT_RATE:
      // Decoder streams report their stored bit rate even when it is 0.
      if (s->kind == ZV_SOUND_DECODER || s->bitRate != 0) return s->bitRate;
      if (s->dataLength != 0 && s->bytesPerFrame != 0 && s->bits != 0)
        return int64_t(s->bytesPerFrame) * s->rate / 1024 * 8;
      return 0;
    default:
      return -1;
  }
}
