// Assigns: the table of names, the directories behind the player's own
// assigns, and the mapping of a path onto the host.
#include "platform/files/assigns.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "base/name_case.h"
#include "platform/files/temporary_dir.h"

// One user assign: its name as given, compared without regard to case, and its absolute directory.
struct zvUserAssign {
  char name[ZV_ASSIGN_NAME_SIZE];
  char directory[ZV_HOST_PATH_SIZE];
};

static zvUserAssign UserAssigns[ZV_MAX_USER_ASSIGNS];
// Entries 0 to UserAssignCount-1 are valid; ReadUserAssigns resets the count, so each text
// replaces the previous one.
static int UserAssignCount;
// Marked by the first SetUserAssigns or by the first resolution; once it is marked, ZV_ASSIGNS is
// never read.
static std::once_flag UserAssignsRead;
// Empty means PROGDIR: is the program's own folder, looked up anew at each resolution.
static char ProgramDirectory[ZV_HOST_PATH_SIZE];

// ---- Small text helpers ---------------------------------------------------------

// True when the first n bytes of a equal the text b (of length n) without
// regard to case.
static bool SameName(const char* a, size_t n, const char* b) {
  // Lengths are compared first, so "RAMX" of length 4 never matches "RAM".
  if (std::strlen(b) != n) return false;
  for (size_t i = 0; i < n; i++)
    if (NameUpperCase(a[i]) != NameUpperCase(b[i])) return false;
  return true;
}

static bool Format(char* out, size_t size, const char* a, const char* b, const char* c) {
  int n = std::snprintf(out, size, "%s%s%s", a, b, c);
  // False also when the text was cut short, so a truncated path is never used.
  return n >= 0 && size_t(n) < size;
}

// The directory made absolute against the current directory.
static bool AbsoluteDirectory(const char* directory, char* out, size_t size) {
  if (directory[0] == '/') return Format(out, size, directory, "", "");
  char cwd[ZV_HOST_PATH_SIZE];
  if (getcwd(cwd, sizeof cwd) == nullptr) return false;
  if (directory[0] == '\0') return Format(out, size, cwd, "", "");
  // A root cwd adds no slash: "/" and "music" give "/music", while "/home/a" and "x" give
  // "/home/a/x".
  return Format(out, size, cwd, std::strcmp(cwd, "/") == 0 ? "" : "/", directory);
}

// ---- The player's own directories ------------------------------------------------

// A directory of ours: made when missing (mode 0700), and accepted only when
// it is a real directory of this user that nobody else may enter.
static bool OwnDirectory(const char* path) {
  // EEXIST lets an existing path through to the checks below.
  if (mkdir(path, 0700) != 0 && errno != EEXIST) return false;
  struct stat st;
  // lstat does not follow a symlink, so a link to a directory is refused.
  if (lstat(path, &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  // The mode must have no group or other bits, so 0700 passes and 0750 fails.
  return st.st_uid == getuid() && (st.st_mode & 077) == 0;
}

// The per-user directory of the session that holds RAM: and ENV:.
static bool SessionDirectory(char* out, size_t size) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/') {
    if (!Format(out, size, runtime, "/zorvane", "")) return false;
  } else {
    const char* tmp = std::getenv("TMPDIR");
    if (tmp == nullptr || tmp[0] != '/') tmp = "/tmp";
    char user[32];
    std::snprintf(user, sizeof user, "/zorvane-%u", unsigned(getuid()));
    if (!Format(out, size, tmp, user, "")) return false;
  }
  // Only the base is checked here; SessionAssign checks each subdirectory again.
  return OwnDirectory(out);
}

static bool SessionAssign(const char* sub, char* out, size_t size) {
  char base[ZV_HOST_PATH_SIZE];
  if (!SessionDirectory(base, sizeof base) || !Format(out, size, base, "/", sub)) return false;
  return OwnDirectory(out);
}

static bool DataAssign(const char* sub, char* out, size_t size) {
  const char* data = std::getenv("XDG_DATA_HOME");
  // These directories are only named, not made or checked.
  if (data != nullptr && data[0] == '/') return Format(out, size, data, "/zorvane/", sub);
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] != '/') return false;
  char base[ZV_HOST_PATH_SIZE];
  return Format(base, sizeof base, home, "/.local/share", "") && Format(out, size, base, "/zorvane/", sub);
}

static bool ProgramAssign(char* out, size_t size) {
  if (ProgramDirectory[0] == '\0') {
    char self[ZV_HOST_PATH_SIZE];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return false;
    self[n] = '\0';
    char* slash = std::strrchr(self, '/');
    if (slash == nullptr) return false;
    // Cuts the file name off the executable's path but keeps the slash when it is the root, so
    // "/zv" gives "/".
    slash[slash == self ? 1 : 0] = '\0';
    return Format(out, size, self, "", "");
  }
  return Format(out, size, ProgramDirectory, "", "");
}

// ---- The user's assigns ------------------------------------------------------------

static bool ReservedName(const char* name, size_t n) { return SameName(name, n, "PROGDIR") || SameName(name, n, "T"); }

static bool AddUserAssign(const char* entry, size_t length) {
  const char* equals = static_cast<const char*>(std::memchr(entry, '=', length));
  if (equals == nullptr) return false;
  // For "Music=songs" of length 11, the equals sign sits at index 5, so nameLength is 5 and
  // dirLength is 11-5-1 = 5.
  size_t nameLength = size_t(equals - entry), dirLength = length - nameLength - 1;
  if (nameLength == 0 || nameLength >= ZV_ASSIGN_NAME_SIZE || dirLength == 0 || dirLength >= ZV_HOST_PATH_SIZE)
    return false;
  // A slash in the name could never match, since AssignNameLength stops at the first slash.
  if (std::memchr(entry, '/', nameLength) != nullptr || ReservedName(entry, nameLength)) return false;
  char directory[ZV_HOST_PATH_SIZE];
  std::memcpy(directory, equals + 1, dirLength);
  directory[dirLength] = '\0';
  // The caller has already checked that a slot is free; the count grows only after the name and
  // directory are both stored, so a failure leaves the slot unused.
  zvUserAssign* a = &UserAssigns[UserAssignCount];
  if (!AbsoluteDirectory(directory, a->directory, sizeof a->directory)) return false;
  std::memcpy(a->name, entry, nameLength);
  a->name[nameLength] = '\0';
  UserAssignCount++;
  return true;
}

