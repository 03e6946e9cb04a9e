// Diagnostic file names made absolute against the start folder.
#include "player/platform/system/start_paths.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

static void AnchorPath(const char* variable) {
  const char* name = std::getenv(variable);
  if (name == nullptr || *name == '\0' || *name == '/') return;
  std::string cwd(4096, '\0');
  if (getcwd(cwd.data(), cwd.size()) == nullptr) return;  // left as it is: it then names the file it always did
  cwd.resize(cwd.find('\0'));
  std::string path = cwd + (cwd.back() == '/' ? "" : "/") + name;
  setenv(variable, path.c_str(), 1);
}

void AnchorStartPaths() {
  AnchorPath("ZV_DUMP_DISPLAY");
  AnchorPath("ZV_FRAME_LOG");
}
