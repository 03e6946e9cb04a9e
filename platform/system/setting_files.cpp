// Settings that name files: their lines and the opening of log files.
#include "platform/system/setting_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/system/exit_status.h"

const char* SettingFileName(const char* variable) {
  const char* name = std::getenv(variable);
  // An empty value counts as unset, so setting it to nothing turns the log off, just as leaving it
  // out does.
  return name != nullptr && name[0] != '\0' ? name : nullptr;
}

void ReportSettingFile(const char* variable, const char* what, const char* path, int error, const char* problem) {
  struct stat st;
  // A nonblocking write-only open of a FIFO without a reader fails with ENXIO; stat tells that
  // case apart from other ENXIO causes.
  if (problem == nullptr && error == ENXIO && stat(path, &st) == 0 && S_ISFIFO(st.st_mode))
    problem = "a FIFO that nobody reads";
  std::fprintf(stderr, "ZorvanePlayer: cannot %s %s (%s): %s\n", what, path, variable,
               problem != nullptr ? problem : std::strerror(error));
}

FILE* OpenSettingLog(const char* variable, const char* what) {
  const char* name = SettingFileName(variable);
  if (name == nullptr) return nullptr;
  int fd;
  // The open is retried on EINTR, which handlers installed without SA_RESTART can cause.
  do fd = open(name, O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  while (fd < 0 && errno == EINTR);
  // Once open, it blocks again: every line is written whole.
  int flags = fd >= 0 ? fcntl(fd, F_GETFL) : -1;
  // When F_GETFL, F_SETFL or fdopen fails, file stays null and the errno of that failing call is
  // reported.
  FILE* file = flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0 ? fdopen(fd, "w") : nullptr;
  if (file == nullptr) {
    int error = errno;
    if (fd >= 0) close(fd);
    ReportSettingFile(variable, what, name, error, nullptr);
  }
  return file;
}

void CloseSettingLog(FILE* file, const char* variable, const char* what) {
  if (file == nullptr) return;
  // A line that could not be written has left only the stream's mark.
  bool lost = std::ferror(file) != 0;
  errno = 0;
  // errno is cleared first, so a failing fclose that sets no errno is reported as EIO.
  int error = std::fclose(file) != 0 ? (errno != 0 ? errno : EIO) : 0;
  if (!lost && error == 0) return;
  const char* name = SettingFileName(variable);
  // With only the error mark set, a fixed problem text replaces strerror; the path is empty when
  // the setting is no longer set.
  ReportSettingFile(variable, what, name != nullptr ? name : "", error, error == 0 ? "a line could not be written" : nullptr);
  NoteErrorReport();
}