static int ReadUserAssigns(const char* text) {
  UserAssignCount = 0;
  if (text == nullptr) return 0;
  const char* p = text;
  while (*p != '\0') {
    const char* end = std::strchr(p, ':');
    size_t length = end != nullptr ? size_t(end - p) : std::strlen(p);
    // Empty entries, as from "::" or a trailing colon, are skipped without a message.
    if (length > 0) {
      if (UserAssignCount == ZV_MAX_USER_ASSIGNS || !AddUserAssign(p, length))
        std::fprintf(stderr, "ZorvanePlayer: ignoring the assign \"%.*s\" of ZV_ASSIGNS\n", int(length), p);
    }
    p += length;
    if (*p == ':') p++;
  }
  return UserAssignCount;
}

int SetUserAssigns(const char* text) {
  // The empty call_once marks the flag, so ZV_ASSIGNS can no longer overwrite what this call sets.
  std::call_once(UserAssignsRead, [] {});
  return ReadUserAssigns(text);
}

static void ReadAssignsOnce() {
  std::call_once(UserAssignsRead, [] { ReadUserAssigns(std::getenv("ZV_ASSIGNS")); });
}

// ---- Mapping ---------------------------------------------------------------------------

// The length of a leading assign-like name (text before the first colon, no
// slash in it, not empty), or 0.
static size_t AssignNameLength(const char* path) {
  // "Music:a/b" gives 5, "a/b:c" gives 0 because the slash comes first, and ":x" gives 0 because
  // the name is empty.
  for (size_t i = 0; path[i] != '\0'; i++) {
    if (path[i] == ':') return i;
    if (path[i] == '/') return 0;
  }
  return 0;
}

// The directory of the assign name (n bytes) in out. 1 found, 0 no such
// assign, -1 an assign without a directory now.
static int AssignDirectory(const char* name, size_t n, char* out, size_t size) {
  ReadAssignsOnce();
  // PROGDIR and T are checked before the user's assigns, which cannot take those names; RAM, ENV,
  // FONTS and LOCALE come after, so a user assign with one of those names wins.
  if (SameName(name, n, "PROGDIR")) return ProgramAssign(out, size) ? 1 : -1;
  if (SameName(name, n, "T")) {
    const char* t = TemporaryDirectory();
    return t != nullptr && Format(out, size, t, "", "") ? 1 : -1;
  }
  for (int i = 0; i < UserAssignCount; i++)
    if (SameName(name, n, UserAssigns[i].name)) return Format(out, size, UserAssigns[i].directory, "", "") ? 1 : -1;
  if (SameName(name, n, "RAM")) return SessionAssign("RAM", out, size) ? 1 : -1;
  if (SameName(name, n, "ENV")) return SessionAssign("ENV", out, size) ? 1 : -1;
  if (SameName(name, n, "FONTS")) return DataAssign("Fonts", out, size) ? 1 : -1;
  if (SameName(name, n, "LOCALE")) return DataAssign("Locale", out, size) ? 1 : -1;
  return 0;
}

// Only names count here: a known assign whose directory cannot be had right now still makes the
// path an assign path.
static bool IsKnownAssign(const char* name, size_t n) {
  ReadAssignsOnce();
  static const char* const fixed[] = {"PROGDIR", "T", "RAM", "ENV", "FONTS", "LOCALE"};
  for (const char* f : fixed)
    if (SameName(name, n, f)) return true;
  for (int i = 0; i < UserAssignCount; i++)
    if (SameName(name, n, UserAssigns[i].name)) return true;
  return false;
}

bool IsAssignPath(const char* path) {
  size_t n = AssignNameLength(path);
  return n > 0 && IsKnownAssign(path, n);
}

bool ResolveAssignPath(const char* path, char* out, size_t size) {
  if (size == 0) return false;
  if (path[0] == '\0') return Format(out, size, ".", "", "");
  size_t n = AssignNameLength(path);
  char directory[ZV_HOST_PATH_SIZE];
  int found = n > 0 ? AssignDirectory(path, n, directory, sizeof directory) : 0;
  if (found < 0) return false;
  // A path without a known assign passes through unchanged, colon included.
  if (found == 0) return Format(out, size, path, "", "");
  const char* rest = path + n + 1;
  size_t dirLength = std::strlen(directory);
  // A slash is added only between a nonempty rest and a directory without a trailing one:
  // "/home/a/Music" and "x.mod" give "/home/a/Music/x.mod", while "Music:" gives the directory
  // alone.
  const char* slash = rest[0] == '\0' || rest[0] == '/' || directory[dirLength - 1] == '/' ? "" : "/";
  return Format(out, size, directory, slash, rest);
}

bool SetProgramDirectory(const char* directory) {
  if (directory == nullptr) {
    ProgramDirectory[0] = '\0';
    return true;
  }
  char absolute[ZV_HOST_PATH_SIZE];
  // A relative directory is fixed against the current directory now, not at each resolution.
  if (!AbsoluteDirectory(directory, absolute, sizeof absolute)) return false;
  std::memcpy(ProgramDirectory, absolute, sizeof ProgramDirectory);
  return true;
}
