// Catalogs: a program's texts in another language, addressed by number. A
// catalog is an IFF file "FORM CTLG" with the chunks
//   FVER  "$VER: name.catalog <version>.<revision> (date)", zero-terminated;
//   LANG  the language's name;
//   CSET  the code set: a 32-bit number (0 or 4 Latin-1, 106 UTF-8) and
//         seven reserved words;
//   STRS  the texts: each a 32-bit id, a 32-bit length, that many bytes (the
//         text, normally with its terminator) padded to a multiple of four.
// Every length in the file is checked against what holds it; a file that
// breaks any rule is refused as a whole, so a damaged catalog leaves the
// built-in texts in place. Texts are Latin-1 inside the player: a UTF-8
// catalog is converted (a character beyond Latin-1 becomes '?').
//
// Where catalogs are found: "PROGDIR:catalogs/<language>/<name>", then
// "LOCALE:catalogs/<language>/<name>", for each language the user prefers.
// The languages come from the environment: LANGUAGE (a colon-separated
// list), else the first of LC_ALL, LC_MESSAGES and LANG that is set. Each
// entry is an ISO 639 code ("de", "fr_CH.UTF-8") or a catalog language name
// ("deutsch"), mapped to the catalog language names "deutsch", "français",
// "italiano" and so on (see catalog_language.cpp). English (also "C" and
// "POSIX") is the built-in language: the search stops there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

enum {
  ZV_MAX_CATALOG_FILE_SIZE = 16 << 20,  // larger files are refused unread
  ZV_MAX_CATALOG_LANGUAGES = 10,        // preferred languages looked at
  ZV_CODESET_LATIN1_OLD = 0,
  ZV_CODESET_LATIN1 = 4,
  ZV_CODESET_UTF8 = 106
};

struct zvCatalogString {
  int32_t id;
  const char* text;  // Latin-1, terminated; points into the catalog's block
};

struct zvCatalog {
  int32_t version;            // from FVER; 0 without one
  int32_t codeSet;            // from CSET; 0 without one
  int32_t count;              // texts
  zvCatalogString* strings;   // sorted by id; of equal ids only the first in the file
  char* block;                // every text, owned
};

// ---- Reading ---------------------------------------------------------------------

// The catalog in size bytes of a catalog file; null when they are no
// catalog, are damaged, or memory runs out.
zvCatalog* ParseCatalog(const uint8_t* bytes, size_t size);
// Reads and parses a host file; null when it cannot be read or is refused.
zvCatalog* OpenCatalogFile(const char* hostPath);
// Null is allowed.
void FreeCatalog(zvCatalog* catalog);
// A catalog held by a scope, freed on every way out of it unless release()
// hands it on first.
struct zvFreeCatalog {
  void operator()(zvCatalog* catalog) const { FreeCatalog(catalog); }
};
using zvOwnedCatalog = std::unique_ptr<zvCatalog, zvFreeCatalog>;
// The catalog's text of id; defaultText when catalog is null or lacks the id.
const char* GetCatalogStr(const zvCatalog* catalog, int32_t id, const char* defaultText);

// ---- Languages -------------------------------------------------------------------

// The catalog language name of one entry of the language variables ("de",
// "de_AT.UTF-8", "deutsch" -> "deutsch"); "english" for English, "C" and
// "POSIX"; null when the entry names no language we know.
const char* CatalogLanguageName(const char* entry);
// The catalog languages the user prefers, in order, into names (at most max,
// each a static text); English ends the list and is not part of it.
// Returns the count.
int PreferredCatalogLanguages(const char** names, int max);

// ---- Opening by name -------------------------------------------------------------

// The first catalog called name (a relative path such as
// "Zorvane/Zorvane.catalog") in the places above whose version is the given
// one (0: any version); null when there is none.
zvCatalog* OpenLocaleCatalog(const char* name, int32_t version);

// ---- The script's catalog and the player's own ----------------------------------

// The script command OpenCatalog: closes the script's catalog, then opens
// the named one; none found is no error.
void OpenScriptCatalog(const char* name, int32_t version);
void CloseScriptCatalog();
// The script catalog's text of id, or defaultText.
const char* GetScriptCatalogText(int32_t id, const char* defaultText);

// The player's catalog "Zorvane/Zorvane.catalog", opened at start-up: while
// it is open, LookupCatalogText takes its translations. A missing or damaged
// catalog is no error.
void OpenPlayerCatalog();
void ClosePlayerCatalog();
