// Which SDL drivers the player starts (see host_drivers.h).
#include "platform/system/host_drivers.h"

#include <glob.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

// A variable that is set but empty counts as unset.
bool IsSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

bool Exists(const char* path) {
  struct stat st;
  return stat(path, &st) == 0;
}

// The per-user runtime directory, where sound servers keep their sockets.
bool RuntimeEntryExists(const char* entry) {
  char path[512];
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && *runtime != '\0') {
    std::snprintf(path, sizeof path, "%s/%s", runtime, entry);
  } else {
    // Without a usable XDG_RUNTIME_DIR, the usual per-user directory is built from the real uid.
    std::snprintf(path, sizeof path, "/run/user/%u/%s", unsigned(getuid()), entry);
  }
  return Exists(path);
}

bool AnyPlaybackDevice() {
  glob_t found{};
  // The pattern matches ALSA playback PCM device nodes, the ones ending in p; order does not
  // matter, so no sort is done, and globfree runs whatever glob returned.
  bool any = glob("/dev/snd/pcmC*D*p", GLOB_NOSORT, nullptr, &found) == 0 && found.gl_pathc > 0;
  globfree(&found);
  return any;
}

}  // namespace

const char* ChooseVideoDriver() {
  // A driver the user named always wins.
  if (IsSet("SDL_VIDEODRIVER")) return nullptr;
  if (IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY")) return nullptr;
  // Neither an X nor a Wayland display is named, so SDL's probing would find no server.
  return "dummy";
}

const char* ChooseAudioDriver() {
  if (IsSet("SDL_AUDIODRIVER")) return nullptr;
  // A sound server named or listening, a configured ALSA, or a device.
  if (IsSet("PULSE_SERVER") || RuntimeEntryExists("pulse/native") || RuntimeEntryExists("pipewire-0")) return nullptr;
  // These are the system-wide sound server sockets, beside the per-user ones above.
  if (Exists("/run/pulse/native") || Exists("/var/run/pulse/native")) return nullptr;
  if (Exists("/etc/asound.conf")) return nullptr;
  // With HOME unset, the per-user ALSA file is not looked for.
  if (const char* home = std::getenv("HOME")) {
    char path[512];
    std::snprintf(path, sizeof path, "%s/.asoundrc", home);
    if (Exists(path)) return nullptr;
  }
  if (AnyPlaybackDevice()) return nullptr;
  // The dummy driver is chosen only when no server, configuration or device was found.
  return "dummy";
}
