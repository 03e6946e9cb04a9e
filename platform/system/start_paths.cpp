// Diagnostic file names made absolute against the start folder.
#include "platform/system/start_paths.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

// The start folder with a slash at its end; "" when it cannot be learned
// (a relative name then names what it always did).
static std::string StartFolder() {
  std::string cwd(4096, '\0');
  if (getcwd(cwd.data(), cwd.size()) == nullptr) return "";
  cwd.resize(cwd.find('\0'));
  return cwd.back() == '/' ? cwd : cwd + "/";
}

static void AnchorPath(const char* variable, const std::string& folder) {
  const char* name = std::getenv(variable);
  if (name == nullptr || *name == '\0' || *name == '/' || folder.empty()) return;
  setenv(variable, (folder + name).c_str(), 1);
}

// ZV_ASSIGNS is read when a path first needs it, in the applet's folder:
// each relative folder of its NAME=folder entries is anchored here.
static void AnchorAssigns(const std::string& folder) {
  const char* text = std::getenv("ZV_ASSIGNS");
  if (text == nullptr || *text == '\0' || folder.empty()) return;
  std::string anchored;
  for (const char* p = text;;) {
    const char* end = std::strchr(p, ':');
    std::string entry(p, end != nullptr ? size_t(end - p) : std::strlen(p));
    size_t equals = entry.find('=');
    if (equals != std::string::npos && equals + 1 < entry.size() && entry[equals + 1] != '/')
      entry.insert(equals + 1, folder);
    anchored += entry;
    if (end == nullptr) break;
    anchored += ':';
    p = end + 1;
  }
  setenv("ZV_ASSIGNS", anchored.c_str(), 1);
}

void AnchorStartPaths() {
  const std::string folder = StartFolder();
  AnchorPath("ZV_DUMP_DISPLAY", folder);
  AnchorPath("ZV_FRAME_LOG", folder);
  AnchorAssigns(folder);
}
