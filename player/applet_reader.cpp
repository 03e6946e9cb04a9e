// The applet reader: the applet's path and directory, the magic word and the
// record loop with the records that fill single fields of the player state.
#include "player/applet_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/error_codes.h"
#include "base/owned_descriptor.h"
#include "base/owned_memory.h"
#include "player/applet_records.h"
#include "platform/files/assigns.h"
#include "platform/files/chunk_file.h"
#include "platform/locale/messages.h"
#include "player/player_state.h"
#include "player/runtime.h"
#include "vm/api.h"
#include "vm/aux_names.h"
#include "vm/chunk_loader.h"
#include "vm/object.h"

// ---- The applet's path and directory ------------------------------------------------

// The path made absolute against the current directory; false when it does
// not fit a path buffer.
static bool MakeAbsolutePath(const char* path, char* out) {
  if (path[0] == '/') return std::snprintf(out, ZV_PATH_SIZE, "%s", path) < ZV_PATH_SIZE;
  char cwd[ZV_PATH_SIZE];
  if (getcwd(cwd, sizeof cwd) == nullptr) return false;
  const char* slash = cwd[std::strlen(cwd) - 1] == '/' ? "" : "/";
  return std::snprintf(out, ZV_PATH_SIZE, "%s%s%s", cwd, slash, path) < ZV_PATH_SIZE;
}

// Makes the directory part of path current (nothing when the path has none),
// keeping the directory that was current in startDirFd.
static int32_t EnterAppletDirectory(const char* path, zvPlayerState* s) {
  const char* slash = std::strrchr(path, '/');
  if (slash == nullptr) return 0;
  char dir[ZV_PATH_SIZE];
  size_t n = slash == path ? 1 : size_t(slash - path);  // "/app" lives in "/"
  std::memcpy(dir, path, n);
  dir[n] = '\0';
  zvOwnedDescriptor fd(open(dir, O_PATH | O_DIRECTORY | O_CLOEXEC));
  // The directory that was current: kept already, or held here until it is.
  zvOwnedDescriptor opened(s->startDirFd >= 0 ? -1 : open(".", O_PATH | O_DIRECTORY | O_CLOEXEC));
  int previous = s->startDirFd >= 0 ? s->startDirFd : opened.get();
  if (fd.get() < 0 || previous < 0 || fchdir(fd.get()) != 0) {
    SetErrorArgText(dir);
    return ZV_ERR_LOCK_DIRECTORY_NAMED;
  }
  opened.release();
  s->startDirFd = previous;
  return 0;
}

static const char* FilePart(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash != nullptr ? slash + 1 : path;
}

// ---- Records of single fields ---------------------------------------------------------

static int32_t ReadInt32(zvAppletCursor* c) { return int32_t(ReadCursorUInt32(c)); }

static void ReadTitle(zvAppletCursor* c, zvPlayerState* s) {
  int32_t length = ReadCursorInt16(c);
  if (c->error == 0 && length < 0) FailCursor(c, ZV_ERR_UNKNOWN_APPLET_SECTION);
  int32_t keep = length < ZV_TITLE_SIZE ? length : ZV_TITLE_SIZE - 1;
  if (c->error != 0 || !CursorCanHold(c, length, 1)) return;
  char title[ZV_TITLE_SIZE];
  ReadCursorBytes(c, title, keep);
  SkipCursor(c, length - keep);
  if (c->error != 0) return;
  std::memcpy(s->title, title, size_t(keep));
  s->title[keep] = '\0';
}

static void ReadBackfill(zvAppletCursor* c, zvPlayerState* s) {
  int32_t kind = ReadCursorByte(c);
  s->appletBackfillKind = kind;
  switch (kind) {
    case 1:
      s->appletBackfillStartColor = ReadInt32(c);
      break;
    case 2:
      s->appletBackfillStartColor = ReadInt32(c);
      s->appletBackfillEndColor = ReadInt32(c);
      break;
    case 3:
      s->appletBackfillBrush = ReadInt32(c);
      break;
    case 4:
      s->appletBackfillBrush = ReadInt32(c);
      s->appletBackfillPicX = ReadInt32(c);
      s->appletBackfillPicY = ReadInt32(c);
      s->appletBackfillStartColor = ReadInt32(c);
      s->appletBackfillEndColor = ReadInt32(c);
      break;
    default:
      break;
  }
}

