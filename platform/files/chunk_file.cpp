// The file handle over host file descriptors, with sub-file views.
//
// The descriptor's offset is kept at viewOffset + position, except while the
// buffer is in use: read-ahead bytes lie between position and the
// descriptor's offset, unwritten bytes between the descriptor's offset and
// position. Every unbuffered call and every seek first settles the buffer.
#include "platform/files/chunk_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/owned_descriptor.h"
#include "platform/files/assigns.h"
#include "platform/files/regular_file.h"
#include "platform/system/signals.h"

// ---- Raw transfers ------------------------------------------------------------

// A call that a signal interrupted starts again, unless that signal was a
// break: then it fails, and the break ends the script. The main task's due
// work (a presentation of the display) interrupts a call that blocks, and
// is done before the call starts again.
static bool Restarts() {
  if (errno != EINTR || BreakPending()) return false;
  RunDueWork();
  return true;
}

// Calls that may block on a pipe, a FIFO or a device: marked, so that due
// work can interrupt them, with the call's errno kept.
static ssize_t EndBlocking(ssize_t r) {
  int saved = errno;
  EndBlockingCall();
  errno = saved;
  return r;
}

static ssize_t BlockingRead(int fd, void* p, size_t n) {
  BeginBlockingCall();
  return EndBlocking(read(fd, p, n));
}

static ssize_t BlockingWrite(int fd, const void* p, size_t n) {
  BeginBlockingCall();
  return EndBlocking(write(fd, p, n));
}

static int64_t ReadAll(int fd, uint8_t* p, int64_t n) {
  int64_t done = 0;
  while (done < n) {
    ssize_t r = BlockingRead(fd, p + done, size_t(n - done));
    if (r < 0 && Restarts()) continue;
    if (r < 0) return done > 0 ? done : -1;
    if (r == 0) break;
    done += r;
  }
  return done;
}

// Why the last write that fell short did (an errno value; 0 for a host that
// took nothing without saying why). The audio capture writes from the audio
// thread, so each thread has its own.
static thread_local int LastWriteError = 0;

int ChunkFileWriteError() { return LastWriteError; }

// Remembers the first failed write of the file.
static void NoteWriteError(zvChunkFile* f, int error) {
  if (f->writeError == 0) f->writeError = error != 0 ? error : EIO;
}

static int64_t WriteAll(zvChunkFile* f, const uint8_t* p, int64_t n) {
  int64_t done = 0;
  while (done < n) {
    ssize_t r = BlockingWrite(f->fd, p + done, size_t(n - done));
    if (r < 0 && Restarts()) continue;
    if (r <= 0) {
      LastWriteError = r < 0 ? errno : 0;
      NoteWriteError(f, LastWriteError);
      return done > 0 ? done : -1;
    }
    done += r;
  }
  return done;
}

// How many bytes a read may take from the position: to the end of a view, and
// never past the largest position.
static int64_t ReadLimit(const zvChunkFile* f) {
  int64_t limit = int64_t(INT32_MAX) - f->position;
  if (f->isView) {
    int64_t left = int64_t(f->size) - f->position;
    if (left < limit) limit = left;
  }
  return limit < 0 ? 0 : limit;
}

// Whether a plain file goes on past the largest position, as a device or a
// pipe may: one more byte is tried there. Reading such a file to its limit
// is a read error, never its end.
static bool GoesOnPastLimit(const zvChunkFile* f) {
  if (f->isView || f->position < INT32_MAX) return false;
  uint8_t byte;
  return ReadAll(f->fd, &byte, 1) != 0;
}

static void AdvancePosition(zvChunkFile* f, int64_t n) {
  int64_t p = int64_t(f->position) + n;
  f->position = p > INT32_MAX ? INT32_MAX : int32_t(p);
}

static int WriteOutBuffer(zvChunkFile* f) {
  int32_t n = f->bufferFill;
  f->bufferWrite = 0;
  f->bufferPos = f->bufferFill = 0;
  if (n == 0) return 0;
  return WriteAll(f, f->buffer, n) == n ? 0 : -1;
}

