// Fuzz target: the applet reader on any file, as the player reads it at
// start-up: a fresh machine, ReadApplet, and for a script that was read the
// loader and the label check. Whatever was read, complete or not, must stay
// inside the file: the linked files are opened as the player opens them and
// must show exactly the file's bytes.
//
// Input: byte 0 is the image base (where the applet starts in the file, as
// for an applet appended to the program); the rest is the file.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_files.h"
#include "fuzz/fuzz_support.h"
#include "player/applet_reader.h"
#include "player/broker.h"
#include "player/line_range.h"
#include "player/linked_file_names.h"
#include "platform/files/chunk_file.h"
#include "player/player_state.h"
#include "player/preload.h"
#include "player/runtime.h"
#include "vm/chunk_loader.h"

namespace {

FuzzFile AppletFile = {-1, {}};

bool Terminated(const char* text, size_t size) { return std::memchr(text, '\0', size) != nullptr; }

bool InsideApplet(int64_t offset, int64_t length, int64_t appletSize) {
  return offset >= 0 && length >= 0 && offset <= appletSize && length <= appletSize - offset;
}

// A linked file opened by its sub-file name must show its bytes of the file.
void CheckLinkedFile(const zvPlayerState* s, const zvLinkedFileEntry* e, const uint8_t* file) {
  char name[ZV_CHUNK_NAME_SIZE];
  if (BuildChunkFileName(e->name, name, sizeof name, e->offset, e->size, s) != 0) FuzzFail("no name for a linked file");
  zvChunkFile* f = OpenChunkFile(name, ZV_FILE_READ);
  if (f == nullptr) FuzzFail("a linked file that does not open");
  std::vector<uint8_t> bytes(size_t(e->size) + 1);
  int32_t got = ReadChunkFileBuffered(f, bytes.data(), e->size + 1);
  CloseChunkFile(f);
  if (got != e->size || std::memcmp(bytes.data(), file + s->linkedImageBase + e->offset, size_t(got)) != 0)
    FuzzFail("a linked file shows other bytes");
}

// What the reader left in the state, after success or failure alike.
void CheckState(const zvPlayerState* s, const uint8_t* file, size_t fileSize) {
  int64_t appletSize = int64_t(fileSize) - s->linkedImageBase;
  if (!Terminated(s->title, sizeof s->title) || !Terminated(s->appletName, sizeof s->appletName) ||
      !Terminated(s->appletVersion, sizeof s->appletVersion) ||
      !Terminated(s->appletDescription, sizeof s->appletDescription))
    FuzzFail("a text of the state without its terminator");
  if (s->scriptBuffer != nullptr && int64_t(s->scriptSize) > appletSize) FuzzFail("a script larger than the applet");
  for (const zvPreloadEntry* e = PreloadList; e != nullptr; e = e->next) {
    if (e->name != nullptr && !Terminated(e->name, ZV_PATH_SIZE)) FuzzFail("a preload name too long");
    if (e->dataLength != 0 && !InsideApplet(e->dataOffset, e->dataLength, appletSize))
      FuzzFail("preload data outside the applet");
  }
  for (const zvLineRange* r = LineRangeListHead(); r != nullptr; r = r->next)
    if (!Terminated(r->name, sizeof r->name)) FuzzFail("a line range name without its terminator");
  if (s->linkedFiles == nullptr) return;
  for (const zvLinkedFileEntry* e = s->linkedFiles; e->name != nullptr; e++) {
    if (!InsideApplet(e->offset, e->size, appletSize)) FuzzFail("a linked file outside the applet");
    CheckLinkedFile(s, e, file);
  }
}

bool KnownCode(int32_t code) {
  switch (code) {
    case 0:
    case 1000:  // out of memory
    case 1045:  // cannot open
    case 1048:  // cannot enter the directory
    case 1197:  // cut short
    case 1208:  // newer version
    case 1209:  // unknown section
    case 1210:  // no applet
    case 1212:  // no file
      return true;
    default:
      return false;
  }
}

// The shutdown's part for what the reader made.
void FreeApplet(zvPlayerState* s) {
  FreePreloadList();
  FreeLineRangeList();
  std::free(s->scriptBuffer);
  std::free(s->linkedFiles);
  std::free(s->linkedFileNames);
  if (s->startDirFd >= 0) {
    if (fchdir(s->startDirFd) != 0) FuzzFail("the start directory is gone");
    close(s->startDirFd);
  }
  std::free(s);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t* file = data + 1;
  size_t fileSize = size - 1;
  if (!OpenFuzzFile(&AppletFile, "applet") || !SetFuzzFileBytes(&AppletFile, file, fileSize)) return 0;
  auto* s = static_cast<zvPlayerState*>(std::calloc(1, sizeof(zvPlayerState)));
  if (s == nullptr) return 0;
  VmThread* L = VmOpen();
  if (L == nullptr) {
    std::free(s);
    return 0;
  }
  ResetBroker();
  InstallRuntimeHooks();
  SetPlayerDefaults(s);
  s->linkedImageBase = data[0];
  std::snprintf(s->scriptFile, sizeof s->scriptFile, "%s", AppletFile.path);

  int32_t code = ReadApplet(L, s);
  if (!KnownCode(code)) FuzzFail("an unexpected error code");
  if (code == 0 && (!s->isApplet || s->scriptBuffer == nullptr)) FuzzFail("an applet without its script");
  CheckState(s, file, fileSize);
  if (code == 0) {
    FuzzBlockReader reader{s->scriptBuffer, s->scriptSize, 0, 0, {}};
    if (VmLoadChunk(L, ReadFuzzBlocks, &reader, "=applet") == 0) {
      int32_t labels = CheckLabelPositions(L);
      if (labels != 0 && labels != 1209) FuzzFail("an unexpected label check code");
    }
  }
  VmClose(L);
  FreeApplet(s);
  return 0;
}
