// The free-memory query over /proc/meminfo.
#include "platform/system/memory_info.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

static const char* MemoryInfoSource = nullptr;  // null: /proc/meminfo

void SetMemoryInfoSource(const char* path) { MemoryInfoSource = path; }

// Only a line that begins exactly with the key counts. For example, "MemAvailable:   2048 kB"
// gives 2048 * 1024 = 2097152 bytes, and a number without kB is taken as bytes.
bool ParseMemAvailable(const char* text, size_t length, uint64_t* bytes) {
  static const char key[] = "MemAvailable:";
  const size_t keyLength = sizeof key - 1;
  for (size_t line = 0; line < length;) {
    size_t end = line;
    while (end < length && text[end] != '\n') end++;
    if (end - line >= keyLength && std::memcmp(text + line, key, keyLength) == 0) {
      size_t i = line + keyLength;
      while (i < end && (text[i] == ' ' || text[i] == '\t')) i++;
      if (i == end || text[i] < '0' || text[i] > '9') return false;
      uint64_t value = 0;
      for (; i < end && text[i] >= '0' && text[i] <= '9'; i++) {
        // The check comes before multiplying: (UINT64_MAX - 9) / 10 is the largest value that can
        // take one more digit without overflowing.
        if (value > (UINT64_MAX - 9) / 10) return false;
        value = value * 10 + uint64_t(text[i] - '0');
      }
      while (i < end && text[i] == ' ') i++;
      uint64_t unit = 1;
      if (end - i >= 2 && (text[i] == 'k' || text[i] == 'K') && (text[i + 1] == 'B' || text[i + 1] == 'b')) unit = 1024;
      if (value > UINT64_MAX / unit) return false;
      *bytes = value * unit;
      return true;
    }
    // On the last line end equals length, so this step passes length and ends the loop.
    line = end + 1;
  }
  return false;
}

// The meminfo text's available bytes; false when it cannot be read.
static bool ReadMemAvailable(uint64_t* bytes) {
  int fd = open(MemoryInfoSource != nullptr ? MemoryInfoSource : "/proc/meminfo", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // Reading stops at end of file, on an error, or when the buffer is full; a partial text still
  // parses when the key lies in it.
  char text[8192];  // the line sits near the start; the rest is not needed
  size_t used = 0;
  for (;;) {
    ssize_t n = read(fd, text + used, sizeof text - used);
    if (n <= 0) break;
    used += size_t(n);
    if (used == sizeof text) break;
  }
  close(fd);
  return ParseMemAvailable(text, used, bytes);
}

uint64_t GetAvailableMemory(int kind) {
  (void)kind;  // fast (1) and chip (every other kind) are the same memory here
  uint64_t bytes = 0;
  if (ReadMemAvailable(&bytes)) return bytes;
  // Without a usable meminfo line, the result is the free physical pages times the page size, or 0
  // when either is unknown.
  long pages = sysconf(_SC_AVPHYS_PAGES);
  long pageSize = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return 0;
  return uint64_t(pages) * uint64_t(pageSize);
}
