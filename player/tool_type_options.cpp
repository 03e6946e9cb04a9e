// The desktop start's option string from the tool types of an icon.
#include "player/tool_type_options.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "player/platform/files/icon_file.h"
#include "player/runtime.h"

static bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Appends n bytes of text; false when they do not fit (with the terminator).
static bool Put(char* out, size_t size, size_t* used, const char* text, size_t n) {
  if (*used + n + 1 > size) return false;
  std::memcpy(out + *used, text, n);
  *used += n;
  out[*used] = '\0';
  return true;
}

static bool PutText(char* out, size_t size, size_t* used, const char* text) {
  return Put(out, size, used, text, std::strlen(text));
}

// One tool type; false when it does not fit.
static bool AppendToolType(const char* t, char* out, size_t size, size_t* used) {
  while (IsBlank(*t)) t++;
  if (*t == '\0' || *t == '(') return true;
  const char* equals = std::strchr(t, '=');
  if (equals == nullptr) {
    size_t n = 0;
    while (t[n] != '\0' && !IsBlank(t[n])) n++;
    return PutText(out, size, used, " -") && Put(out, size, used, t, n);
  }
  if (!PutText(out, size, used, " -")) return false;
  for (const char* k = t; k < equals; k++)
    if (!IsBlank(*k) && !Put(out, size, used, k, 1)) return false;
  const char* value = equals + 1;
  while (IsBlank(*value)) value++;
  if (!PutText(out, size, used, " ")) return false;
  if (*value == '"') {
    const char* close = std::strchr(value + 1, '"');
    if (close != nullptr) return Put(out, size, used, value, size_t(close - value) + 1);
    return PutText(out, size, used, value) && PutText(out, size, used, "\"");
  }
  size_t n = 0;
  while (value[n] != '\0' && !IsBlank(value[n])) n++;
  return PutText(out, size, used, "\"") && Put(out, size, used, value, n) && PutText(out, size, used, "\"");
}

int AppendToolTypeOptions(const char* const* toolTypes, int count, char* out, size_t size, size_t* used) {
  for (int i = 0; i < count; i++)
    if (toolTypes[i] != nullptr && !AppendToolType(toolTypes[i], out, size, used)) return 1060;
  return 0;
}

int BuildToolTypeOptions(const zvStartupMessage* message, char* buffer, size_t size) {
  const zvStartupArg* arg = &message->args[message->numArgs > 1 ? 1 : 0];
  size_t used = 0;
  buffer[0] = '\0';
  if (std::strchr(arg->name, '"') != nullptr) return 1060;
  if (message->numArgs > 1 && arg->dir != nullptr && chdir(arg->dir) != 0) {
    SetErrorArgText(arg->dir);
    return 1045;
  }
  if (!PutText(buffer, size, &used, "\"") || !PutText(buffer, size, &used, arg->name) ||
      !PutText(buffer, size, &used, "\""))
    return 1060;
  zvDiskObject* icon = nullptr;
  int error = GetDiskObjectAt(AT_FDCWD, arg->name, &icon);
  if (error != ZV_ICON_OK) {
    // Without a (readable) icon the name alone starts the applet.
    if (error != ZV_ICON_NOT_FOUND)
      std::fprintf(stderr, "ZorvanePlayer: %s.info: %s; its tool types are not used\n", arg->name,
                   IconErrorText(error));
    return 0;
  }
  int code = AppendToolTypeOptions(icon->toolTypes, icon->toolTypeCount, buffer, size, &used);
  FreeDiskObject(icon);
  return code;
}

bool ReadDesktopStart(int argc, char** argv, const char* programPath, zvStartupArg* args, char* store,
                      zvStartupMessage* message) {
  if (argc < 2 || argc > 3 || std::strcmp(argv[1], "--desktop-start") != 0) return false;
  args[0] = zvStartupArg{nullptr, programPath};
  message->numArgs = argc - 1;
  message->args = args;
  if (argc == 2) return true;
  // The file's directory and its name in it.
  const char* path = argv[2];
  const char* slash = std::strrchr(path, '/');
  if (slash == nullptr) {
    args[1] = zvStartupArg{nullptr, path};
    return true;
  }
  size_t dirLength = slash == path ? 1 : size_t(slash - path);
  // A directory too long to be entered gives an empty one, which fails.
  if (dirLength >= ZV_DESKTOP_DIR_SIZE) dirLength = 0;
  std::memcpy(store, path, dirLength);
  store[dirLength] = '\0';
  args[1] = zvStartupArg{store, slash + 1};
  return true;
}
