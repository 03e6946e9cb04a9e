// The desktop start's option string from the tool types of an icon.
#include "player/tool_type_options.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "base/error_codes.h"
#include "player/options.h"
#include "platform/files/icon_file.h"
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

static bool IsNameChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// Why a tool type is not used; nullptr when it is.
static const char* RefusedToolType(const char* key, size_t keyLength) {
  if (keyLength == 0) return "it names no option";
  for (size_t i = 0; i < keyLength; i++)
    if (!IsNameChar(key[i])) return "its name is no option name";
  for (const zvOption* o = OptionTable; o->name != nullptr; o++) {
    if (std::strlen(o->name) != keyLength || strncasecmp(o->name, key, keyLength) != 0) continue;
    // An icon comes with the applet, from wherever that came from: it may
    // shape how the applet is shown and heard, never make the player write
    // files, read others or change how errors are reported.
    switch (o->slot) {
      case OPT_PRIVATE1:
      case OPT_COMPILE:
      case OPT_LINKFILES:
      case OPT_DEBUGDEVICE: return "an icon may not set this option";
      default: return nullptr;
    }
  }
  return nullptr;  // the applet's own argument
}

// Says on standard error that a tool type is not used: the icon, the tool
// type's first characters (controls shown as '?') and why.
static void SayRefused(const char* iconName, const char* toolType, const char* why) {
  char shown[48];
  size_t n = 0;
  for (; toolType[n] != '\0' && n + 1 < sizeof shown; n++) {
    unsigned char c = static_cast<unsigned char>(toolType[n]);
    shown[n] = c < 0x20 || c == 0x7F ? '?' : char(c);
  }
  shown[n] = '\0';
  std::fprintf(stderr, "ZorvanePlayer: %s.info: the tool type \"%s%s\" is not used: %s\n",
               iconName != nullptr ? iconName : "", shown, toolType[n] != '\0' ? "..." : "", why);
}

// One tool type; false when it does not fit. A tool type that would set an
// option an icon may not set, or whose words would read otherwise than
// written, is said and left out.
static bool AppendToolType(const char* t, const char* iconName, char* out, size_t size, size_t* used) {
  while (IsBlank(*t)) t++;
  if (*t == '\0' || *t == '(') return true;
  char key[ZV_OPTION_STRING_SIZE];
  size_t keyLength = 0;
  const char* equals = std::strchr(t, '=');
  const char* keyEnd = equals;
  if (equals == nullptr) {
    keyEnd = t;
    while (*keyEnd != '\0' && !IsBlank(*keyEnd)) keyEnd++;
  }
  for (const char* k = t; k < keyEnd; k++) {
    if (IsBlank(*k)) continue;
    if (keyLength + 1 >= sizeof key) return false;  // no option string holds it
    key[keyLength++] = *k;
  }
  key[keyLength] = '\0';
  if (const char* why = RefusedToolType(key, keyLength)) {
    SayRefused(iconName, t, why);
    return true;
  }
  if (equals == nullptr) return PutText(out, size, used, " -") && PutText(out, size, used, key);
  const char* value = equals + 1;
  while (IsBlank(*value)) value++;
  size_t n = 0;
  if (*value == '"') {
    // Quoted: up to the closing quote (one is added when missing).
    value++;
    while (value[n] != '\0' && value[n] != '"') n++;
  } else {
    // Plain: up to the first blank; a quote in it would end the word early.
    while (value[n] != '\0' && !IsBlank(value[n])) n++;
    if (std::memchr(value, '"', n) != nullptr) {
      SayRefused(iconName, t, "its value holds a double quote");
      return true;
    }
  }
  return PutText(out, size, used, " -") && PutText(out, size, used, key) && PutText(out, size, used, " \"") &&
         Put(out, size, used, value, n) && PutText(out, size, used, "\"");
}

int AppendToolTypeOptions(const char* const* toolTypes, int count, const char* iconName, char* out, size_t size,
                          size_t* used) {
  for (int i = 0; i < count; i++)
    if (toolTypes[i] != nullptr && !AppendToolType(toolTypes[i], iconName, out, size, used)) return ZV_ERR_WRONG_ARGUMENTS;
  return 0;
}

int BuildToolTypeOptions(const zvStartupMessage* message, char* buffer, size_t size) {
  const zvStartupArg* arg = &message->args[message->numArgs > 1 ? 1 : 0];
  size_t used = 0;
  buffer[0] = '\0';
  if (std::strchr(arg->name, '"') != nullptr) return ZV_ERR_WRONG_ARGUMENTS;
  if (message->numArgs > 1 && arg->dir != nullptr && chdir(arg->dir) != 0) {
    SetErrorArgText(arg->dir);
    return ZV_ERR_CANNOT_READ_FILE;
  }
  if (!PutText(buffer, size, &used, "\"") || !PutText(buffer, size, &used, arg->name) ||
      !PutText(buffer, size, &used, "\""))
    return ZV_ERR_WRONG_ARGUMENTS;
  zvDiskObject* icon = nullptr;
  int error = GetDiskObjectAt(AT_FDCWD, arg->name, &icon);
  if (error != ZV_ICON_OK) {
    // Without a (readable) icon the name alone starts the applet.
    if (error != ZV_ICON_NOT_FOUND)
      std::fprintf(stderr, "ZorvanePlayer: %s.info: %s; its tool types are not used\n", arg->name,
                   IconErrorText(error));
    return 0;
  }
  int code = AppendToolTypeOptions(icon->toolTypes, icon->toolTypeCount, arg->name, buffer, size, &used);
  FreeDiskObject(icon);
  return code;
}

bool ReadDesktopStart(int argc, char** argv, const char* programPath, zvStartupArg* args, char* store,
                      zvStartupMessage* message) {
  if (argc < 2 || std::strcmp(argv[1], "--desktop-start") != 0) return false;
  args[0] = zvStartupArg{nullptr, programPath};
  message->numArgs = argc > 2 ? 2 : 1;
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
