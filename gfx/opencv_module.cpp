// Loading the drawing module: its bytes go into a memfd that is sealed
// against change, and dlopen reads it through /proc/self/fd. Where there is
// no memfd_create (or a filter refuses it) or no /proc, the bytes go into a
// private temporary file instead, which is unlinked as soon as dlopen has
// mapped it. A load that fails is tried again at the next shape: what was
// short (descriptors, file size) may be there by then.
#include "gfx/opencv_module.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

extern "C" const unsigned char zvOpenCVModuleStart[];
extern "C" const unsigned char zvOpenCVModuleEnd[];

namespace {

std::mutex loadLock;
zvOpenCVCalls moduleCalls;                      // set once, under loadLock
std::atomic<const zvOpenCVCalls*> loaded{nullptr};  // &moduleCalls once loaded
char lastFailure[256];                          // said once on stderr each time it changes

bool WriteModule(int fd) {
  const unsigned char* p = zvOpenCVModuleStart;
  size_t left = size_t(zvOpenCVModuleEnd - zvOpenCVModuleStart);
  while (left > 0) {
    ssize_t n = write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    left -= size_t(n);
  }
  return true;
}

void Why(char* why, size_t size, const char* step, const char* detail) {
  std::snprintf(why, size, "%s: %s", step, detail != nullptr ? detail : "unknown error");
}

// Through a sealed memory file; nullptr with why on failure.
void* OpenThroughMemoryFile(char* why, size_t size) {
  int fd = memfd_create("zv-opencv-draw", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) {
    Why(why, size, "memfd_create", std::strerror(errno));
    return nullptr;
  }
  void* module = nullptr;
  if (!WriteModule(fd)) {
    Why(why, size, "memory file", std::strerror(errno));
  } else if (fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) {
    Why(why, size, "sealing", std::strerror(errno));
  } else {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) Why(why, size, "dlopen", dlerror());
  }
  close(fd);  // the mapping stays
  return module;
}

// Through a private temporary file in the first folder that takes it,
// unlinked once mapped; nullptr with why on failure.
void* OpenThroughTemporaryFile(char* why, size_t size) {
  const char* tmpdir = std::getenv("TMPDIR");
  const char* folders[] = {tmpdir != nullptr && tmpdir[0] == '/' ? tmpdir : "/tmp", "/tmp", "/var/tmp"};
  for (const char* folder : folders) {
    char path[512];
    if (std::snprintf(path, sizeof path, "%s/zv-opencv-draw-XXXXXX", folder) >= int(sizeof path)) continue;
    int fd = mkostemp(path, O_CLOEXEC);
    if (fd < 0) {
      Why(why, size, "temporary file", std::strerror(errno));
      continue;
    }
    bool written = WriteModule(fd);
    if (!written) Why(why, size, "temporary file", std::strerror(errno));
    close(fd);
    void* module = written ? dlopen(path, RTLD_NOW | RTLD_LOCAL) : nullptr;
    if (written && module == nullptr) Why(why, size, "dlopen", dlerror());
    unlink(path);
    if (module != nullptr) return module;
  }
  return nullptr;
}

const zvOpenCVCalls* Load() {
  char why[sizeof lastFailure] = "";
  void* module = OpenThroughMemoryFile(why, sizeof why);
  if (module == nullptr) {
    char first[sizeof why];
    std::memcpy(first, why, sizeof first);
    module = OpenThroughTemporaryFile(why, sizeof why);
    if (module == nullptr && first[0] != '\0') {
      // Both reasons: the first says what is missing, the second what is short.
      char both[sizeof why];
      std::snprintf(both, sizeof both, "%.120s; %.120s", first, why);
      std::memcpy(why, both, sizeof why);
    }
  }
  if (module != nullptr) {
    zvOpenCVCalls calls{};
    calls.line = reinterpret_cast<decltype(calls.line)>(dlsym(module, "zvOpenCVLine"));
    calls.polygon = reinterpret_cast<decltype(calls.polygon)>(dlsym(module, "zvOpenCVPolygon"));
    if (calls.line != nullptr && calls.polygon != nullptr) {
      moduleCalls = calls;
      lastFailure[0] = '\0';
      return &moduleCalls;
    }
    std::snprintf(why, sizeof why, "the module lacks its calls");
    dlclose(module);
  }
  if (std::strcmp(why, lastFailure) != 0) {
    std::fprintf(stderr, "ZorvanePlayer: cannot load the drawing module (%s)\n", why);
    std::memcpy(lastFailure, why, sizeof lastFailure);
  }
  return nullptr;
}

}  // namespace

const zvOpenCVCalls* OpenCVCalls() {
  if (const zvOpenCVCalls* calls = loaded.load(std::memory_order_acquire)) return calls;
  std::lock_guard<std::mutex> hold(loadLock);
  const zvOpenCVCalls* calls = loaded.load(std::memory_order_relaxed);
  if (calls == nullptr && (calls = Load()) != nullptr) loaded.store(calls, std::memory_order_release);
  return calls;
}

bool OpenCVLoaded() { return loaded.load() != nullptr; }
