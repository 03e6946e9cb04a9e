// The icon-file reader: what a desktop writes is read back; every cut or
// wrong length is refused with its reason, never read beyond the bytes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/display/system_tray.h"
#include "platform/files/icon_file.h"
#include "tests/player/support/icon_writer.h"
#include "tests/player/support/temp_dir.h"

namespace {

// Every optional part is present, so the written icon holds a header, drawer data, two images
// (normal and selected), a default tool and tool types; the offsets in the field test below depend
// on this layout.
IconSpec FullIcon() {
  IconSpec s;
  s.type = 4;
  s.drawerData = true;
  s.hasDefaultTool = true;
  s.defaultTool = "ZorvanePlayer";
  s.hasToolTypes = true;
  s.toolTypes = {"WINDOW", "PICXPOS=-10", "(NOSOUND)"};
  // 19 pixels need 19 bits, which round up to two 16-bit words, so each row takes 4 bytes
  // (rowBytes is checked below).
  s.width = 19;  // rows of two words
  s.height = 3;
  s.depth = 3;
  // Colours cycle 0 to 7, which is all values three planes can hold, so every bit of every plane
  // is exercised.
  for (int i = 0; i < 19 * 3; i++) s.pixels.push_back(uint8_t(i % 8));
  s.selectImage = true;
  return s;
}

// Passes the buffer's own size, so the reader sees exactly the bytes a test supplies and nothing
// past them.
int Read(const std::vector<uint8_t>& bytes, zvDiskObject** icon) { return ReadDiskObject(bytes.data(), bytes.size(), icon); }

TEST(IconFile, ReadsTypeToolAndToolTypesAndThePicture) {
  IconSpec s = FullIcon();
  zvDiskObject* icon = nullptr;
  ASSERT_EQ(Read(WriteIcon(s), &icon), ZV_ICON_OK);
  EXPECT_EQ(icon->type, 4);
  EXPECT_STREQ(icon->defaultTool, "ZorvanePlayer");
  ASSERT_EQ(icon->toolTypeCount, 3);
  EXPECT_STREQ(icon->toolTypes[1], "PICXPOS=-10");
  // The tool-type array has one null slot after its toolTypeCount entries.
  EXPECT_EQ(icon->toolTypes[3], nullptr);
  EXPECT_EQ(icon->image.width, 19);
  EXPECT_EQ(icon->image.rowBytes, 4);
  for (int y = 0; y < 3; y++)
    for (int x = 0; x < 19; x++) EXPECT_EQ(IconPixel(&icon->image, x, y), (y * 19 + x) % 8) << x << "," << y;
  // Coordinates outside the image read as 0 instead of reaching memory past the planes.
  EXPECT_EQ(IconPixel(&icon->image, 19, 0), 0);
  EXPECT_EQ(IconPixel(&icon->image, -1, 0), 0);

  // The tray's picture: colour 0 transparent, the others opaque.
  zvTrayPicture picture{};
  ASSERT_EQ(MakeTrayPicture(icon, &picture), 0);
  // Pixel 0 has colour 0 and becomes fully transparent; pixel 3 has colour 3 and gets an opaque
  // value from the palette.
  EXPECT_EQ(picture.pixels[0], 0u);
  EXPECT_EQ(picture.pixels[3], 0xFF3B67A2u);
  FreeTrayPicture(&picture);
  FreeDiskObject(icon);
}

// Only a size is set, so the icon has no drawer data, images, tool or tool types, and each of
// those fields must come back null.
TEST(IconFile, AnIconWithoutImageDataOrToolTypesGivesNone) {
  IconSpec s;
  s.width = 8;
  s.height = 4;
  zvDiskObject* icon = nullptr;
  ASSERT_EQ(Read(WriteIcon(s), &icon), ZV_ICON_OK);
  EXPECT_EQ(icon->toolTypes, nullptr);
  EXPECT_EQ(icon->defaultTool, nullptr);
  EXPECT_EQ(icon->image.planes, nullptr);
  // The built-in picture stands in.
  zvTrayPicture picture{};
  ASSERT_EQ(MakeTrayPicture(icon, &picture), 0);
  // The built-in picture is 16 wide, not the icon's 8, which shows that it replaced the missing
  // image.
  EXPECT_EQ(picture.width, 16);
  FreeTrayPicture(&picture);
  FreeDiskObject(icon);
}

// Every prefix from 0 bytes up to one short of the full file must fail. Prefixes under 4 bytes may
// instead fail on magic and version, and no icon may be handed back either way.
TEST(IconFile, EveryCutIsRefused) {
  std::vector<uint8_t> bytes = WriteIcon(FullIcon());
  for (size_t n = 0; n < bytes.size(); n++) {
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + long(n));
    zvDiskObject* icon = nullptr;
    int error = Read(cut, &icon);
    EXPECT_TRUE(error == ZV_ICON_TRUNCATED || (n < 4 && error == ZV_ICON_BAD_MAGIC)) << n << ": " << error;
    EXPECT_EQ(icon, nullptr);
  }
}

