// Protection bits and attribute flags, both ways, and their home on the
// host: the owner's mode bits and a user extended attribute. The tests run
// as root in CI, so they check the bits and flags, never a refusal by the
// operating system.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/files/comments.h"
#include "platform/files/examine.h"
#include "platform/files/locks.h"
#include "platform/files/protection.h"
#include "player/support/temp_dir.h"

namespace {

// The rows {0, 15} here and {15, 0} in FlagsToBits show that the low four bits and the low four
// flags are inverses, while the PURE and SCRIPT rows show that those flags follow their bits
// directly.
TEST(PathsProtection, BitsToFlags) {
  struct {
    uint32_t bits;
    int32_t flags;
  } cases[] = {
      {0, 15},
      {ZV_PROT_READ | ZV_PROT_ARCHIVE, 46},  // write, delete, execute and archive
      {ZV_PROT_READ | ZV_PROT_WRITE | ZV_PROT_EXECUTE | ZV_PROT_DELETE, 0},
      {ZV_PROT_DELETE, 11},
      {ZV_PROT_EXECUTE, 7},
      {ZV_PROT_WRITE, 13},
      {ZV_PROT_PURE, 15 | FILEATTR_PURE},
      {ZV_PROT_SCRIPT | ZV_PROT_READ, 14 | FILEATTR_SCRIPT},
      {0xFFFFFF80u, 15},  // bits beyond the seven set no flag
  };
  for (const auto& c : cases) EXPECT_EQ(ProtectionToFlags(c.bits), c.flags) << c.bits;
}

// NORMAL clears all bits whatever else is set, HIDDEN, SYSTEM, READONLY and the group and other
// flags add no bit, and SCRIPT, PURE and ARCHIVE together land in 0x70.
TEST(PathsProtection, FlagsToBits) {
  struct {
    int32_t flags;
    uint32_t bits;
  } cases[] = {
      {FILEATTR_NORMAL | FILEATTR_SCRIPT, 0},  // NORMAL clears everything, the rest ignored
      {FILEATTR_NORMAL, 0},
      {FILEATTR_READ_USR | FILEATTR_WRITE_USR, 3},
      {15, 0},
      {0, 15},
      {15 | FILEATTR_SCRIPT | FILEATTR_PURE | FILEATTR_ARCHIVE, 0x70},
      {15 | FILEATTR_HIDDEN | FILEATTR_SYSTEM | FILEATTR_READONLY | FILEATTR_READ_GRP | FILEATTR_WRITE_OTH, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(FlagsToProtection(c.flags), c.bits) << c.flags;
}

TEST(PathsProtection, EveryFlagSetRoundTrips) {
  // All 128 combinations of the seven mapped flags must survive the trip, so the two mappings are
  // exact inverses on that range.
  for (int32_t flags = 0; flags < 128; flags++) EXPECT_EQ(ProtectionToFlags(FlagsToProtection(flags)), flags);
}

class PathsProtectionFiles : public testing::Test {
 protected:
  void SetUp() override {
    file = dir.Write("f.txt", {1, 2, 3});
    // A probe attribute set and removed here lets a file system without user extended attributes
    // skip the fixture instead of failing every check.
    if (setxattr(file.c_str(), "user.zvprobe", "1", 1, 0) != 0) GTEST_SKIP() << "no user xattrs here";
    removexattr(file.c_str(), "user.zvprobe");
  }
  // Reads flags the way the player does, through LockPath and ExamineLock, so the mode bits and
  // the attribute both take part.
  int32_t Flags() {
    zvLock* lock = LockPath(file.c_str(), 0);
    EXPECT_NE(lock, nullptr);
    zvFileInfo info;
    EXPECT_EQ(ExamineLock(lock, &info), 0);
    UnlockPath(lock);
    return info.flags;
  }
  mode_t Mode() {
    struct stat st;
    stat(file.c_str(), &st);
    return st.st_mode & 07777;
  }
  TempDir dir;
  std::string file;
};

TEST_F(PathsProtectionFiles, FlagsGoToTheModeAndTheAttributeAndComeBack) {
  chmod(file.c_str(), 0640);
  // With no attribute, owner write permission in 0640 also yields DELETE_USR.
  EXPECT_EQ(Flags(), FILEATTR_READ_USR | FILEATTR_WRITE_USR | FILEATTR_DELETE_USR);  // absent attribute: none
  ASSERT_TRUE(SetFileProtection(file.c_str(), FILEATTR_WRITE_USR | FILEATTR_DELETE_USR | FILEATTR_EXECUTE_USR |
                                                  FILEATTR_ARCHIVE));
  EXPECT_EQ(Flags(), 46);
  // Only the owner digit changes, from 6 to 3: read cleared, write and execute set.
  EXPECT_EQ(Mode(), 0340u);  // group and others untouched
  char text[8] = {};
  // Reading one byte short of the buffer keeps the zeroed last byte as a terminator; ARCHIVE, the
  // only extra flag set, is stored as two decimal characters.
  EXPECT_EQ(getxattr(file.c_str(), ZV_PROTECTION_XATTR, text, sizeof text - 1), 2);
  EXPECT_STREQ(text, "16");
  ASSERT_TRUE(SetFileProtection(file.c_str(), FILEATTR_READ_USR | FILEATTR_SCRIPT | FILEATTR_PURE));
  EXPECT_EQ(Flags(), FILEATTR_READ_USR | FILEATTR_SCRIPT | FILEATTR_PURE);
  EXPECT_EQ(Mode(), 0440u);
  // NORMAL overrides ARCHIVE, so the owner gets 7 and, with no extra flag left, the attribute is
  // removed rather than kept holding zero.
  ASSERT_TRUE(SetFileProtection(file.c_str(), FILEATTR_NORMAL | FILEATTR_ARCHIVE));
  EXPECT_EQ(Flags(), 15);
  EXPECT_EQ(Mode(), 0740u);
  EXPECT_EQ(getxattr(file.c_str(), ZV_PROTECTION_XATTR, text, sizeof text), -1);  // removed
}

TEST_F(PathsProtectionFiles, ADamagedAttributeReadsAsNone) {
  chmod(file.c_str(), 0700);
  for (const char* bad : {"abc", "8", "1000", "-1", "17x", ""}) {
    setxattr(file.c_str(), ZV_PROTECTION_XATTR, bad, std::string(bad).size(), 0);
    // Each rejected value leaves mode 0700 alone to decide, which gives 15 as with no attribute.
    EXPECT_EQ(Flags(), 15) << bad;
  }
  setxattr(file.c_str(), ZV_PROTECTION_XATTR, "113", 3, 0);  // every extra bit
  // Besides the three extra flags, DELETE_USR is missing compared with the 15 above, so the
  // attribute also decides that flag.
  EXPECT_EQ(Flags(), FILEATTR_READ_USR | FILEATTR_WRITE_USR | FILEATTR_EXECUTE_USR | FILEATTR_PURE |
                         FILEATTR_ARCHIVE | FILEATTR_SCRIPT);
}

TEST_F(PathsProtectionFiles, ALinkIsNeverGivenProtection) {
  std::string link = dir.File("link");
  ASSERT_EQ(symlink(file.c_str(), link.c_str()), 0);
  chmod(file.c_str(), 0600);
  // Refused on a symbolic link, so the target's mode is not changed through it.
  EXPECT_FALSE(SetFileProtection(link.c_str(), 15));
  EXPECT_EQ(Mode(), 0600u);
  EXPECT_FALSE(SetFileComment(link.c_str(), "through a link"));
}

TEST_F(PathsProtectionFiles, Comments) {
  zvLock* lock = LockPath(file.c_str(), 0);
  zvFileInfo info;
  ASSERT_EQ(ExamineLock(lock, &info), 0);
  EXPECT_STREQ(info.comment, "");
  ASSERT_TRUE(SetFileComment(file.c_str(), "A picture of the sea"));
  ASSERT_EQ(ExamineLock(lock, &info), 0);
  EXPECT_STREQ(info.comment, "A picture of the sea");
  std::string longest(ZV_COMMENT_MAX, 'c');
  EXPECT_TRUE(SetFileComment(file.c_str(), longest.c_str()));
  // One character over ZV_COMMENT_MAX is refused, and the stored comment stays the longest one.
  EXPECT_FALSE(SetFileComment(file.c_str(), (longest + "c").c_str()));
  ASSERT_EQ(ExamineLock(lock, &info), 0);
  EXPECT_EQ(std::string(info.comment), longest);
  // An attribute longer than a comment may be, written by someone else.
  std::string huge(200, 'h');
  ASSERT_EQ(setxattr(file.c_str(), ZV_COMMENT_XATTR, huge.data(), huge.size(), 0), 0);
  ASSERT_EQ(ExamineLock(lock, &info), 0);
  // An attribute too long for a comment reads as an empty comment rather than being cut short.
  EXPECT_STREQ(info.comment, "");
  EXPECT_TRUE(SetFileComment(file.c_str(), ""));
  // Setting an empty comment removes the attribute, so even the size query fails.
  EXPECT_EQ(getxattr(file.c_str(), ZV_COMMENT_XATTR, nullptr, 0), -1);
  UnlockPath(lock);
}

}  // namespace
