// Icon files (".info" beside the file they stand for): the disk object's
// type, default tool, tool types and first image, read from the classic
// planar format with every length checked against the bytes that are there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

enum {
  ZV_ICON_MAGIC = 0xE310,
  ZV_ICON_MAX_FILE = 1 << 20,   // larger files are not icons
  ZV_ICON_MAX_TOOL_TYPES = 1024,
  ZV_ICON_MAX_IMAGE_SIDE = 1024,
  ZV_ICON_MAX_DEPTH = 8
};

// Results of the reader (0 = an icon was read).
enum zvIconError {
  ZV_ICON_OK = 0,
  ZV_ICON_NOT_FOUND,    // no icon file
  ZV_ICON_UNREADABLE,   // it exists but cannot be read, or is no plain file
  ZV_ICON_TOO_LARGE,    // more than ZV_ICON_MAX_FILE bytes
  ZV_ICON_BAD_MAGIC,    // not an icon (magic or version)
  ZV_ICON_TRUNCATED,    // a part the header announces is cut off
  ZV_ICON_BAD_LENGTH,   // a count or size that cannot be right
  ZV_ICON_NO_MEMORY
};

// The first image: Depth planes of Height rows, each row RowBytes bytes
// (a multiple of 2), plane after plane. planes is NULL when the icon
// has no image data.
struct zvIconImage {
  int32_t width, height, depth, rowBytes;
  uint8_t planePick, planeOnOff;
  uint8_t* planes;
};

struct zvDiskObject {
  uint8_t type;          // 1 disk, 2 drawer, 3 tool, 4 project, ...
  char* defaultTool;     // NULL when there is none
  char** toolTypes;      // toolTypeCount texts, then NULL; NULL when none
  int32_t toolTypeCount;
  zvIconImage image;
};

// Reads an icon from size bytes. On success *out is a new disk object for
// FreeDiskObject; on failure it is NULL.
int ReadDiskObject(const uint8_t* bytes, size_t size, zvDiskObject** out);
// Reads the icon of name (the file name without ".info") relative to the
// directory dirFd (AT_FDCWD for the current one).
int GetDiskObjectAt(int dirFd, const char* name, zvDiskObject** out);
void FreeDiskObject(zvDiskObject* icon);
// An icon held by a scope, freed on every way out of it unless release()
// hands it on first.
struct zvFreeDiskObject {
  void operator()(zvDiskObject* icon) const { FreeDiskObject(icon); }
};
using zvOwnedDiskObject = std::unique_ptr<zvDiskObject, zvFreeDiskObject>;
// What a reader result means, for a line to the user.
const char* IconErrorText(int error);
// The colour index of pixel x, y of the image (0 outside it or without data).
int IconPixel(const zvIconImage* image, int32_t x, int32_t y);
