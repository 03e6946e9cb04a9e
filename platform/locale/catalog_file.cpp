// Reading catalog files: the IFF CTLG structure with every length checked.
// The file is walked twice: the first walk checks every chunk and string and
// counts them, the second copies the texts (the code set, which may come
// after the texts, is then known).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "base/owned_descriptor.h"
#include "base/owned_memory.h"
#include "platform/files/regular_file.h"
#include "platform/locale/catalogs.h"

static uint32_t LoadBE32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

static bool IsChunkId(const uint8_t* p, const char* id) { return std::memcmp(p, id, 4) == 0; }

// ---- Texts -----------------------------------------------------------------------

// A UTF-8 text as Latin-1 into out (at least n bytes); returns the bytes
// written. A character beyond Latin-1 and every malformed byte give '?'.
static size_t Utf8ToLatin1(const uint8_t* in, size_t n, char* out) {
  size_t written = 0;
  for (size_t i = 0; i < n;) {
    uint8_t c = in[i];
    size_t extra = c >= 0xC2 && c <= 0xDF ? 1 : c >= 0xE0 && c <= 0xEF ? 2 : c >= 0xF0 && c <= 0xF4 ? 3 : 0;
    if (c < 0x80) {
      out[written++] = char(c);
      i++;
      continue;
    }
    bool whole = extra > 0 && n - i > extra;
    for (size_t k = 1; whole && k <= extra; k++) whole = (in[i + k] & 0xC0) == 0x80;
    if (!whole) {
      out[written++] = '?';
      i++;
      continue;
    }
    // Only two-byte sequences can hold a Latin-1 character.
    out[written++] = extra == 1 ? char(((c & 0x1F) << 6) | (in[i + 1] & 0x3F)) : '?';
    i += extra + 1;
  }
  return written;
}

// Copies one text of the file (up to its first zero byte) into the block.
static char* CopyText(char* to, const uint8_t* from, size_t length, int32_t codeSet) {
  const void* zero = std::memchr(from, 0, length);
  if (zero != nullptr) length = size_t(static_cast<const uint8_t*>(zero) - from);
  if (codeSet == ZV_CODESET_UTF8) {
    length = Utf8ToLatin1(from, length, to);
  } else {
    std::memcpy(to, from, length);
  }
  to[length] = '\0';
  return to + length + 1;
}

// Walks the texts of one STRS chunk. Without fill it checks and counts
// (*count texts, *bytes text bytes); with fill it appends the texts to
// fill->strings at fill->count and their bytes at *cursor. False when an
// entry does not fit the chunk.
static bool WalkStrings(const uint8_t* data, size_t size, uint64_t* count, uint64_t* bytes, zvCatalog* fill,
                        char** cursor) {
  size_t at = 0;
  while (at < size) {
    if (size - at < 8) return false;
    uint32_t id = LoadBE32(data + at);
    uint32_t length = LoadBE32(data + at + 4);
    at += 8;
    if (length > size - at) return false;
    if (fill != nullptr) {
      zvCatalogString* s = &fill->strings[fill->count++];
      s->id = int32_t(id);
      s->text = *cursor;
      *cursor = CopyText(*cursor, data + at, length, fill->codeSet);
    } else {
      *count += 1;
      *bytes += length;
    }
    at += length;
    size_t pad = (4 - length % 4) % 4;
    at += pad < size - at ? pad : size - at;  // the last text may lack its padding
  }
  return true;
}

// The version number of an FVER text "$VER: name <version>.<revision> ...".
static int32_t ParseVersion(const uint8_t* data, size_t size) {
  size_t at = 0;
  while (at + 5 <= size && std::memcmp(data + at, "$VER:", 5) != 0) at++;
  if (at + 5 > size) return 0;
  at += 5;
  while (at < size && data[at] == ' ') at++;
  while (at < size && data[at] != ' ' && data[at] != 0) at++;  // the name
  while (at < size && data[at] == ' ') at++;
  int32_t version = 0;
  for (; at < size && data[at] >= '0' && data[at] <= '9'; at++) {
    if (version > (INT32_MAX - 9) / 10) return 0;
    version = version * 10 + (data[at] - '0');
  }
  return version;
}

// ---- Chunks ----------------------------------------------------------------------

