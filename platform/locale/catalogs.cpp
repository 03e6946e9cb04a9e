// Opening catalogs by name in the user's languages; the script's catalog
// and the player's own.
#include <cstdio>

#include "platform/files/assigns.h"
#include "platform/locale/catalogs.h"
#include "platform/locale/messages.h"

// The catalog in one place; null when it is not there or is refused.
static zvCatalog* TryCatalog(const char* assign, const char* language, const char* name, int32_t version) {
  char path[ZV_HOST_PATH_SIZE];
  char hostPath[ZV_HOST_PATH_SIZE];
  // Builds paths such as "PROGDIR:catalogs/deutsch/Zorvane/Zorvane.catalog". A path that snprintf
  // would cut off, or that the assign cannot resolve, gives null instead of opening a shortened
  // path.
  int n = std::snprintf(path, sizeof path, "%scatalogs/%s/%s", assign, language, name);
  if (n < 0 || size_t(n) >= sizeof path || !ResolveAssignPath(path, hostPath, sizeof hostPath)) return nullptr;
  zvCatalog* catalog = OpenCatalogFile(hostPath);
  // Version 0 accepts any catalog. Otherwise a catalog whose FVER number differs (0 when it has no
  // FVER) is freed and counts as not found, so the search goes on.
  if (catalog != nullptr && version != 0 && catalog->version != version) {
    FreeCatalog(catalog);
    return nullptr;
  }
  return catalog;
}

zvCatalog* OpenLocaleCatalog(const char* name, int32_t version) {
  if (name == nullptr || name[0] == '\0') return nullptr;
  const char* languages[ZV_MAX_CATALOG_LANGUAGES];
  int count = PreferredCatalogLanguages(languages, ZV_MAX_CATALOG_LANGUAGES);
  for (int i = 0; i < count; i++) {
    // For each language, the program's own folder is tried before LOCALE:. A later language is
    // tried only when neither place has the earlier one.
    zvCatalog* catalog = TryCatalog("PROGDIR:", languages[i], name, version);
    if (catalog == nullptr) catalog = TryCatalog("LOCALE:", languages[i], name, version);
    if (catalog != nullptr) return catalog;
  }
  return nullptr;
}

// ---- The script's catalog ----------------------------------------------------------

static zvCatalog* ScriptCatalog = nullptr;

void OpenScriptCatalog(const char* name, int32_t version) {
  // Closing first means a failed open leaves no earlier catalog behind; GetCatalogStr then returns
  // the default text for a null catalog.
  CloseScriptCatalog();
  ScriptCatalog = OpenLocaleCatalog(name, version);
}

void CloseScriptCatalog() {
  FreeCatalog(ScriptCatalog);
  ScriptCatalog = nullptr;
}

const char* GetScriptCatalogText(int32_t id, const char* defaultText) {
  return GetCatalogStr(ScriptCatalog, id, defaultText);
}

// ---- The player's catalog ----------------------------------------------------------

static zvCatalog* PlayerCatalog = nullptr;

static const char* PlayerCatalogText(int32_t id, const char* builtin) { return GetCatalogStr(PlayerCatalog, id, builtin); }

void OpenPlayerCatalog() {
  ClosePlayerCatalog();
  PlayerCatalog = OpenLocaleCatalog("Zorvane/Zorvane.catalog", 0);
  // The reader is installed only when a catalog opened, so without one LookupCatalogText keeps the
  // built-in texts.
  if (PlayerCatalog != nullptr) SetPlayerCatalogReader(PlayerCatalogText);
}

void ClosePlayerCatalog() {
  // The reader is cleared before the catalog is freed, so no lookup can reach texts that are
  // already freed.
  SetPlayerCatalogReader(nullptr);
  FreeCatalog(PlayerCatalog);
  PlayerCatalog = nullptr;
}
