/*
 * Builds catalog files as IFF FORM CTLG bytes: each builder call appends one chunk to chunks_,
 * Build wraps them, and InstallCatalog writes the result to disk. The calls return the writer so
 * they chain, and the chunks appear in the file in call order.
 */
#include "tests/player/support/catalog_writer.h"

#include <filesystem>
#include <fstream>

CatalogWriter& CatalogWriter::Chunk(const char* id, const Bytes& data) {
  // Exactly four bytes are copied from id, so the caller must pass a four-character id.
  chunks_.insert(chunks_.end(), id, id + 4);
  AppendBE32(chunks_, uint32_t(data.size()));
  chunks_.insert(chunks_.end(), data.begin(), data.end());
  // The length field keeps the unpadded size; only the stored bytes get the pad to an even length.
  if (data.size() % 2 != 0) chunks_.push_back(0);
  return *this;
}

static Bytes TextWithTerminator(const std::string& text) {
  Bytes data(text.begin(), text.end());
  data.push_back(0);
  return data;
}

CatalogWriter& CatalogWriter::Version(const std::string& fver) { return Chunk("FVER", TextWithTerminator(fver)); }

CatalogWriter& CatalogWriter::Language(const std::string& name) { return Chunk("LANG", TextWithTerminator(name)); }

CatalogWriter& CatalogWriter::CodeSet(uint32_t codeSet) {
  Bytes data;
  AppendBE32(data, codeSet);
  // The code-set word is followed by 28 zero bytes, giving 32 bytes in all.
  data.resize(32, 0);
  return Chunk("CSET", data);
}

Bytes StringsChunkData(const std::vector<CatalogText>& texts) {
  Bytes data;
  for (const CatalogText& t : texts) {
    AppendBE32(data, t.id);
    // The length counts the terminator but not the padding; for "hello" it is 6, and the 14 bytes
    // of id, length and text are padded to 16.
    AppendBE32(data, uint32_t(t.text.size() + 1));
    data.insert(data.end(), t.text.begin(), t.text.end());
    data.push_back(0);
    while (data.size() % 4 != 0) data.push_back(0);
  }
  return data;
}

CatalogWriter& CatalogWriter::Strings(const std::vector<CatalogText>& texts) {
  return Chunk("STRS", StringsChunkData(texts));
}

Bytes CatalogWriter::Build() const {
  Bytes out{'F', 'O', 'R', 'M'};
  // The FORM size covers the four CTLG type bytes plus every chunk.
  AppendBE32(out, uint32_t(chunks_.size() + 4));
  out.insert(out.end(), {'C', 'T', 'L', 'G'});
  out.insert(out.end(), chunks_.begin(), chunks_.end());
  return out;
}

void InstallCatalog(const std::string& root, const std::string& language, const std::string& name,
                    const Bytes& bytes) {
  std::filesystem::path path = std::filesystem::path(root) / "catalogs" / language / name;
  std::filesystem::create_directories(path.parent_path());
  // trunc replaces any earlier file at that path.
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}
