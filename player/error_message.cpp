// The message of an error code, as the error report and GetErrorName show it.
#include <cstring>

#include "base/error_codes.h"
#include "player/line_range.h"
#include "platform/locale/messages.h"
#include "platform/system/error_args.h"
#include "player/player_state.h"
#include "vm/state.h"

static_assert(int32_t(ZV_ERROR_MESSAGE_SIZE) == int32_t(ZV_MESSAGE_SIZE), "the report formats into the state's message field");

// The format of a code's message; null for the codes whose message is
// ErrorArgText itself.
static const char* ErrorMessageFormat(int32_t code) {
  if (IsErrorArgTextCode(code)) return nullptr;
  if (code == ZV_ERR_INTERNAL) return ErrorText1264;
  const char* format = nullptr;
  int32_t id = ErrorMessageId(code);
  if (id != ZV_NO_MESSAGE) format = LookupCatalogText(id);
  if (format == nullptr) format = LookupCatalogText(MSG_UNKNOWN_ERROR);
  return format != nullptr ? format : "Unknown error code!";
}

char* FormatErrorText(int32_t code, char* buffer, size_t size) {
  if (buffer == nullptr || size == 0) return buffer;
  // The engine's text may lack its terminator after a careless writer.
  size_t textLength = strnlen(vmEngine.ErrorArgText, sizeof vmEngine.ErrorArgText);
  const char* format = ErrorMessageFormat(code);
  if (format == nullptr) {
    // Shown as it is: the text is no format.
    size_t n = textLength < size - 1 ? textLength : size - 1;
    std::memcpy(buffer, vmEngine.ErrorArgText, n);
    buffer[n] = '\0';
    return buffer;
  }
  char text[sizeof vmEngine.ErrorArgText + 1];
  std::memcpy(text, vmEngine.ErrorArgText, textLength);
  text[textLength] = '\0';
  zvMessageArg arg = {text, vmEngine.ErrorArgNumber};
  return FillMessageText(buffer, size, format, &arg, 1);
}

char* FormatErrorMessage(VmThread* L, int32_t code, char* buffer, const char** file, int32_t* line) {
  static zvErrorLocation where;
  FormatErrorText(code, buffer, ZV_ERROR_MESSAGE_SIZE);
  if (file != nullptr || line != nullptr) {
    FindErrorLocation(L, &where);
    if (file != nullptr) *file = where.file;
    if (line != nullptr) *line = where.line;
  }
  return buffer;
}

int32_t ErrorWithText(const char* format, const char* text) {
  char filled[sizeof vmEngine.ErrorArgText];
  zvMessageArg arg = {text, 0};
  FillMessageText(filled, sizeof filled, format, &arg, 1);
  SetErrorArgText(filled);
  return ZV_ERR_WITH_TEXT;
}