// Writes out pending bytes, or drops read-ahead bytes and puts the
// descriptor back at the position.
static int SettleBuffer(zvChunkFile* f) {
  if (f->bufferWrite) return WriteOutBuffer(f);
  int ok = 0;
  if (f->bufferPos < f->bufferFill) {
    if (lseek(f->fd, off_t(f->viewOffset) + f->position, SEEK_SET) < 0) ok = -1;
  }
  f->bufferPos = f->bufferFill = 0;
  return ok;
}

// ---- Opening ------------------------------------------------------------------

// A decimal number of 1 to 10 digits no larger than INT32_MAX; no sign.
static const char* ParseViewNumber(const char* p, int32_t* out) {
  int64_t v = 0;
  int digits = 0;
  while (*p >= '0' && *p <= '9') {
    if (++digits > 10) return nullptr;
    v = v * 10 + (*p - '0');
    p++;
  }
  if (digits == 0 || v > INT32_MAX) return nullptr;
  *out = int32_t(v);
  return p;
}

// ":::chunk<offset>:<size>" then "*<extension>" and "@<host>", or "@<host>" at once.
static bool ParseViewName(const char* name, int32_t* offset, int32_t* size, const char** host) {
  const char* p = ParseViewNumber(name + sizeof ZV_CHUNK_PREFIX - 1, offset);
  if (p == nullptr || *p != ':') return false;
  p = ParseViewNumber(p + 1, size);
  if (p == nullptr || (*p != '*' && *p != '@')) return false;
  const char* at = std::strchr(p, '@');
  if (at == nullptr || at[1] == '\0') return false;
  *host = at + 1;
  return true;
}

static zvChunkFile* NewChunkFile(int descriptor) {
  zvOwnedDescriptor fd(descriptor);
  zvChunkFile* f = static_cast<zvChunkFile*>(std::calloc(1, sizeof(zvChunkFile)));
  if (f == nullptr) return nullptr;
  f->fd = fd.release();
  return f;
}

static int OpenHost(const char* path, int flags) {
  int fd;
  do {
    BeginBlockingCall();
    fd = (int)EndBlocking(open(path, flags | O_CLOEXEC, 0666));
  } while (fd < 0 && Restarts());
  if (fd < 0) return -1;
  zvOwnedDescriptor held(fd);
  struct stat st;
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) return -1;
  return held.release();
}

static zvChunkFile* OpenView(const char* name) {
  int32_t offset, size;
  const char* host;
  if (!ParseViewName(name, &offset, &size, &host)) return nullptr;
  zvOwnedDescriptor fd(OpenRegularFile(AT_FDCWD, host));
  if (fd.get() < 0) return nullptr;
  struct stat st;
  if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || int64_t(offset) + size > int64_t(st.st_size) ||
      lseek(fd.get(), offset, SEEK_SET) < 0)
    return nullptr;
  zvChunkFile* f = NewChunkFile(fd.release());
  if (f == nullptr) return nullptr;
  f->isView = 1;
  f->viewOffset = offset;
  f->size = size;
  return f;
}

zvChunkFile* OpenChunkFile(const char* name, int mode) {
  if (name == nullptr) return nullptr;
  if (std::strncmp(name, ZV_CHUNK_PREFIX, sizeof ZV_CHUNK_PREFIX - 1) == 0) {
    if (mode == ZV_FILE_WRITE || mode == ZV_FILE_READWRITE) return nullptr;
    return OpenView(name);
  }
  int flags = mode == ZV_FILE_WRITE       ? O_RDWR | O_CREAT | O_TRUNC
              : mode == ZV_FILE_READWRITE ? O_RDWR | O_CREAT
                                          : O_RDONLY;
  char host[ZV_HOST_PATH_SIZE];  // a leading assign names a host directory
  int fd = -1;
  if (ResolveAssignPath(name, host, sizeof host))
    fd = flags != O_RDONLY || mode == ZV_FILE_READ_ANY ? OpenHost(host, flags) : OpenRegularFile(AT_FDCWD, host);
  if (fd < 0) return nullptr;
  zvOwnedDescriptor held(fd);
  int32_t size = -1;
  if (flags == O_RDONLY) {
    off_t end = lseek(fd, 0, SEEK_END);
    // Beyond what a 32-bit position reaches.
    if (end > INT32_MAX || (end >= 0 && lseek(fd, 0, SEEK_SET) != 0)) return nullptr;
    size = end < 0 ? 0 : int32_t(end);
  }
  zvChunkFile* f = NewChunkFile(held.release());
  if (f != nullptr) f->size = size;
  return f;
}

