// Keeping the window system's libraries loaded to the end.
#include "player/platform/display/keep_libraries.h"

#include <dlfcn.h>
#include <link.h>

#include <cstring>

static bool IsGraphicsLibrary(const char* path) {
  const char* name = std::strrchr(path, '/');
  name = name != nullptr ? name + 1 : path;
  static const char* const prefixes[] = {"libX", "libxcb", "libGL", "libEGL", "libgallium", "libLLVM", "libdrm",
                                         "libglapi", "libdbus", "libwayland", "libdecor"};
  for (const char* p : prefixes)
    if (std::strncmp(name, p, std::strlen(p)) == 0) return true;
  // Besides the name prefixes, any library loaded from a dri folder counts.
  return std::strstr(path, "/dri/") != nullptr;
}

static int Keep(struct dl_phdr_info* info, size_t, void*) {
  if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0' && IsGraphicsLibrary(info->dlpi_name))
    dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
  // Returning 0 lets dl_iterate_phdr go on to the next loaded object.
  return 0;
}

void KeepGraphicsLibraries() { dl_iterate_phdr(Keep, nullptr); }
