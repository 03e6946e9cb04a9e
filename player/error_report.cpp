// The final error report.
#include "player/error_report.h"

#include <cstdio>
#include <cstring>

#include "platform/locale/messages.h"
#include "platform/requesters/requesters.h"
#include "vm/state.h"

static const char* FilePart(const char* path) {
  const char* slash = std::strrchr(path, '/');
  const char* colon = std::strrchr(path, ':');
  const char* cut = slash > colon ? slash : colon;
  return cut != nullptr ? cut + 1 : path;
}

// Whether the error lies in a script file: not before the applet was read
// (the empty name) nor outside every line range of its script ("---").
static bool HasScriptFile(const char* file) {
  return file != nullptr && file[0] != '\0' && std::strcmp(file, "---") != 0;
}

void FormatErrorRequesterText(const char* message, const char* file, int line, char* buffer, unsigned size) {
  const char* fileLabel = LookupCatalogText(MSG_FILE);
  const char* lineLabel = LookupCatalogText(MSG_CURRENT_LINE);
  bool noCommand = std::strcmp(vmEngine.CurrentCommandName, "----") == 0;
  if (!HasScriptFile(file)) {
    // No file and line to name: the message, and the command when known.
    if (noCommand) {
      std::snprintf(buffer, size, "%s", message);
    } else {
      std::snprintf(buffer, size, "%s\n%s: %s", message, LookupCatalogText(MSG_IN_FUNCTION),
                    vmEngine.CurrentCommandName);
    }
  } else if (noCommand) {
    std::snprintf(buffer, size, "%s\n%s: %s (%s: %d)", message, fileLabel, FilePart(file), lineLabel, line);
  } else {
    std::snprintf(buffer, size, "%s\n%s: %s (%s: %d - %s: %s)", message, fileLabel, FilePart(file), lineLabel, line,
                  LookupCatalogText(MSG_IN_FUNCTION), vmEngine.CurrentCommandName);
  }
}

void ShowErrorRequester(VmThread* L, const char* message, const char* file, int line) {
  (void)L;
  char text[4096];
  FormatErrorRequesterText(message, file, line, text, sizeof text);
  ShowMessageBox("ZorvanePlayer", text, nullptr);
}