zvChunkFile* WrapChunkFileDescriptor(int fd) {
  zvChunkFile* f = NewChunkFile(fd);
  if (f != nullptr) f->size = -1;
  return f;
}

int32_t CloseChunkFile(zvChunkFile* f) {
  if (f == nullptr) return 0;
  int32_t ok = SettleBuffer(f);
  // A close that fails has still freed the descriptor: it is never retried.
  if (close(f->fd) != 0 && errno != EINTR) {
    NoteWriteError(f, errno);
    ok = -1;
  }
  std::free(f);
  return ok;
}

// ---- Positioning ----------------------------------------------------------------

int32_t SeekChunkFile(zvChunkFile* f, int32_t offset, int mode) {
  if (SettleBuffer(f) != 0) return -1;
  int64_t base;
  switch (mode) {
    case 0:
      base = f->position;
      break;
    case 1:
      base = 0;
      break;
    case 2:
      if (f->size >= 0) {
        base = f->size;
      } else {
        off_t end = lseek(f->fd, 0, SEEK_END);
        if (end < 0) return -1;
        base = int64_t(end) - f->viewOffset;
      }
      break;
    default:
      return -1;
  }
  int64_t target = base + offset;
  if (f->isView) {
    if (target < 0) target = 0;
    if (target > f->size) target = f->size;
  } else if (target < 0 || target > INT32_MAX) {
    lseek(f->fd, off_t(f->viewOffset) + f->position, SEEK_SET);
    return -1;
  }
  if (lseek(f->fd, off_t(f->viewOffset) + target, SEEK_SET) < 0) return -1;
  int32_t previous = f->position;
  f->position = int32_t(target);
  return previous;
}

int IsChunkFileAtEnd(const zvChunkFile* f) { return f->position >= f->size; }

// ---- Reading --------------------------------------------------------------------

int32_t ReadChunkFile(zvChunkFile* f, void* buffer, int32_t n) {
  if (n <= 0) return 0;
  if (SettleBuffer(f) != 0) return -1;
  int64_t want = ReadLimit(f);
  if (want > n) want = n;
  int64_t got = ReadAll(f->fd, static_cast<uint8_t*>(buffer), want);
  if (got > 0) AdvancePosition(f, got);
  if (got < n && GoesOnPastLimit(f)) return -1;
  return int32_t(got);
}

// Refills an empty read buffer; the bytes it holds never reach past the limit.
static int64_t FillBuffer(zvChunkFile* f) {
  int64_t want = ReadLimit(f);
  if (want > ZV_CHUNK_BUFFER_SIZE) want = ZV_CHUNK_BUFFER_SIZE;
  int64_t got = want > 0 ? ReadAll(f->fd, f->buffer, want) : 0;
  f->bufferPos = 0;
  f->bufferFill = got > 0 ? int32_t(got) : 0;
  return got;
}

