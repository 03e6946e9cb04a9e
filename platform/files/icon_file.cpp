// The icon-file reader. The file is the in-memory disk object written out:
// a 78-byte header whose pointer fields only say whether a part follows,
// then in this order the drawer data (56 bytes), the first and the second
// image (a 20-byte header and, when its data pointer is set, the planes),
// the default tool and the tool types. Each text is a 32-bit length
// (terminator included) and its bytes; the tool types start with
// 4 * (count + 1). Everything after the tool types is not read.
#include "platform/files/icon_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/owned_descriptor.h"
#include "base/owned_memory.h"
#include "platform/files/regular_file.h"

// Fixed part sizes in bytes; the header size is also where parsing of the parts begins.
enum {
  ZV_ICON_HEADER = 78,
  ZV_ICON_DRAWER_DATA = 56,
  ZV_ICON_IMAGE_HEADER = 20
};

// A read position over the whole file; every step checks Has before touching bytes, then advances
// at.
struct zvIconCursor {
  const uint8_t* bytes;
  size_t size, at;
};

// Written as remaining space so it cannot overflow; at never exceeds size because each advance
// follows a successful Has.
static bool Has(const zvIconCursor* c, size_t n) { return c->size - c->at >= n; }
// Big-endian readers: U32 of bytes 12 34 56 78 is 0x12345678; S16 sign-extends, so FF FE gives -2.
static uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
static int32_t S16(const uint8_t* p) { return int16_t(uint16_t(p[0] << 8 | p[1])); }

// One image header and its planes; keep false skips the planes.
static int ReadImage(zvIconCursor* c, zvIconImage* image, bool keep) {
  if (!Has(c, ZV_ICON_IMAGE_HEADER)) return ZV_ICON_TRUNCATED;
  const uint8_t* h = c->bytes + c->at;
  int32_t width = S16(h + 4), height = S16(h + 6), depth = S16(h + 8);
  bool hasData = U32(h + 10) != 0;
  c->at += ZV_ICON_IMAGE_HEADER;
  // Negative or oversized sides are rejected before the product below, which therefore stays at
  // most 128 bytes times 1024 rows times 8 planes.
  if (width < 0 || height < 0 || depth < 0 || width > ZV_ICON_MAX_IMAGE_SIDE || height > ZV_ICON_MAX_IMAGE_SIDE ||
      depth > ZV_ICON_MAX_DEPTH)
    return ZV_ICON_BAD_LENGTH;
  // Rows are padded to whole 16-bit words: width 45 gives (45 + 15) / 16 = 3 words, 6 bytes; with
  // height 20 and depth 2 the planes take 240 bytes.
  int32_t rowBytes = ((width + 15) / 16) * 2;
  size_t bytes = hasData ? size_t(rowBytes) * size_t(height) * size_t(depth) : 0;
  if (!Has(c, bytes)) return ZV_ICON_TRUNCATED;
  if (keep) {
    *image = zvIconImage{width, height, depth, rowBytes, h[14], h[15], nullptr};
    if (bytes > 0) {
      image->planes = static_cast<uint8_t*>(std::malloc(bytes));
      if (image->planes == nullptr) return ZV_ICON_NO_MEMORY;
      std::memcpy(image->planes, c->bytes + c->at, bytes);
    }
  }
  c->at += bytes;
  return ZV_ICON_OK;
}

// One text: its length, then its bytes; cut at the first zero byte.
static int ReadText(zvIconCursor* c, char** out) {
  if (!Has(c, 4)) return ZV_ICON_TRUNCATED;
  uint32_t length = U32(c->bytes + c->at);
  c->at += 4;
  // A length counts the terminator, so zero cannot be valid; this also makes each text take at
  // least five bytes.
  if (length == 0) return ZV_ICON_BAD_LENGTH;
  if (!Has(c, length)) return ZV_ICON_TRUNCATED;
  const char* text = reinterpret_cast<const char*>(c->bytes + c->at);
  // The copy stops at the first zero byte, but the cursor still moves past the full stated length.
  size_t n = strnlen(text, length);
  *out = static_cast<char*>(std::malloc(n + 1));
  if (*out == nullptr) return ZV_ICON_NO_MEMORY;
  std::memcpy(*out, text, n);
  (*out)[n] = '\0';
  c->at += length;
  return ZV_ICON_OK;
}

static int ReadToolTypes(zvIconCursor* c, zvDiskObject* icon) {
  if (!Has(c, 4)) return ZV_ICON_TRUNCATED;
  uint32_t field = U32(c->bytes + c->at);
  c->at += 4;
  // The field is 4 * (count + 1): 12 gives two texts; values below 4 or not multiples of 4 fit no
  // count.
  if (field < 4 || field % 4 != 0) return ZV_ICON_BAD_LENGTH;
  uint32_t count = field / 4 - 1;
  // Every entry takes at least five bytes.
  if (count > ZV_ICON_MAX_TOOL_TYPES) return ZV_ICON_BAD_LENGTH;
  // Checked against the bytes left before allocating, so a huge count in a short file fails
  // without a large allocation.
  if (count > (c->size - c->at) / 5) return ZV_ICON_TRUNCATED;
  // count + 1 zeroed slots leave the final NULL terminator in place.
  icon->toolTypes = static_cast<char**>(std::calloc(count + 1, sizeof(char*)));
  if (icon->toolTypes == nullptr) return ZV_ICON_NO_MEMORY;
  for (uint32_t i = 0; i < count; i++) {
    int error = ReadText(c, &icon->toolTypes[i]);
    if (error != ZV_ICON_OK) return error;
    // Raised after each text so FreeDiskObject frees exactly the texts already allocated when a
    // later one fails.
    icon->toolTypeCount = int32_t(i + 1);
  }
  return ZV_ICON_OK;
}

