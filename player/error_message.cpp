// The message of an error code, as the error report and GetErrorName show it.
#include <cstring>

#include "player/line_range.h"
#include "player/messages.h"
#include "vm/state.h"

// The format of a code's message; null for the codes whose message is
// ErrorArgText itself.
static const char* ErrorMessageFormat(int32_t code) {
  if (IsErrorArgTextCode(code)) return nullptr;
  if (code == 1264) return ErrorText1264;
  const char* format = nullptr;
  int32_t id = ErrorMessageId(code);
  if (id != ZV_NO_MESSAGE) format = LookupCatalogText(id);
  if (format == nullptr) format = LookupCatalogText(MSG_UNKNOWN_ERROR);
  return format != nullptr ? format : "Unknown error code!";
}

char* FormatErrorMessage(VmThread* L, int32_t code, char* buffer, size_t size, zvErrorLocation* location) {
  if (buffer != nullptr && size > 0) {
    // The engine's text may lack its terminator after a careless writer.
    size_t textLength = strnlen(vmEngine.ErrorArgText, sizeof vmEngine.ErrorArgText);
    const char* format = ErrorMessageFormat(code);
    if (format == nullptr) {
      // Shown as it is: the text is no format.
      size_t n = textLength < size - 1 ? textLength : size - 1;
      std::memcpy(buffer, vmEngine.ErrorArgText, n);
      buffer[n] = '\0';
    } else {
      char text[sizeof vmEngine.ErrorArgText + 1];
      std::memcpy(text, vmEngine.ErrorArgText, textLength);
      text[textLength] = '\0';
      zvMessageArg arg = {text, vmEngine.ErrorArgNumber};
      FillMessageText(buffer, size, format, &arg, 1);
    }
  }
  if (location != nullptr) FindErrorLocation(L, location);
  return buffer;
}
