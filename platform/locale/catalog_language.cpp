// The user's catalog languages, from the locale variables of the
// environment. The names are those of the catalog folders; they are host
// directory names and so spelt in UTF-8.
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "platform/locale/catalogs.h"

struct zvLanguageCode {
  const char* code;  // ISO 639-1 (also 639-2 where it differs in use)
  const char* name;  // the catalog language name
};

static const zvLanguageCode LanguageCodes[] = {
  {"en", "english"},        {"de", "deutsch"},        {"fr", "fran\xC3\xA7" "ais"},
  {"it", "italiano"},       {"es", "espa\xC3\xB1ol"}, {"nl", "nederlands"},
  {"da", "dansk"},          {"sv", "svenska"},        {"no", "norsk"},
  {"nb", "norsk"},          {"nn", "norsk"},          {"fi", "suomi"},
  {"pl", "polski"},         {"pt", "portugu\xC3\xAAs"}, {"cs", "czech"},
  {"el", "greek"},          {"hu", "magyar"},         {"ru", "russian"},
  {"tr", "t\xC3\xBCrk\xC3\xA7" "e"}, {"ca", "catal\xC3\xA0"}, {"hr", "hrvatski"},
  {"sr", "srpski"},         {"sl", "slovensko"},      {"sk", "slovensky"},
};

const char* CatalogLanguageName(const char* entry) {
  if (entry == nullptr) return nullptr;
  // The language part: up to the territory, code set or modifier.
  char part[32];
  size_t n = std::strcspn(entry, "_.@");
  if (n == 0 || n >= sizeof part) return nullptr;
  std::memcpy(part, entry, n);
  part[n] = '\0';
  if (std::strcmp(part, "C") == 0 || std::strcmp(part, "POSIX") == 0) return "english";
  for (const zvLanguageCode& l : LanguageCodes)
    if (strcasecmp(part, l.code) == 0 || std::strcmp(part, l.name) == 0) return l.name;
  return nullptr;
}

// Adds the language of one entry; false when the list ends (English).
static bool AddLanguage(const char* entry, const char** names, int max, int* count) {
  const char* name = CatalogLanguageName(entry);
  if (name == nullptr) return true;
  if (std::strcmp(name, "english") == 0) return false;
  for (int i = 0; i < *count; i++)
    if (names[i] == name) return true;
  if (*count < max) names[(*count)++] = name;
  return *count < max;
}

int PreferredCatalogLanguages(const char** names, int max) {
  int count = 0;
  const char* list = std::getenv("LANGUAGE");
  if (list != nullptr && list[0] != '\0') {
    char entry[64];
    for (const char* p = list; *p != '\0';) {
      size_t n = std::strcspn(p, ":");
      bool fits = n < sizeof entry;
      if (fits) {
        std::memcpy(entry, p, n);
        entry[n] = '\0';
      }
      if (fits && !AddLanguage(entry, names, max, &count)) return count;
      p += n;
      if (*p == ':') p++;
    }
    return count;
  }
  static const char* const variables[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
  for (const char* variable : variables) {
    const char* value = std::getenv(variable);
    if (value == nullptr || value[0] == '\0') continue;
    AddLanguage(value, names, max, &count);
    break;
  }
  return count;
}