static int ReadParts(zvIconCursor* c, zvDiskObject* icon) {
  const uint8_t* h = c->bytes;
  // The first word must hold ZV_ICON_MAGIC in its upper half and version 1 in its lower half.
  if (c->size < 4 || U32(h) >> 16 != ZV_ICON_MAGIC || (U32(h) & 0xFFFF) != 1) return ZV_ICON_BAD_MAGIC;
  if (c->size < ZV_ICON_HEADER) return ZV_ICON_TRUNCATED;
  bool selectImage = U32(h + 0x1A) != 0;
  icon->type = h[0x30];
  bool defaultTool = U32(h + 0x32) != 0, toolTypes = U32(h + 0x36) != 0, drawerData = U32(h + 0x42) != 0;
  c->at = ZV_ICON_HEADER;
  if (drawerData) {
    if (!Has(c, ZV_ICON_DRAWER_DATA)) return ZV_ICON_TRUNCATED;
    c->at += ZV_ICON_DRAWER_DATA;
  }
  int error = ReadImage(c, &icon->image, true);
  // The second image is parsed only to step past it; its planes are not kept.
  if (error == ZV_ICON_OK && selectImage) error = ReadImage(c, nullptr, false);
  if (error == ZV_ICON_OK && defaultTool) error = ReadText(c, &icon->defaultTool);
  if (error == ZV_ICON_OK && toolTypes) error = ReadToolTypes(c, icon);
  return error;
}

int ReadDiskObject(const uint8_t* bytes, size_t size, zvDiskObject** out) {
  *out = nullptr;
  zvOwnedDiskObject icon(static_cast<zvDiskObject*>(std::calloc(1, sizeof(zvDiskObject))));
  if (icon == nullptr) return ZV_ICON_NO_MEMORY;
  zvIconCursor c{bytes, size, 0};
  int error = ReadParts(&c, icon.get());
  // On failure the owning pointer frees whatever parts were already read; the zeroed object leaves
  // the rest NULL.
  if (error != ZV_ICON_OK) return error;
  *out = icon.release();
  return ZV_ICON_OK;
}

int GetDiskObjectAt(int dirFd, const char* name, zvDiskObject** out) {
  *out = nullptr;
  std::string path = std::string(name) + ".info";
  zvOwnedDescriptor fd(OpenRegularFile(dirFd, path.c_str()));
  // A missing file, or a part of the path that is no directory, means no icon; any other open
  // failure is an error.
  if (fd.get() < 0) return errno == ENOENT || errno == ENOTDIR ? ZV_ICON_NOT_FOUND : ZV_ICON_UNREADABLE;
  struct stat st {};
  if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return ZV_ICON_UNREADABLE;
  if (st.st_size > ZV_ICON_MAX_FILE) return ZV_ICON_TOO_LARGE;
  zvOwnedMemory<uint8_t> bytes = AllocOwned<uint8_t>(size_t(st.st_size) + 1);
  if (bytes == nullptr) return ZV_ICON_NO_MEMORY;
  size_t size = 0;
  // The file may change while it is read: never more than was allocated.
  while (size < size_t(st.st_size)) {
    ssize_t got = read(fd.get(), bytes.get() + size, size_t(st.st_size) - size);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return ZV_ICON_UNREADABLE;
    // A file that shrank ends the loop early; ReadDiskObject then reports any missing part as
    // truncated.
    if (got == 0) break;
    size += size_t(got);
  }
  return ReadDiskObject(bytes.get(), size, out);
}

void FreeDiskObject(zvDiskObject* icon) {
  if (icon == nullptr) return;
  // Only toolTypeCount entries are freed, matching what ReadToolTypes filled.
  if (icon->toolTypes != nullptr)
    for (int32_t i = 0; i < icon->toolTypeCount; i++) std::free(icon->toolTypes[i]);
  std::free(icon->toolTypes);
  std::free(icon->defaultTool);
  std::free(icon->image.planes);
  std::free(icon);
}

const char* IconErrorText(int error) {
  switch (error) {
    case ZV_ICON_OK: return "no error";
    case ZV_ICON_NOT_FOUND: return "no icon file";
    case ZV_ICON_UNREADABLE: return "the icon file cannot be read";
    case ZV_ICON_TOO_LARGE: return "the icon file is too large";
    case ZV_ICON_BAD_MAGIC: return "not an icon file";
    case ZV_ICON_TRUNCATED: return "the icon file is cut off";
    case ZV_ICON_BAD_LENGTH: return "the icon file holds a wrong size or count";
    case ZV_ICON_NO_MEMORY: return "out of memory";
    default: return "unknown error";
  }
}

int IconPixel(const zvIconImage* image, int32_t x, int32_t y) {
  if (image->planes == nullptr || x < 0 || y < 0 || x >= image->width || y >= image->height) return 0;
  int colour = 0;
  size_t plane = size_t(image->rowBytes) * size_t(image->height);
  // Bit x of a row lives in byte x / 8, most significant bit first: x = 10 is byte 1, mask 0x20.
  const uint8_t* at = image->planes + size_t(y) * size_t(image->rowBytes) + size_t(x >> 3);
  for (int32_t d = 0; d < image->depth; d++)
    if (at[plane * size_t(d)] & (0x80 >> (x & 7))) colour |= 1 << d;
  return colour;
}
