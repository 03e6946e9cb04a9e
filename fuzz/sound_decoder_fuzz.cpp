// Fuzz target: any file opened as a sound, the way samples (first input
// byte even: own readers, then libsndfile) and music (odd: own readers,
// then libmpg123) open it. What opens must keep its format consistent and
// read within its bounds; reading stops after 2^20 frames.
#include "fuzz/fuzz_files.h"
#include "fuzz/sound_fuzz_checks.h"
#include "sound/sound_stream.h"

static FuzzFile SoundFile = {-1, {}};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || !OpenFuzzFile(&SoundFile, "sound") || !SetFuzzFileBytes(&SoundFile, data + 1, size - 1))
    return 0;
  zvSoundStream* stream = nullptr;
  const int32_t code = OpenSoundStream(SoundFile.path, data[0] & 1, &stream);
  if (code == 0) {
    CheckSoundStream(stream, int64_t(1) << 20);
    CloseStream(stream);
  } else if (stream != nullptr) {
    FuzzFail("a stream handed out with an error");
  } else if (code != 1065 && code != 1234 && code != 1045 && code != 1000) {
    FuzzFail("an unexpected error code");
  }
  return 0;
}
