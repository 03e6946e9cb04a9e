// Fuzz target: the IFF 8SVX and 16SV reader. The input is the file after
// its first 12 bytes, which the target writes itself ("FORM", a size and the
// form type chosen by the input's first byte), so every input reaches the
// header checks and the chunk walk. A file the reader takes must read
// exactly its frames.
#include <cstdlib>
#include <vector>

#include "fuzz/fuzz_files.h"
#include "fuzz/sound_fuzz_checks.h"
#include "platform/files/chunk_file.h"
#include "sound/sound_readers.h"

static FuzzFile SoundFile = {-1, {}};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || !OpenFuzzFile(&SoundFile, "iff")) return 0;
  const bool sixteen = data[0] & 1;
  std::vector<uint8_t> file = {'F', 'O', 'R', 'M', 0, 0, 0, 0};
  const char* form = sixteen ? "16SV" : "8SVX";
  file.insert(file.end(), form, form + 4);
  file.insert(file.end(), data + 1, data + size);
  if (!SetFuzzFileBytes(&SoundFile, file.data(), file.size())) return 0;
  zvSoundStream stream = {};
  stream.kind = sixteen ? ZV_SOUND_16SV : ZV_SOUND_8SVX;
  stream.file = OpenChunkFile(SoundFile.path, ZV_FILE_READ);
  if (stream.file == nullptr) return 0;
  if (OpenIffSound(&stream) == 0) {
    stream.formatCode = SoundFormatCode(stream.channels, stream.bits);
    CheckSoundStream(&stream, INT64_MAX);
  }
  CloseChunkFile(stream.file);
  std::free(stream.splitBuffer);
  return 0;
}
