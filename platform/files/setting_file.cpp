// Reading the file a setting names.
#include "platform/files/setting_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/files/regular_file.h"
#include "platform/system/setting_files.h"

// Reads the whole file a setting names into bytes, refusing anything larger than limit.
// SettingFileName supplies the name, and an unset setting returns 0 with bytes empty. Every
// failure is reported once through ReportSettingFile, then -1 is returned with bytes cleared.
int ReadSettingFile(const char* variable, const char* what, size_t limit, std::string* bytes) {
  bytes->clear();
  const char* name = SettingFileName(variable);
  if (name == nullptr) return 0;
  int fd = OpenRegularFile(AT_FDCWD, name);
  if (fd < 0) {
    int error = errno;
    // OpenRegularFile's EINVAL is reported as the file not being regular.
    ReportSettingFile(variable, what, name, error, error == EINVAL ? "not a regular file" : nullptr);
    return -1;
  }
  struct stat st;
  int error = fstat(fd, &st) != 0 ? errno : 0;
  if (error == 0 && uint64_t(st.st_size) > limit) error = EFBIG;
  char buffer[4096];
  while (error == 0 && bytes->size() <= limit) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error = errno;
    if (n <= 0) break;
    bytes->append(buffer, size_t(n));
  }
  // Catches a file that grew after fstat: with limit 100, the first 4096-byte read ends the loop
  // over the limit.
  if (error == 0 && bytes->size() > limit) error = EFBIG;
  close(fd);
  if (error != 0) {
    bytes->clear();
    ReportSettingFile(variable, what, name, error, nullptr);
    return -1;
  }
  return 0;
}
