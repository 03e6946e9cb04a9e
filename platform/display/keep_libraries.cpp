// Keeping the window system's libraries loaded to the end.
#include "platform/display/keep_libraries.h"

#include <dlfcn.h>
#include <link.h>

#include <cstddef>
#include <cstring>

static bool IsGraphicsLibrary(const char* path) {
  const char* name = std::strrchr(path, '/');
  name = name != nullptr ? name + 1 : path;
  static const char* const prefixes[] = {"libX", "libxcb", "libGL", "libEGL", "libgallium", "libLLVM", "libdrm",
                                         "libglapi", "libdbus", "libwayland", "libdecor"};
  for (const char* p : prefixes)
    if (std::strncmp(name, p, std::strlen(p)) == 0) return true;
  return std::strstr(path, "/dri/") != nullptr;
}

static int Keep(struct dl_phdr_info* info, size_t, void*) {
  if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0' && IsGraphicsLibrary(info->dlpi_name))
    dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
  return 0;
}

// How many objects the loader has added since the program started (every
// object it reports carries the count); 0 where the loader does not say.
static int CountAdds(struct dl_phdr_info* info, size_t size, void* adds) {
  bool told = size >= offsetof(struct dl_phdr_info, dlpi_adds) + sizeof info->dlpi_adds;
  *static_cast<unsigned long long*>(adds) = told ? info->dlpi_adds : 0;
  return 1;  // the first object is enough
}

// The loader's count at the last walk: libraries loaded before it are kept
// already, so a display opened again walks only when new ones came.
static unsigned long long WalkedAdds;

void KeepGraphicsLibraries() {
  unsigned long long adds = 0;
  dl_iterate_phdr(CountAdds, &adds);
  if (adds != 0 && adds == WalkedAdds) return;
  dl_iterate_phdr(Keep, nullptr);
  WalkedAdds = adds;
}