TEST(IconFile, WrongFieldsAreRefusedWithTheirReason) {
  // Offsets into a FullIcon: 78 header bytes plus 56 of drawer data give image = 134. Planes = 4
  // row bytes × 3 rows × 3 depth = 36, so tool = 134 + 2 × (20 + 36) = 246. The tool types start
  // after the tool's 4-byte length and its 14 bytes ("ZorvanePlayer" with its terminator), at 264.
  std::vector<uint8_t> good = WriteIcon(FullIcon());
  // Offsets: the first image header after 78 + 56 bytes; the default tool's
  // length after both images.
  size_t image = 78 + 56, planes = 4 * 3 * 3, tool = image + 2 * (20 + planes);
  size_t toolTypes = tool + 4 + 14;
  struct Case {
    const char* what;
    size_t at;
    std::vector<uint8_t> bytes;
    int error;
  };
  const Case cases[] = {
    {"magic", 0, {0xE3, 0x11}, ZV_ICON_BAD_MAGIC},
    {"version", 2, {0, 2}, ZV_ICON_BAD_MAGIC},
    {"negative width", image + 4, {0x80, 0}, ZV_ICON_BAD_LENGTH},
    {"depth 9", image + 8, {0, 9}, ZV_ICON_BAD_LENGTH},
    {"tool length 0", tool, {0, 0, 0, 0}, ZV_ICON_BAD_LENGTH},
    {"tool beyond the end", tool, {0x7F, 0xFF, 0xFF, 0xFF}, ZV_ICON_TRUNCATED},
    {"tool-type count not a multiple of 4", toolTypes, {0, 0, 0, 13}, ZV_ICON_BAD_LENGTH},
    {"tool-type count 0", toolTypes, {0, 0, 0, 0}, ZV_ICON_BAD_LENGTH},
    {"tool-type count above the limit", toolTypes, {0, 0, 0x10, 8}, ZV_ICON_BAD_LENGTH},
    {"tool-type count beyond the bytes", toolTypes, {0, 0, 0, 40}, ZV_ICON_TRUNCATED},
  };
  // Each case patches a fresh copy of the good file, so exactly one field is wrong at a time.
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = good;
    std::copy(c.bytes.begin(), c.bytes.end(), bytes.begin() + long(c.at));
    zvDiskObject* icon = nullptr;
    EXPECT_EQ(Read(bytes, &icon), c.error) << c.what;
    EXPECT_EQ(icon, nullptr) << c.what;
  }
}

// "AB" is the last text written, so the file's final byte is its terminator; overwriting it leaves
// a 3-byte text with no NUL, which the reader must end at its stated length.
TEST(IconFile, ATextWithoutItsTerminatorEndsAtItsLength) {
  IconSpec s;
  s.hasToolTypes = true;
  s.toolTypes = {"AB"};
  std::vector<uint8_t> bytes = WriteIcon(s);
  bytes.back() = 'C';  // the terminator
  zvDiskObject* icon = nullptr;
  ASSERT_EQ(Read(bytes, &icon), ZV_ICON_OK);
  EXPECT_STREQ(icon->toolTypes[0], "ABC");
  FreeDiskObject(icon);
}

// The name is given without ".info", and the reader adds it. A directory and a FIFO under that
// name are refused as unreadable, and a file one byte over ZV_ICON_MAX_FILE is refused as too
// large. The last lookup is relative to an open directory descriptor.
TEST(IconFile, OnlyPlainFilesOfSaneSizeAreRead) {
  TempDir dir;
  zvDiskObject* icon = nullptr;
  EXPECT_EQ(GetDiskObjectAt(AT_FDCWD, dir.File("none").c_str(), &icon), ZV_ICON_NOT_FOUND);
  dir.Write("folder.info/x", {1});
  EXPECT_EQ(GetDiskObjectAt(AT_FDCWD, dir.File("folder").c_str(), &icon), ZV_ICON_UNREADABLE);
  ASSERT_EQ(mkfifo(dir.File("pipe.info").c_str(), 0600), 0);
  EXPECT_EQ(GetDiskObjectAt(AT_FDCWD, dir.File("pipe").c_str(), &icon), ZV_ICON_UNREADABLE);
  std::vector<uint8_t> big = WriteIcon(FullIcon());
  big.resize(ZV_ICON_MAX_FILE + 1);
  dir.Write("big.info", big);
  EXPECT_EQ(GetDiskObjectAt(AT_FDCWD, dir.File("big").c_str(), &icon), ZV_ICON_TOO_LARGE);
  dir.Write("good.info", WriteIcon(FullIcon()));
  int fd = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_EQ(GetDiskObjectAt(fd, "good", &icon), ZV_ICON_OK);
  close(fd);
  EXPECT_EQ(icon->toolTypeCount, 3);
  FreeDiskObject(icon);
}

}  // namespace
