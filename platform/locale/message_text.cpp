// Message texts: the lookup through the player catalog, and the filling of
// placeholders by our own substitution.
#include <cstdio>
#include <cstring>

#include "platform/locale/messages.h"

static zvCatalogReader PlayerCatalogReader = nullptr;

void SetPlayerCatalogReader(zvCatalogReader reader) { PlayerCatalogReader = reader; }

// ---- Placeholders ----------------------------------------------------------------

enum { ZV_PLACEHOLDER_OTHER = 3 };  // a '%' sequence that is not a placeholder

// Finds the next '%' sequence at or after text. Returns its kind (NONE when
// there is none) and sets *start and *length; "%%" is skipped as literal.
static int NextPercent(const char* text, const char** start, size_t* length) {
  for (const char* p = std::strchr(text, '%'); p != nullptr; p = std::strchr(p, '%')) {
    *start = p;
    switch (p[1]) {
      case '%': p += 2; continue;
      case 's': *length = 2; return ZV_PLACEHOLDER_TEXT;
      case 'd': *length = 2; return ZV_PLACEHOLDER_NUMBER;
      case 'l':
        if (p[2] == 'd') {
          *length = 3;
          return ZV_PLACEHOLDER_NUMBER;
        }
        break;
      default: break;
    }
    *length = 1;
    return ZV_PLACEHOLDER_OTHER;
  }
  return ZV_PLACEHOLDER_NONE;
}

int SamePlaceholders(const char* a, const char* b) {
  for (;;) {
    const char* pa = nullptr;
    const char* pb = nullptr;
    size_t la = 0, lb = 0;
    int ka = NextPercent(a, &pa, &la);
    int kb = NextPercent(b, &pb, &lb);
    if (ka != kb || ka == ZV_PLACEHOLDER_OTHER) return 0;
    if (ka == ZV_PLACEHOLDER_NONE) return 1;
    a = pa + la;
    b = pb + lb;
  }
}

// ---- Lookup ----------------------------------------------------------------------

const char* LookupCatalogText(int32_t id) {
  const char* builtin = BuiltInMessageText(id);
  if (PlayerCatalogReader == nullptr) return builtin;
  const char* text = PlayerCatalogReader(id, builtin);
  if (text == nullptr || text == builtin) return builtin;
  // A translation with other placeholders than the built-in text would be
  // filled with arguments it does not expect.
  return SamePlaceholders(text, builtin != nullptr ? builtin : "") ? text : builtin;
}

// ---- Filling ---------------------------------------------------------------------

// Appends n bytes to out, cut at the buffer's end; *used counts the bytes held.
static void Append(char* out, size_t size, size_t* used, const char* bytes, size_t n) {
  size_t room = size - 1 - *used;
  if (n > room) n = room;
  std::memcpy(out + *used, bytes, n);
  *used += n;
}

char* FillMessageText(char* out, size_t size, const char* format, const zvMessageArg* args, int count) {
  if (out == nullptr || size == 0) return out;
  size_t used = 0;
  if (format == nullptr) format = "";
  int next = 0;
  for (;;) {
    const char* start = nullptr;
    size_t length = 0;
    int kind = NextPercent(format, &start, &length);
    if (kind == ZV_PLACEHOLDER_NONE) break;
    Append(out, size, &used, format, size_t(start - format));
    if (kind == ZV_PLACEHOLDER_OTHER || next >= count) {
      Append(out, size, &used, start, length);
    } else if (kind == ZV_PLACEHOLDER_TEXT) {
      const char* text = args[next++].text;
      if (text != nullptr) Append(out, size, &used, text, std::strlen(text));
    } else {
      char number[16];
      int n = std::snprintf(number, sizeof number, "%ld", long(args[next++].number));
      Append(out, size, &used, number, size_t(n));
    }
    format = start + length;
  }
  Append(out, size, &used, format, std::strlen(format));
  out[used] = '\0';
  return out;
}