static void ReadVersion(zvAppletRead* r) {
  zvAppletCursor* c = &r->cursor;
  int32_t major = ReadCursorByte(c);
  int32_t minor = ReadCursorByte(c);
  if (c->error != 0) return;
  r->major = major;
  if (major > 3 || (major == 3 && minor > 1)) {
    char version[16];
    std::snprintf(version, sizeof version, "%d.%d", major, minor);
    SetErrorArgText(version);
    FailCursor(c, ZV_ERR_APPLET_NEEDS_VERSION);
  }
}

static void ReadRecord(zvAppletRead* r, int tag) {
  zvAppletCursor* c = &r->cursor;
  zvPlayerState* s = r->state;
  char unused[ZV_APPLET_TEXT_SIZE];
  switch (tag) {
    case 0: SkipCursor(c, ReadCursorUInt32(c)); break;
    case 2: ReadPreloadRecord(r); break;
    case 3:
      s->displayWidth = ReadCursorInt16(c);
      s->displayHeight = ReadCursorInt16(c);
      break;
    case 4: ReadTitle(c, s); break;
    case 5: s->displayColor = ReadInt32(c); break;
    case 6:
      s->displayX = ReadInt32(c);
      s->displayY = ReadInt32(c);
      break;
    case 7: s->displayDesktop = 1; break;
    case 8: ReadLineRangeRecord(r); break;
    case 9: ReadLabelRecord(r); break;
    case 10: ReadVersion(r); break;
    case 11: ReadCursorString(c, s->appletName, sizeof s->appletName, false); break;
    case 12: ReadCursorString(c, s->appletVersion, sizeof s->appletVersion, false); break;
    case 13:
    case 14: ReadCursorString(c, unused, sizeof unused, false); break;
    case 15: ReadCursorString(c, s->appletDescription, sizeof s->appletDescription, false); break;
    case 16: s->appletDisplayMode = ReadCursorByte(c); break;
    case 17: ReadBackfill(c, s); break;
    case 18: s->appletBorderless = ReadCursorByte(c); break;
    case 19: s->appletFixed = ReadCursorByte(c); break;
    case 20: s->appletSizeable = ReadCursorByte(c); break;
    case 21: s->appletHideTitleBar = ReadCursorByte(c); break;
    case 22:
      s->appletScreenWidth = ReadCursorInt16(c);
      s->appletScreenHeight = ReadCursorInt16(c);
      break;
    case 23: s->appletDepth = ReadCursorByte(c); break;
    case 24: s->appletHidePointer = ReadCursorByte(c); break;
    case 25: s->appletNoModeSwitch = ReadCursorByte(c); break;
    case 26: ReadLinkedFileRecord(r); break;
    default: FailCursor(c, ZV_ERR_UNKNOWN_APPLET_SECTION); break;
  }
}

// The script record ends the loop, even with a size of 0.
static void ReadScript(zvAppletCursor* c, zvPlayerState* s) {
  uint32_t size = ReadCursorUInt32(c);
  if (!CursorCanHold(c, size, 1)) return;
  zvOwnedMemory<uint8_t> script = AllocOwned<uint8_t>(size > 0 ? size : 1);
  if (script == nullptr) {
    FailCursor(c, ZV_ERR_OUT_OF_MEMORY);
    return;
  }
  if (!ReadCursorBytes(c, script.get(), size)) return;
  std::free(s->scriptBuffer);
  s->scriptBuffer = script.release();
  s->scriptSize = size;
}

// The record loop, as a protected call: the label table may raise.
static VmCommandResult ReadRecords(VmThread* L) {
  auto* r = static_cast<zvAppletRead*>(VmToUserdata(L, 1));
  zvAppletCursor* c = &r->cursor;
  while (c->error == 0) {
    if (CursorRemaining(c) == 0) {
      FailCursor(c, ZV_ERR_UNEXPECTED_END_OF_FILE);
      break;
    }
    int tag = ReadCursorByte(c);
    if (tag == 1) {
      ReadScript(c, r->state);
      break;
    }
    if (tag > ZV_APPLET_LAST_TAG) {
      FailCursor(c, ZV_ERR_UNKNOWN_APPLET_SECTION);
      break;
    }
    ReadRecord(r, tag);
  }
  return 0;
}

