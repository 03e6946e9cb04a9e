// Fuzz target: the catalog reader on any bytes, both from memory and as a
// file. A catalog it takes must hold terminated texts sorted by distinct
// ids, each found again by GetCatalogStr, and the file must give the same
// catalog as the bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz/fuzz_files.h"
#include "platform/locale/catalogs.h"

static FuzzFile CatalogFile = {-1, {}};

static void CheckCatalog(const zvCatalog* c) {
  if (c->count < 0 || (c->count > 0 && c->strings == nullptr)) FuzzFail("a catalog without its texts");
  static const char kMissing[] = "missing";
  for (int32_t i = 0; i < c->count; i++) {
    const zvCatalogString* s = &c->strings[i];
    if (i > 0 && c->strings[i - 1].id >= s->id) FuzzFail("texts out of order or ids twice");
    if (s->text == nullptr) FuzzFail("a text without bytes");
    (void)std::strlen(s->text);  // the sanitizer sees a missing terminator
    if (GetCatalogStr(c, s->id, kMissing) != s->text) FuzzFail("a text not found by its id");
    if (s->id != INT32_MAX && (i + 1 == c->count || c->strings[i + 1].id != s->id + 1) &&
        GetCatalogStr(c, s->id + 1, kMissing) != kMissing)
      FuzzFail("a text found for an id the catalog lacks");
  }
}

static bool SameCatalog(const zvCatalog* a, const zvCatalog* b) {
  if (a == nullptr || b == nullptr) return a == b;
  if (a->version != b->version || a->codeSet != b->codeSet || a->count != b->count) return false;
  for (int32_t i = 0; i < a->count; i++)
    if (a->strings[i].id != b->strings[i].id || std::strcmp(a->strings[i].text, b->strings[i].text) != 0) return false;
  return true;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zvCatalog* fromBytes = ParseCatalog(data, size);
  if (fromBytes != nullptr) CheckCatalog(fromBytes);
  if (OpenFuzzFile(&CatalogFile, "catalog") && SetFuzzFileBytes(&CatalogFile, data, size)) {
    zvCatalog* fromFile = OpenCatalogFile(CatalogFile.path);
    if (!SameCatalog(fromBytes, fromFile)) FuzzFail("the file and its bytes give different catalogs");
    FreeCatalog(fromFile);
  }
  FreeCatalog(fromBytes);
  return 0;
}
