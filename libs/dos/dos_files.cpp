// The dos library's handle list and the commands on an open file as a whole:
// opening, closing, positioning, flushing and the transfer mode.
//
// A handle's position is where the next transfer starts, and its file's own
// position always equals it between commands: every transfer that comes up
// short puts the file back where the handle says.
#include <cstdlib>
#include <cstring>

#include "base/error_codes.h"
#include "base/owned_memory.h"
#include "libs/dos/dos_commands.h"
#include "libs/dos/dos_files.h"
#include "libs/shared/whole_args.h"
#include "player/end_failures.h"
#include "player/linked_file_names.h"
#include "platform/locale/messages.h"
#include "player/runtime.h"
#include "player/status_console.h"

zvFileHandle* FileHandleList = nullptr;
int32_t FileIOMode = IO_BUFFERED;

// ---- The handle list -------------------------------------------------------------

zvFileHandle* FindFileHandle(int32_t id) {
  for (zvFileHandle* h = FileHandleList; h != nullptr; h = h->next) {
    if (h->id == id) return h;
  }
  SetErrorArgNumber(id);
  return nullptr;
}

zvFileHandle* CheckFileHandleArg(VmThread* L, int index) { return FindFileHandle(CheckIntArg(L, index)); }

zvFileHandle* TransferHandle(int32_t direction, int32_t id, int32_t* code) {
  zvFileHandle* h = FindFileHandle(id);
  if (h == nullptr) {
    *code = ZV_ERR_NO_FILE_HANDLE;
  } else if (direction == ZV_HANDLE_READ && h->mode == ZV_HANDLE_WRITE) {
    *code = ZV_ERR_WRITE_ONLY;
    h = nullptr;
  } else if (direction == ZV_HANDLE_WRITE && h->mode == ZV_HANDLE_READ) {
    *code = ZV_ERR_READ_ONLY;
    h = nullptr;
  }
  return h;
}

static void AppendHandle(zvFileHandle* h) {
  zvFileHandle** link = &FileHandleList;
  while (*link != nullptr) link = &(*link)->next;
  *link = h;
}

static void UnlinkHandle(zvFileHandle* h) {
  for (zvFileHandle** link = &FileHandleList; *link != nullptr; link = &(*link)->next) {
    if (*link == h) {
      *link = h->next;
      return;
    }
  }
}

// Writes out what the buffered transfers hold. 0, or ZV_ERR_SHORT_WRITE when
// that failed (the bytes are lost; the file is put back at the position).
static int32_t SettleHandle(zvFileHandle* h) {
  if (FlushChunkFile(h->file) == 0) return 0;
  SeekChunkFile(h->file, int32_t(h->position), 1);
  return ZV_ERR_SHORT_WRITE;
}

// Unlinks, closes and frees the handle: 0, or ZV_ERR_SHORT_WRITE when buffered
// bytes could not be written out first.
static int32_t CloseHandle(zvFileHandle* h) {
  UnlinkHandle(h);
  int32_t code = SettleHandle(h);
  if (CloseChunkFile(h->file) != 0 && code == 0) code = ZV_ERR_SHORT_WRITE;
  std::free(h->name);
  std::free(h);
  return code;
}

void CloseAllFileHandles() {
  while (FileHandleList != nullptr) {
    zvFileHandle* h = FileHandleList;
    // The name outlives the handle for the report.
    char* name = h->name;
    h->name = nullptr;
    int32_t code = CloseHandle(h);
    if (code != 0) NoteEndFailure(code, name != nullptr ? name : "");
    std::free(name);
  }
}

// ---- Transfers -------------------------------------------------------------------

int32_t ReadHandleBytes(zvFileHandle* h, void* buffer, int64_t n) {
  if (n <= 0) return 0;
  int32_t got = -1;
  if (n <= INT32_MAX) {
    got = FileIOMode == IO_UNBUFFERED ? ReadChunkFile(h->file, buffer, int32_t(n))
                                      : ReadChunkFileBuffered(h->file, buffer, int32_t(n));
  }
  if (got == n) {
    h->position += n;
    return 0;
  }
  SeekChunkFile(h->file, int32_t(h->position), 1);
  return ZV_ERR_SHORT_READ;
}

int32_t WriteHandleBytes(zvFileHandle* h, const void* buffer, int64_t n) {
  if (n <= 0) return 0;
  // No file position reaches beyond INT32_MAX.
  int64_t room = int64_t(INT32_MAX) - h->position;
  int64_t want = n < room ? n : room;
  int32_t put = 0;
  if (want > 0) {
    put = FileIOMode == IO_UNBUFFERED ? WriteChunkFile(h->file, buffer, int32_t(want))
                                      : WriteChunkFileBuffered(h->file, buffer, int32_t(want));
    if (put < 0) put = 0;
  }
  h->position += put;
  if (h->position > h->size) h->size = h->position;
  if (put == n) return 0;
  SeekChunkFile(h->file, int32_t(h->position), 1);
  return ZV_ERR_SHORT_WRITE;
}

// ---- Commands --------------------------------------------------------------------