// Walks the chunks of the FORM's body. Without fill it checks every chunk,
// reads version and code set and counts the texts; with fill it copies them.
static bool WalkChunks(const uint8_t* body, size_t size, zvCatalog* catalog, uint64_t* count, uint64_t* bytes,
                       bool fill) {
  char* cursor = catalog->block;
  size_t at = 0;
  while (at < size) {
    if (size - at < 8) return false;
    const uint8_t* id = body + at;
    uint32_t length = LoadBE32(body + at + 4);
    at += 8;
    if (length > size - at) return false;
    const uint8_t* data = body + at;
    if (IsChunkId(id, "STRS")) {
      if (!WalkStrings(data, length, count, bytes, fill ? catalog : nullptr, &cursor)) return false;
    } else if (!fill && IsChunkId(id, "FVER")) {
      catalog->version = ParseVersion(data, length);
    } else if (!fill && IsChunkId(id, "CSET")) {
      if (length < 4) return false;
      catalog->codeSet = int32_t(LoadBE32(data));
    }
    at += length;
    if ((length & 1) != 0 && at < size) at++;  // the pad byte of an odd chunk
  }
  return true;
}

static int CompareStrings(const void* a, const void* b) {
  const zvCatalogString* x = static_cast<const zvCatalogString*>(a);
  const zvCatalogString* y = static_cast<const zvCatalogString*>(b);
  if (x->id != y->id) return x->id < y->id ? -1 : 1;
  // The block holds the texts in file order: the earlier one first.
  return x->text < y->text ? -1 : x->text > y->text ? 1 : 0;
}

// Sorts by id and keeps the first text of each id.
static void SortStrings(zvCatalog* catalog) {
  if (catalog->count == 0) return;
  std::qsort(catalog->strings, size_t(catalog->count), sizeof(zvCatalogString), CompareStrings);
  int32_t kept = 1;
  for (int32_t i = 1; i < catalog->count; i++)
    if (catalog->strings[i].id != catalog->strings[kept - 1].id) catalog->strings[kept++] = catalog->strings[i];
  catalog->count = kept;
}

zvCatalog* ParseCatalog(const uint8_t* bytes, size_t size) {
  if (bytes == nullptr || size < 12 || !IsChunkId(bytes, "FORM") || !IsChunkId(bytes + 8, "CTLG")) return nullptr;
  uint64_t formSize = LoadBE32(bytes + 4);
  if (formSize < 4 || formSize > uint64_t(size) - 8) return nullptr;
  const uint8_t* body = bytes + 12;
  size_t bodySize = size_t(formSize - 4);

  zvOwnedCatalog catalog(static_cast<zvCatalog*>(std::calloc(1, sizeof(zvCatalog))));
  if (catalog == nullptr) return nullptr;
  uint64_t count = 0, textBytes = 0;
  if (!WalkChunks(body, bodySize, catalog.get(), &count, &textBytes, false) || count > uint64_t(INT32_MAX))
    return nullptr;
  // Both are bounded by the file's size, which is bounded by the caller.
  catalog->strings = static_cast<zvCatalogString*>(std::calloc(size_t(count) + 1, sizeof(zvCatalogString)));
  catalog->block = static_cast<char*>(std::malloc(size_t(textBytes + count) + 1));
  if (catalog->strings == nullptr || catalog->block == nullptr ||
      !WalkChunks(body, bodySize, catalog.get(), &count, &textBytes, true))
    return nullptr;
  SortStrings(catalog.get());
  return catalog.release();
}

void FreeCatalog(zvCatalog* catalog) {
  if (catalog == nullptr) return;
  std::free(catalog->strings);
  std::free(catalog->block);
  std::free(catalog);
}

const char* GetCatalogStr(const zvCatalog* catalog, int32_t id, const char* defaultText) {
  if (catalog == nullptr) return defaultText;
  int32_t low = 0, high = catalog->count - 1;
  while (low <= high) {
    int32_t mid = low + (high - low) / 2;
    int32_t at = catalog->strings[mid].id;
    if (at == id) return catalog->strings[mid].text;
    if (at < id)
      low = mid + 1;
    else
      high = mid - 1;
  }
  return defaultText;
}

// ---- Files -----------------------------------------------------------------------

zvCatalog* OpenCatalogFile(const char* hostPath) {
  zvOwnedDescriptor fd(OpenRegularFile(AT_FDCWD, hostPath));
  if (fd.get() < 0) return nullptr;
  struct stat st;
  if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 ||
      uint64_t(st.st_size) > uint64_t(ZV_MAX_CATALOG_FILE_SIZE))
    return nullptr;
  size_t size = size_t(st.st_size);
  zvOwnedMemory<uint8_t> bytes = AllocOwned<uint8_t>(size + 1);
  if (bytes == nullptr) return nullptr;
  size_t got = 0;
  while (got < size) {
    ssize_t n = read(fd.get(), bytes.get() + got, size - got);
    if (n <= 0) break;  // a file that shrank is parsed as far as it goes
    got += size_t(n);
  }
  return ParseCatalog(bytes.get(), got);
}
