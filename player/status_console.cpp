// Status lines on the status console. The console is a stream that the
// player never opens; every line checks for it first.
#include "player/status_console.h"

#include <cstdio>
#include <cstring>

#include "player/broker.h"
#include "platform/files/path_text.h"
#include "platform/locale/messages.h"

static std::FILE* StatusConsole = nullptr;

int StatusConsoleOpen() { return StatusConsole != nullptr; }

void CloseConsole() {
  if (StatusConsole == nullptr) return;
  std::fclose(StatusConsole);
  StatusConsole = nullptr;
}

char* FormatStatusLine(char* out, size_t size, const char* text, const char* argument, int formatted) {
  if (out == nullptr || size == 0) return out;
  if (text == nullptr) text = "";
  if (!formatted) {
    std::snprintf(out, size, "%s", text);
    return out;
  }
  if (argument == nullptr) {
    std::snprintf(out, size, "%s...", text);
    return out;
  }
  zvMessageArg arg{argument + GetFilePart(argument), 0};
  FillMessageText(out, size, text, &arg, 1);
  size_t used = std::strlen(out);
  std::snprintf(out + used, size - used, "...");
  return out;
}

// The console takes lines only while it is open and the player is not quiet.
static bool ConsoleTakesLines() {
  int32_t quiet = 0;
  GetAttribute(nullptr, ZVA_QUIET, &quiet);
  return StatusConsole != nullptr && quiet == 0;
}

void ShowStatusLine(const char* text, const char* argument, int formatted) {
  if (!ConsoleTakesLines()) return;
  char line[ZV_STATUS_LINE_SIZE];
  FormatStatusLine(line, sizeof line, text, argument, formatted);
  std::fputs(line, StatusConsole);
  std::fflush(StatusConsole);
}

static void ShowStatusWord(int32_t id) {
  if (!ConsoleTakesLines()) return;
  const char* word = LookupCatalogText(id);
  std::fprintf(StatusConsole, "%s\n", word != nullptr ? word : "");
  std::fflush(StatusConsole);
}

void ShowStatusDone() { ShowStatusWord(MSG_DONE); }
void ShowStatusSkipped() { ShowStatusWord(MSG_SKIPPED); }