int32_t ReadChunkFileBuffered(zvChunkFile* f, void* buffer, int32_t n) {
  if (n <= 0) return 0;
  if (f->bufferWrite && WriteOutBuffer(f) != 0) return -1;
  uint8_t* out = static_cast<uint8_t*>(buffer);
  int64_t limit = ReadLimit(f);
  int64_t want = limit < n ? limit : n;
  int64_t done = 0;
  while (done < want) {
    int32_t held = f->bufferFill - f->bufferPos;
    if (held > 0) {
      int64_t take = want - done < held ? want - done : held;
      std::memcpy(out + done, f->buffer + f->bufferPos, size_t(take));
      f->bufferPos += int32_t(take);
      AdvancePosition(f, take);
      done += take;
      continue;
    }
    if (want - done >= ZV_CHUNK_BUFFER_SIZE) {
      int64_t got = ReadAll(f->fd, out + done, want - done);
      if (got < 0) return done > 0 ? int32_t(done) : -1;
      AdvancePosition(f, got);
      done += got;
      break;
    }
    int64_t got = FillBuffer(f);
    if (got < 0) return done > 0 ? int32_t(done) : -1;
    if (got == 0) break;
  }
  if (done < n && GoesOnPastLimit(f)) return -1;
  return int32_t(done);
}

int32_t GetChunkFileByte(zvChunkFile* f) {
  if (f->bufferWrite && WriteOutBuffer(f) != 0) return -1;
  if (f->bufferPos >= f->bufferFill && FillBuffer(f) <= 0) return -1;
  AdvancePosition(f, 1);
  return f->buffer[f->bufferPos++];
}

// ---- Writing --------------------------------------------------------------------

int32_t WriteChunkFile(zvChunkFile* f, const void* buffer, int32_t n) {
  if (n <= 0) return 0;
  if (SettleBuffer(f) != 0) return -1;
  int64_t done = WriteAll(f, static_cast<const uint8_t*>(buffer), n);
  if (done > 0) AdvancePosition(f, done);
  return int32_t(done);
}

int32_t WriteChunkFileBuffered(zvChunkFile* f, const void* buffer, int32_t n) {
  if (n <= 0) return 0;
  if (!f->bufferWrite && SettleBuffer(f) != 0) return -1;
  if (n >= ZV_CHUNK_BUFFER_SIZE) return WriteChunkFile(f, buffer, n);
  if (f->bufferFill + n > ZV_CHUNK_BUFFER_SIZE && WriteOutBuffer(f) != 0) return -1;
  std::memcpy(f->buffer + f->bufferFill, buffer, size_t(n));
  f->bufferFill += n;
  f->bufferWrite = 1;
  AdvancePosition(f, n);
  return n;
}

int32_t PutChunkFileByte(zvChunkFile* f, int32_t byte) {
  uint8_t b = uint8_t(byte);
  return WriteChunkFileBuffered(f, &b, 1) == 1 ? b : -1;
}

int32_t FlushChunkFile(zvChunkFile* f) { return f->bufferWrite ? WriteOutBuffer(f) : 0; }

// ---- Byte order -------------------------------------------------------------------

static uint32_t ReadBytes(zvChunkFile* f, int n, bool bigEndian) {
  uint32_t v = 0;
  for (int i = 0; i < n; i++) {
    uint32_t b = uint32_t(GetChunkFileByte(f)) & 0xFFu;
    v = bigEndian ? (v << 8) | b : v | (b << (8 * i));
  }
  return v;
}

int32_t ReadBE32(zvChunkFile* f) { return int32_t(ReadBytes(f, 4, true)); }
int32_t ReadLE32(zvChunkFile* f) { return int32_t(ReadBytes(f, 4, false)); }
int32_t ReadBE16(zvChunkFile* f) { return int16_t(uint16_t(ReadBytes(f, 2, true))); }
int32_t ReadLE16(zvChunkFile* f) { return int16_t(uint16_t(ReadBytes(f, 2, false))); }

void WriteBE32(zvChunkFile* f, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) PutChunkFileByte(f, int32_t((v >> shift) & 0xFFu));
}

void WriteBE16(zvChunkFile* f, uint32_t v) {
  PutChunkFileByte(f, int32_t((v >> 8) & 0xFFu));
  PutChunkFileByte(f, int32_t(v & 0xFFu));
}
