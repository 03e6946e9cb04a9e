// GetFileAttributes and SetFileAttributes: type, full name, size, attribute
// flags, date and comment of a file or directory. Dates are texts of the
// form 05-Mar-2005 14:07:09.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/error_codes.h"
#include "libs/dos/dos_commands.h"
#include "libs/dos/dos_paths.h"
#include "platform/files/assigns.h"
#include "platform/files/comments.h"
#include "platform/files/date_stamps.h"
#include "platform/files/examine.h"
#include "platform/files/locks.h"
#include "platform/files/path_text.h"
#include "platform/files/protection.h"
#include "player/runtime.h"
#include "vm/value.h"

static const char* const MonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

enum { DOSTYPE_FILE = 0, DOSTYPE_DIRECTORY = 1, ZV_ATTRIBUTE_TIME_LENGTH = 20 };

// ---- Date texts -------------------------------------------------------------------

static void FormatAttributeTime(const zvDateStamp* stamp, char* text, size_t size) {
  zvDateFields f;
  DateStampToFields(stamp, &f);
  std::snprintf(text, size, "%.2d-%s-%d %.2d:%.2d:%.2d", int(f.day), MonthNames[f.month % 12], int(f.year),
                int(f.hours), int(f.minutes), int(f.seconds));
}

// The decimal number at the start of text (white space and a sign allowed
// before it), as the runtime reads one; numbers beyond 32 bits are refused.
static bool DecimalAt(const char* text, int32_t* value) {
  errno = 0;
  long n = std::strtol(text, nullptr, 10);
  if (errno != 0 || n < INT32_MIN || n > INT32_MAX) return false;
  *value = int32_t(n);
  return true;
}

static int MonthAt(const char* text) {
  for (int m = 0; m < 12; m++) {
    bool same = true;
    for (int i = 0; i < 3 && same; i++) same = (text[i] | 0x20) == (MonthNames[m][i] | 0x20);
    if (same) return m;
  }
  return -1;
}

// day-month-year hours:minutes:seconds with the separators at fixed
// positions (2, 6, 14 and 17) and every number in range.
static bool ParseAttributeTime(const char* text, zvDateStamp* stamp) {
  if (std::strlen(text) < ZV_ATTRIBUTE_TIME_LENGTH) return false;
  if (text[2] != '-' || text[6] != '-' || text[14] != ':' || text[17] != ':') return false;
  zvDateFields f;
  f.month = MonthAt(text + 3);
  if (!DecimalAt(text, &f.day) || !DecimalAt(text + 7, &f.year) || !DecimalAt(text + 12, &f.hours) ||
      !DecimalAt(text + 15, &f.minutes) || !DecimalAt(text + 18, &f.seconds))
    return false;
  if (f.day < 1 || f.day > 31 || f.month < 0 || f.hours > 23 || f.minutes >= 60 || f.seconds >= 60) return false;
  return FieldsToDateStamp(&f, stamp);
}

// ---- GetFileAttributes ----------------------------------------------------------------

VmCommandResult DosGetFileAttributes(VmThread* L) {
  CheckArgCount(L, 1, 1);
  const char* path = CheckPathArg(L, 1);
  if (path == nullptr) return ZV_ERR_WRONG_USAGE;
  zvLock* lock;
  zvFileInfo info;
  int32_t code = LockAndExamine(path, &lock, &info);
  if (code != 0) return code;
  char name[ZV_HOST_PATH_SIZE];
  if (!GetLockName(lock, name, sizeof name)) name[0] = '\0';
  UnlockPath(lock);
  char time[64];
  FormatAttributeTime(&info.stamp, time, sizeof time);
  VmNewTable(L);
  SetTableNumber(L, "type", info.isDirectory ? DOSTYPE_DIRECTORY : DOSTYPE_FILE);
  SetTableString(L, "path", name);
  if (!info.isDirectory) SetTableNumber(L, "size", info.size);
  SetTableNumber(L, "flags", info.flags);
  SetTableString(L, "time", time);
  SetTableString(L, "comment", info.comment);
  return 1;
}

// ---- SetFileAttributes ------------------------------------------------------------------

// Pushes the field of the table argument 2; true when it is not nil.
static bool PushField(VmThread* L, const char* key) {
  VmPushString(L, key);
  VmGetTable(L, 2);
  return VmType(L, -1) != VM_TNIL;
}

// Flags first, then the comment, the date last; a time that is no date
// stops before the comment.
VmCommandResult DosSetFileAttributes(VmThread* L) {
  CheckArgCount(L, 2, 2);
  const char* path = CheckPathArg(L, 1);
  CheckTableArg(L, 2);
  if (path == nullptr) return ZV_ERR_WRONG_USAGE;
  zvLock* lock;
  zvFileInfo info;
  int32_t code = LockAndExamine(path, &lock, &info);
  if (code != 0) return code;
  UnlockPath(lock);

  if (PushField(L, "flags")) {
    int32_t flags = VmToInt32(CheckNumberField(L, -1, "flags"));
    if (!SetFileProtection(path, flags)) return ZV_ERR_SET_ATTRIBUTES;
  }
  VmPop(L, 1);
  zvDateStamp stamp;
  bool hasTime = PushField(L, "time");
  if (hasTime && !ParseAttributeTime(CheckStringField(L, -1, nullptr, "time"), &stamp)) return ZV_ERR_BAD_DATE;
  VmPop(L, 1);
  if (PushField(L, "comment") && !SetFileComment(path, CheckStringField(L, -1, nullptr, "comment")))
    return ZV_ERR_SET_COMMENT;
  VmPop(L, 1);
  if (hasTime && !SetFileDateStamp(path, &stamp)) return ZV_ERR_SET_DATE;
  return 0;
}
