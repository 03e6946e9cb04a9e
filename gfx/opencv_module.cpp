// Loading the drawing module: its bytes go into a memfd that is sealed
// against change, and dlopen reads it through /proc/self/fd.
#include "gfx/opencv_module.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

extern "C" const unsigned char zvOpenCVModuleStart[];
extern "C" const unsigned char zvOpenCVModuleEnd[];

namespace {

std::atomic<bool> loaded{false};

// A memory file holding the module, sealed; -1 on failure.
int ModuleFile() {
  int fd = memfd_create("zv-opencv-draw", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) return -1;
  const unsigned char* p = zvOpenCVModuleStart;
  size_t left = size_t(zvOpenCVModuleEnd - zvOpenCVModuleStart);
  while (left > 0) {
    ssize_t n = write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      close(fd);
      return -1;
    }
    p += n;
    left -= size_t(n);
  }
  if (fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

zvOpenCVCalls Load() {
  zvOpenCVCalls calls{};
  const char* why = "no memory file";
  int fd = ModuleFile();
  if (fd >= 0) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    void* module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    close(fd);  // the mapping stays
    if (module != nullptr) {
      calls.line = reinterpret_cast<decltype(calls.line)>(dlsym(module, "zvOpenCVLine"));
      calls.polygon = reinterpret_cast<decltype(calls.polygon)>(dlsym(module, "zvOpenCVPolygon"));
      why = "the module lacks its calls";
    } else {
      why = dlerror();
    }
  }
  if (calls.line == nullptr || calls.polygon == nullptr) {
    std::fprintf(stderr, "ZorvanePlayer: cannot load the drawing module (%s): shapes draw nothing\n",
                 why != nullptr ? why : "unknown error");
    return zvOpenCVCalls{};
  }
  loaded = true;
  return calls;
}

}  // namespace

const zvOpenCVCalls* OpenCVCalls() {
  static const zvOpenCVCalls calls = Load();  // once, whichever thread asks first
  return calls.line != nullptr ? &calls : nullptr;
}

bool OpenCVLoaded() { return loaded; }
