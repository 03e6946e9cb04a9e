// Replacement files: made exclusively beside their target, written through
// their own descriptor, renamed over the target only while their name is
// still theirs.
#include "platform/files/replace_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "base/owned_descriptor.h"
#include "platform/files/assigns.h"
#include "platform/system/signals.h"

// Makes a new file in the folder with a name of the prefix and six hex
// digits of its own, created with the given modes (less the umask); its
// descriptor, or -1.
static int MakeUniqueFile(int directory, mode_t mode, char* name, size_t size) {
  static std::atomic<uint32_t> counter{0};
  for (int attempt = 0; attempt < 100; attempt++) {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    uint32_t n = uint32_t(now.tv_nsec) ^ (uint32_t(getpid()) << 12) ^ counter.fetch_add(0x9E37u);
    std::snprintf(name, size, "%s%06x", ZV_REPLACEMENT_PREFIX, unsigned(n & 0xFFFFFF));
    int fd;
    do fd = openat(directory, name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    while (fd < 0 && errno == EINTR);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Opens the folder of a host path; its last part goes to leaf. -1 when the
// path names no file in a folder.
static int OpenFolderOf(const char* host, char* leaf, size_t size) {
  const char* slash = std::strrchr(host, '/');
  const char* last = slash == nullptr ? host : slash + 1;
  if (*last == '\0' || std::strlen(last) >= size) return -1;
  std::snprintf(leaf, size, "%s", last);
  char folder[ZV_HOST_PATH_SIZE];
  if (slash == nullptr) {
    std::snprintf(folder, sizeof folder, ".");
  } else {
    std::snprintf(folder, sizeof folder, "%.*s", int(slash == host ? 1 : slash - host), host);
  }
  int fd;
  do fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  return fd;
}

static void Clear(zvReplacement* r) {
  r->file = nullptr;
  r->directory = -1;
  r->inPlace = 0;
  r->replaces = 0;
  r->name[0] = r->target[0] = '\0';
}

// What may stand at a target's name: nothing, a file or a symbolic link to
// replace, or a device or FIFO to write into (not another user's in a
// shared folder). Anything else is refused.
enum zvTargetKind { ZV_TARGET_NEW, ZV_TARGET_FILE, ZV_TARGET_IN_PLACE, ZV_TARGET_REFUSED };

// A device or FIFO in a folder that everyone may write to and only owners
// may delete from (as /tmp), which belongs neither to this user nor to the
// folder's owner, was put there by another user: what is written into it
// goes to them. It is refused, as a system that protects such folders
// (fs.protected_fifos) refuses opening it to make a file there, and as a
// save over another user's file there is refused.
static bool PutThereByAnotherUser(int directory, const struct stat* st) {
  if (st->st_uid == geteuid()) return false;
  struct stat folder;
  if (fstat(directory, &folder) != 0) return true;
  return (folder.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH) && st->st_uid != folder.st_uid;
}

static zvTargetKind KindOfTarget(int directory, const char* name, struct stat* st) {
  if (fstatat(directory, name, st, AT_SYMLINK_NOFOLLOW) != 0) return ZV_TARGET_NEW;
  if (S_ISREG(st->st_mode)) return ZV_TARGET_FILE;
  if (S_ISLNK(st->st_mode)) return ZV_TARGET_NEW;
  if ((S_ISCHR(st->st_mode) || S_ISFIFO(st->st_mode)) && !PutThereByAnotherUser(directory, st))
    return ZV_TARGET_IN_PLACE;
  errno = S_ISDIR(st->st_mode) ? EISDIR : S_ISCHR(st->st_mode) || S_ISFIFO(st->st_mode) ? EACCES : EINVAL;
  return ZV_TARGET_REFUSED;
}

// Whether this user could open the regular file at the target's name for
// writing: a file the user may not write (the user's own of mode 0444,
// another user's of 0644) is not replaced either, though its folder would
// let the name be taken over. 0, or the errno an open for writing would
// give (EACCES, EROFS, ETXTBSY). A name that has gone meanwhile is a new
// target. A symbolic link is replaced, never written through, so what it
// points at is never asked.
static int WriteRefusal(int directory, const char* name) {
  if (faccessat(directory, name, W_OK, AT_EACCESS) == 0 || errno == ENOENT) return 0;
  return errno;
}

// Opens the device or FIFO at the target's name to write into it. A FIFO
// without a reader fails at once (ENXIO) instead of waiting for one; the
// descriptor blocks again once open, so that every write is whole.
static int OpenInPlace(int directory, const char* name, const struct stat* seen) {
  int descriptor;
  do descriptor = openat(directory, name, O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
  while (descriptor < 0 && errno == EINTR && !BreakPending());
  if (descriptor < 0) return -1;
  zvOwnedDescriptor fd(descriptor);
  // The name may have become something else since it was looked at.
  struct stat st;
  int flags = fcntl(fd.get(), F_GETFL);
  if (fstat(fd.get(), &st) != 0 || st.st_dev != seen->st_dev || st.st_ino != seen->st_ino ||
      (st.st_mode & S_IFMT) != (seen->st_mode & S_IFMT) || flags < 0 ||
      fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
    errno = EINVAL;
    return -1;
  }
  return fd.release();
}

// Gives the new file the replaced file's owner and group where this user
// may, then its permission bits. Root may give any owner; another user may
// give a group of its own, and otherwise keeps the file as any file it
// writes. Only the bits can fail the replacement.
static bool TakeOwnerAndModes(int fd, const struct stat* old) {
  if (fchown(fd, old->st_uid, old->st_gid) != 0 && fchown(fd, uid_t(-1), old->st_gid) != 0) errno = 0;
  return fchmod(fd, old->st_mode & 0777) == 0;
}

// A folder that takes no new file: the user may not write it.
static bool FolderRefusesNewFile(int error) { return error == EACCES || error == EPERM; }

// Opens the regular file at the target's name, which this user may write
// though its folder takes no new file, and empties it. It is held locked
// (flock) while it is written: a file that another writer holds, such as
// another player saving to the same name at once, is left alone and the
// write fails (EWOULDBLOCK), for two writers at once would leave it holding
// parts of both. A file system without such locks writes it all the same.
// -1 when the name has become something else since it was looked at.
static int OpenFileInPlace(int directory, const char* name, const struct stat* seen) {
  zvOwnedDescriptor fd(OpenInPlace(directory, name, seen));
  if (fd.get() < 0) return -1;
  if (flock(fd.get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) return -1;
  if (ftruncate(fd.get(), 0) != 0) return -1;
  return fd.release();
}

bool CreateReplacementFile(const char* target, zvReplacement* r) {
  Clear(r);
  char host[ZV_HOST_PATH_SIZE];
  if (!ResolveAssignPath(target, host, sizeof host)) return false;
  r->directory = OpenFolderOf(host, r->target, sizeof r->target);
  if (r->directory < 0) return false;
  struct stat old;
  zvTargetKind kind = KindOfTarget(r->directory, r->target, &old);
  int fd = -1;
  int refusal = kind == ZV_TARGET_FILE ? WriteRefusal(r->directory, r->target) : 0;
  if (refusal != 0) {
    errno = refusal;
  } else if (kind == ZV_TARGET_IN_PLACE) {
    fd = OpenInPlace(r->directory, r->target, &old);
    r->inPlace = ZV_REPLACE_STREAM;
  } else if (kind != ZV_TARGET_REFUSED) {
    // A file that is replaced keeps its owner and modes: the new one is made
    // private and then given them, before anything is written. A new target
    // gets the modes of any new file.
    bool replaces = kind == ZV_TARGET_FILE;
    r->replaces = replaces ? 1 : 0;
    fd = MakeUniqueFile(r->directory, replaces ? 0600 : 0666, r->name, sizeof r->name);
    if (fd < 0 && replaces && FolderRefusesNewFile(errno)) {
      // Nothing can be put beside it: the file itself is written.
      r->name[0] = '\0';
      fd = OpenFileInPlace(r->directory, r->target, &old);
      r->inPlace = ZV_REPLACE_IN_PLACE;
    } else if (fd >= 0 && replaces && !TakeOwnerAndModes(fd, &old)) {
      int error = errno;
      unlinkat(r->directory, r->name, 0);
      close(fd);
      fd = -1;
      errno = error;
    }
  }
  if (fd >= 0) r->file = WrapChunkFileDescriptor(fd);
  if (r->file == nullptr) {
    int error = errno;
    if (fd >= 0 && r->inPlace == ZV_REPLACE_RENAME) unlinkat(r->directory, r->name, 0);
    close(r->directory);
    Clear(r);
    errno = error;
    return false;
  }
  return true;
}

int CheckReplacementTarget(const char* target) {
  char host[ZV_HOST_PATH_SIZE];
  char leaf[ZV_REPLACEMENT_NAME_SIZE];
  if (!ResolveAssignPath(target, host, sizeof host)) return ENOENT;
  errno = 0;
  int directory = OpenFolderOf(host, leaf, sizeof leaf);
  if (directory < 0) return errno != 0 ? errno : ENOENT;
  struct stat st;
  int error = 0;
  switch (KindOfTarget(directory, leaf, &st)) {
    case ZV_TARGET_REFUSED: error = errno; break;
    case ZV_TARGET_IN_PLACE:
      if (faccessat(directory, leaf, W_OK, AT_EACCESS) != 0) error = errno;
      break;
    case ZV_TARGET_FILE:
      // Replaced beside it, or, in a folder that takes no new file, written
      // in place: either way the file must be writable.
      error = WriteRefusal(directory, leaf);
      break;
    default:
      if (faccessat(directory, ".", W_OK | X_OK, AT_EACCESS) != 0) error = errno;
      break;
  }
  close(directory);
  return error;
}

// Whether the name in the folder is the open file itself (not a link to it
// or anything else put in its place).
static bool NameIsFile(int directory, const char* name, int fd) {
  struct stat mine, named;
  return fstat(fd, &mine) == 0 && fstatat(directory, name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
         S_ISREG(named.st_mode) && named.st_dev == mine.st_dev && named.st_ino == mine.st_ino;
}

// Closes the file and the folder: 0, or the errno of a write or a close
// that failed. With removeName, the replacement file is removed (a file
// written in place is emptied).
static int Close(zvReplacement* r, bool removeName) {
  int error = 0;
  if (r->file != nullptr) {
    if (removeName && r->inPlace == ZV_REPLACE_RENAME && NameIsFile(r->directory, r->name, r->file->fd))
      unlinkat(r->directory, r->name, 0);
    if (removeName && r->inPlace == ZV_REPLACE_IN_PLACE) {
      // Nothing half written stays: the bytes buffered go nowhere.
      r->file->bufferWrite = r->file->bufferFill = r->file->bufferPos = 0;
      if (ftruncate(r->file->fd, 0) != 0) error = errno;
    }
    int failed = r->file->writeError;
    if (CloseChunkFile(r->file) != 0 && failed == 0) failed = errno != 0 ? errno : EIO;
    if (error == 0) error = failed;
  }
  if (r->directory >= 0) close(r->directory);
  Clear(r);
  return error;
}

void DiscardReplacementFile(zvReplacement* r) { Close(r, true); }

// Ends a commit that failed: everything closed, the replacement removed,
// errno the first cause met (error, else what the close found, else EIO).
static bool Refuse(zvReplacement* r, int error) {
  int closing = Close(r, true);
  errno = error != 0 ? error : closing != 0 ? closing : EIO;
  return false;
}

// Flushes the file to the disk; 0 or the errno.
static int SyncFile(int fd) {
  while (fsync(fd) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

bool CommitReplacementFile(zvReplacement* r) {
  if (r->file == nullptr) return false;
  const int fd = r->file->fd;
  // A write that fell short anywhere, checked or not, leaves bytes missing.
  if (FlushChunkFile(r->file) != 0 || r->file->writeError != 0) return Refuse(r, r->file->writeError);
  if (r->inPlace == ZV_REPLACE_STREAM) {
    // Nothing to rename: what was written has gone to the device or FIFO.
    int error = Close(r, false);
    errno = error;
    return error == 0;
  }
  int error = SyncFile(fd);
  if (error != 0) return Refuse(r, error);
  if (r->inPlace == ZV_REPLACE_IN_PLACE) {
    error = Close(r, false);
    errno = error;
    return error == 0;
  }
  // The contents reached the disk before the new name does; after a crash
  // the target is the old file or the new one, whole.
  if (!NameIsFile(r->directory, r->name, fd)) return Refuse(r, EINVAL);
  // What stands at the target's name now must still be replaceable: no
  // folder, no file this user may not write.
  struct stat old;
  if (fstatat(r->directory, r->target, &old, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISDIR(old.st_mode)) return Refuse(r, EISDIR);
    if (S_ISREG(old.st_mode) && (error = WriteRefusal(r->directory, r->target)) != 0) return Refuse(r, error);
  }
  if (renameat(r->directory, r->name, r->directory, r->target) != 0) return Refuse(r, errno);
  // Whatever was renamed in the moment after the check, the target must now
  // be the file written.
  bool ok = NameIsFile(r->directory, r->target, fd);
  fsync(r->directory);
  // The contents reached the disk before the rename: a close that fails
  // now has lost nothing.
  Close(r, false);
  errno = ok ? 0 : EINVAL;
  return ok;
}
