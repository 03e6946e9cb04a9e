// Room for the GL driver under the process limits (see graphics_room.h).
#include "platform/system/graphics_room.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Threads the player itself may still start (tasks, timers, sound, the
// requester's program), and what llvmpipe takes beside two per processor.
enum { ZV_OWN_THREADS = 8, ZV_DRIVER_EXTRA_THREADS = 2, ZV_DRIVER_MAX_THREADS = 32 };
// Address space the GL driver needs beside the player's own.
static const int64_t kDriverAddressRoom = int64_t(2) << 30;

static bool SoftwareOnly = false;

zvGraphicsChoice ChooseGraphics(const zvProcessLimits& limits) {
  zvGraphicsChoice c{false, -1};
  int32_t perKind = limits.driverThreads >= 0 ? limits.driverThreads : limits.processors;
  if (perKind < 1) perKind = 1;
  if (perKind > ZV_DRIVER_MAX_THREADS) perKind = ZV_DRIVER_MAX_THREADS;
  int64_t takes = 2 * int64_t(perKind) + ZV_DRIVER_EXTRA_THREADS;
  if (limits.threadLimit >= 0) {
    int64_t room = limits.threadLimit - limits.threadsInUse - ZV_OWN_THREADS;
    if (room < takes) {
      c.software = true;
      if (limits.driverThreads < 0) {
        int64_t n = (room - ZV_DRIVER_EXTRA_THREADS) / 2;
        c.driverThreads = int32_t(n < 0 ? 0 : n > perKind ? perKind : n);
      }
    }
  }
  if (limits.addressLimit >= 0 && limits.addressLimit - limits.addressInUse < kDriverAddressRoom) c.software = true;
  return c;
}

// A number after the label in a /proc status text, or -1.
static int64_t StatusNumber(const char* text, const char* label) {
  const char* at = std::strstr(text, label);
  if (at == nullptr) return -1;
  return std::strtoll(at + std::strlen(label), nullptr, 10);
}

static bool ReadStatus(const char* path, char* buffer, size_t size) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  ssize_t n = read(fd, buffer, size - 1);
  close(fd);
  if (n <= 0) return false;
  buffer[n] = '\0';
  return true;
}

// The threads of every process whose real user is uid.
static int64_t ThreadsOfUser(uid_t uid) {
  DIR* dir = opendir("/proc");
  if (dir == nullptr) return 0;
  int64_t total = 0;
  char path[sizeof "/proc//status" + sizeof(dirent::d_name)], text[4096];
  while (dirent* e = readdir(dir)) {
    if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
    std::snprintf(path, sizeof path, "/proc/%s/status", e->d_name);
    if (!ReadStatus(path, text, sizeof text)) continue;
    if (StatusNumber(text, "\nUid:") != int64_t(uid)) continue;
    int64_t threads = StatusNumber(text, "\nThreads:");
    total += threads > 0 ? threads : 1;
  }
  closedir(dir);
  return total;
}

zvProcessLimits ReadProcessLimits() {
  zvProcessLimits l{-1, 0, -1, 0, 1, -1};
  rlimit r{};
  // The kernel does not hold root to the thread limit.
  if (getuid() != 0 && getrlimit(RLIMIT_NPROC, &r) == 0 && r.rlim_cur != RLIM_INFINITY) {
    l.threadLimit = int64_t(r.rlim_cur);
    l.threadsInUse = ThreadsOfUser(getuid());
  }
  if (getrlimit(RLIMIT_AS, &r) == 0 && r.rlim_cur != RLIM_INFINITY) {
    l.addressLimit = int64_t(r.rlim_cur);
    char text[4096];
    int64_t kib = ReadStatus("/proc/self/status", text, sizeof text) ? StatusNumber(text, "\nVmSize:") : -1;
    l.addressInUse = kib > 0 ? kib * 1024 : 0;
  }
  long cpus = sysconf(_SC_NPROCESSORS_ONLN);
  l.processors = cpus > 0 ? int32_t(cpus) : 1;
  const char* set = std::getenv("LP_NUM_THREADS");
  if (set != nullptr && *set != '\0') l.driverThreads = int32_t(std::strtol(set, nullptr, 10));
  return l;
}

void PrepareGraphicsDriver() {
  zvGraphicsChoice c = ChooseGraphics(ReadProcessLimits());
  SoftwareOnly = c.software;
  if (c.driverThreads >= 0) {
    char value[16];
    std::snprintf(value, sizeof value, "%d", int(c.driverThreads));
    setenv("LP_NUM_THREADS", value, 1);
  }
}

bool GraphicsSoftwareOnly() { return SoftwareOnly; }
