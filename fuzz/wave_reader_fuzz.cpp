// Fuzz target: the RIFF WAVE reader. The input is the file after its first
// 12 bytes ("RIFF", a size, "WAVE"), which the target writes itself. A file
// the reader takes must read exactly its frames.
#include <vector>

#include "fuzz/fuzz_files.h"
#include "fuzz/sound_fuzz_checks.h"
#include "platform/files/chunk_file.h"
#include "sound/sound_readers.h"

static FuzzFile SoundFile = {-1, {}};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!OpenFuzzFile(&SoundFile, "wave")) return 0;
  std::vector<uint8_t> file = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
  file.insert(file.end(), data, data + size);
  if (!SetFuzzFileBytes(&SoundFile, file.data(), file.size())) return 0;
  zvSoundStream stream = {};
  stream.kind = ZV_SOUND_WAVE;
  stream.file = OpenChunkFile(SoundFile.path, ZV_FILE_READ);
  if (stream.file == nullptr) return 0;
  if (OpenWaveSound(&stream) == 0) {
    stream.formatCode = SoundFormatCode(stream.channels, stream.bits);
    CheckSoundStream(&stream, INT64_MAX);
  }
  CloseChunkFile(stream.file);
  return 0;
}