// The handle mode of an OpenFile mode, or -1.
static int32_t HandleMode(int32_t mode) {
  switch (mode) {
    case 1005: return ZV_HANDLE_READ;
    case 1006: return ZV_HANDLE_WRITE;
    case 1004: return ZV_HANDLE_READWRITE;
    default: return -1;
  }
}

// OpenFile (id, name [, mode = MODE_READ]): a handle with the same id is
// closed first. A file opened for reading may be a file linked into the
// applet, named as the applet lists it.
VmCommandResult DosOpenFile(VmThread* L) {
  CheckArgCount(L, 2, 3);
  int32_t id = CheckIntArg(L, 1);
  size_t length = 0;
  const char* given = CheckStringArg(L, 2, &length);
  int32_t mode = HandleMode(GetOptionalIntArg(L, 3, 1005));
  if (mode < 0 || length == 0) return ZV_ERR_WRONG_USAGE;
  const char* name = mode == ZV_HANDLE_READ ? CheckFileNameArg(L, 2) : given;

  for (zvFileHandle* old = FileHandleList; old != nullptr; old = old->next) {
    if (old->id == id) {
      CloseHandle(old);
      break;
    }
  }

  ShowStatusLine(LookupCatalogText(MSG_OPENING_FILE), given, 1);
  SetErrorArgText(given);
  // A name with a zero byte inside names no file.
  zvOwnedChunkFile file(std::strlen(given) == length ? OpenChunkFile(name, mode == ZV_HANDLE_READ ? ZV_FILE_READ_ANY : mode) : nullptr);
  if (file == nullptr) return ZV_ERR_CANNOT_READ_FILE;
  // The length: a file too long for a 32-bit position is refused.
  if (SeekChunkFile(file.get(), 0, 2) < 0) return ZV_ERR_CANNOT_READ_FILE;
  int64_t size = file->position;
  SeekChunkFile(file.get(), 0, 1);

  zvOwnedMemory<zvFileHandle> h(static_cast<zvFileHandle*>(std::calloc(1, sizeof(zvFileHandle))));
  zvOwnedMemory<char> nameCopy = AllocOwned<char>(length + 1);
  if (h == nullptr || nameCopy == nullptr) return ZV_ERR_OUT_OF_MEMORY;
  std::memcpy(nameCopy.get(), given, length + 1);
  h->id = id;
  h->mode = mode;
  h->size = size;
  h->file = file.release();
  h->name = nameCopy.release();
  AppendHandle(h.release());
  return 0;
}

// CloseFile (id): buffered bytes that cannot be written out give 1005; the
// handle is gone either way.
VmCommandResult DosCloseFile(VmThread* L) {
  CheckArgCount(L, 1, 1);
  zvFileHandle* h = CheckFileHandleArg(L, 1);
  if (h == nullptr) return ZV_ERR_NO_FILE_HANDLE;
  return CloseHandle(h);
}

static VmCommandResult PushHandleNumber(VmThread* L, double (*value)(const zvFileHandle*)) {
  CheckArgCount(L, 1, 1);
  zvFileHandle* h = CheckFileHandleArg(L, 1);
  if (h == nullptr) return ZV_ERR_NO_FILE_HANDLE;
  VmPushNumber(L, value(h));
  return 1;
}

VmCommandResult DosEof(VmThread* L) {
  return PushHandleNumber(L, [](const zvFileHandle* h) { return h->position >= h->size ? 1.0 : 0.0; });
}

VmCommandResult DosFilePos(VmThread* L) {
  return PushHandleNumber(L, [](const zvFileHandle* h) { return double(h->position); });
}

VmCommandResult DosFileLength(VmThread* L) {
  return PushHandleNumber(L, [](const zvFileHandle* h) { return double(h->size); });
}

// Seek (id, position): EOF (-1) is the end; 0 up to the size.
VmCommandResult DosSeek(VmThread* L) {
  CheckArgCount(L, 2, 2);
  int32_t id = CheckIntArg(L, 1);
  int64_t position = CheckWholeArg(L, 2);
  zvFileHandle* h = FindFileHandle(id);
  if (h == nullptr) return ZV_ERR_NO_FILE_HANDLE;
  if (position == -1) position = h->size;
  if (position < 0 || position > h->size) return ZV_ERR_BAD_SEEK;
  int32_t code = SettleHandle(h);
  if (code != 0) return code;
  if (SeekChunkFile(h->file, int32_t(position), 1) < 0) {
    SeekChunkFile(h->file, int32_t(h->position), 1);
    return ZV_ERR_BAD_SEEK;
  }
  h->position = position;
  return 0;
}

// FlushFile (id): buffered bytes that cannot be written out give 1005.
VmCommandResult DosFlushFile(VmThread* L) {
  CheckArgCount(L, 1, 1);
  zvFileHandle* h = CheckFileHandleArg(L, 1);
  if (h == nullptr) return ZV_ERR_NO_FILE_HANDLE;
  return SettleHandle(h);
}

VmCommandResult DosSetIOMode(VmThread* L) {
  CheckArgCount(L, 1, 1);
  int64_t mode = CheckWholeArg(L, 1);
  if (mode != IO_BUFFERED && mode != IO_UNBUFFERED) return ZV_ERR_WRONG_USAGE;
  FileIOMode = int32_t(mode);
  return 0;
}