// The magic at the applet's start, then the records.
static int32_t ReadContainer(VmThread* L, zvPlayerState* s, zvChunkFile* file) {
  zvAppletRead r{};
  r.L = L;
  r.state = s;
  r.cursor = {file, 0, file->size, s->linkedImageBase, 0};
  uint8_t magic[4] = {1, 1, 1, 1};
  if (r.cursor.end - r.cursor.base > 4) {
    r.cursor.position = r.cursor.base;
    if (SeekChunkFile(file, int32_t(r.cursor.base), 1) >= 0) ReadCursorBytes(&r.cursor, magic, 4);
  }
  s->isApplet = IsAppletStart(magic, r.cursor.end > r.cursor.base ? size_t(r.cursor.end - r.cursor.base) : 0);
  if (!s->isApplet) {
    SetErrorArgText(FilePart(s->scriptFile));
    // A compiled script alone is not run: say what makes it an applet.
    if (std::memcmp(magic, VmChunkSignature, VM_CHUNK_SIGNATURE_SIZE) == 0)
      std::snprintf(s->errorSubject, sizeof s->errorSubject,
                    "a compiled script: zvc -a or zvpack makes an applet of it");
    return ZV_ERR_NOT_AN_APPLET;
  }
  int32_t status = VmCPCall(L, ReadRecords, &r);
  return status != 0 ? status : r.cursor.error;
}

// Why the applet cannot be opened: it is not there, it is a folder or
// something else than a file, or it cannot be read.
static int32_t CannotOpenApplet(const char* path) {
  char host[ZV_HOST_PATH_SIZE];
  struct stat st;
  if (!ResolveAssignPath(path, host, sizeof host) || stat(host, &st) != 0) {
    SetErrorArgText(path);
    return ZV_ERR_FILE_NOT_FOUND;
  }
  if (S_ISDIR(st.st_mode)) return ErrorWithText(TextFileIsDirectory, path);
  if (!S_ISREG(st.st_mode)) return ErrorWithText(TextFileNotRegular, path);
  SetErrorArgText(path);
  return ZV_ERR_CANNOT_READ_FILE;
}

int32_t ReadApplet(VmThread* L, zvPlayerState* s) {
  if (!zvOwnedChunkFile(OpenChunkFile(s->scriptFile, ZV_FILE_READ))) return CannotOpenApplet(s->scriptFile);
  // The name as given, for the reports.
  char given[ZV_PATH_SIZE];
  std::memcpy(given, s->scriptFile, sizeof given);
  // The absolute path is taken before the directory changes.
  char absolute[ZV_PATH_SIZE];
  if (!MakeAbsolutePath(s->scriptFile, absolute)) {
    SetErrorArgText(s->scriptFile);
    return ZV_ERR_CANNOT_READ_FILE;
  }
  int32_t code = EnterAppletDirectory(s->scriptFile, s);
  if (code != 0) return code;
  std::memcpy(s->scriptFile, absolute, sizeof s->scriptFile);
  // PROGDIR: names the applet's directory from now on.
  char directory[ZV_PATH_SIZE];
  std::snprintf(directory, sizeof directory, "%.*s", int(FilePart(absolute) - absolute), absolute);
  SetProgramDirectory(directory);

  zvOwnedChunkFile file(OpenChunkFile(s->scriptFile, ZV_FILE_READ));
  if (!file) {
    SetErrorArgText(s->scriptFile);
    return ZV_ERR_CANNOT_READ_FILE;
  }
  code = ReadContainer(L, s, file.get());
  file.reset();
  // The container's own errors name no file: the report names the applet.
  if (code == ZV_ERR_UNEXPECTED_END_OF_FILE || code == ZV_ERR_UNKNOWN_APPLET_SECTION)
    std::snprintf(s->errorSubject, sizeof s->errorSubject, "%s", given);
  SetRegistryString(L, "script", ":none:");
  return code;
}

// ---- Label positions -------------------------------------------------------------------

int32_t CheckLabelRange(VmThread* L, int32_t codeCount) {
  if (!AuxPushRegistryTable(L, "labels", false)) return 0;
  int32_t code = 0;
  VmPushNil(L);
  while (VmNext(L, -2)) {
    double pc = VmType(L, -1) == VM_TNUMBER ? VmToNumber(L, -1) : -1;
    if (!(pc >= 0 && pc < codeCount && pc == double(int32_t(pc)))) code = ZV_ERR_UNKNOWN_APPLET_SECTION;
    VmPop(L, 1);
  }
  VmPop(L, 1);
  return code;
}

int32_t CheckLabelPositions(VmThread* L) {
  if (VmType(L, -1) != VM_TFUNCTION) return 0;
  auto* closure = static_cast<const VmClosure*>(static_cast<const VmObject*>(VmToPointer(L, -1)));
  if (closure->isNative) return 0;
  return CheckLabelRange(L, static_cast<const VmScriptClosure*>(closure)->proto->codeCount);
}
