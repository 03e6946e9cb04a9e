// Writing catalog files for tests: "FORM" <size> "CTLG" around the chunks
// in the order they were added, each chunk an id, a big-endian length, the
// data and a pad byte after an odd length. Texts are written the usual way:
// id, length (text plus terminator), the text, its terminator, zero bytes
// up to a multiple of four.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/zvpack/applet_writer.h"

struct CatalogText {
  uint32_t id;
  std::string text;
};

class CatalogWriter {
 public:
  CatalogWriter& Version(const std::string& fver);  // FVER, with a terminator
  CatalogWriter& Language(const std::string& name);  // LANG, with a terminator
  CatalogWriter& CodeSet(uint32_t codeSet);          // CSET: the code set and 7 reserved words
  CatalogWriter& Strings(const std::vector<CatalogText>& texts);  // one STRS chunk
  CatalogWriter& Chunk(const char* id, const Bytes& data);        // any chunk
  Bytes Build() const;

 private:
  Bytes chunks_;
};

// The STRS data of texts.
Bytes StringsChunkData(const std::vector<CatalogText>& texts);
// Writes bytes to root/catalogs/<language>/<name>, making the folders.
void InstallCatalog(const std::string& root, const std::string& language, const std::string& name,
                    const Bytes& bytes);
