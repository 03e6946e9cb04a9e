// A picture saved over a file takes the permission bits of the file it
// replaces, so that a private file stays private; a new file gets those of
// any new file. A copy takes its source's group and other bits, less the
// umask, and no more than the file it replaces had: a private file's copy
// is private too, and so is a private directory's, with what it holds. The player runs as an unprivileged user over files of its own
// (a file it may not write is not replaced at all: replace_protected_test).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "tests/player/support/player_run.h"

namespace {

// Sets the umask for as long as it lives.
struct ScopedUmask {
  explicit ScopedUmask(mode_t mask) : old(umask(mask)) {}
  ~ScopedUmask() { umask(old); }
  mode_t old;
};

TEST(ReplaceModes, ASavedFileKeepsTheModesOfTheFileItReplaces) {
  TempDir dir;
  ScopedUmask mask(027);
  struct Case {
    const char* file;
    int before;  // -1: no file there
    const char* save;
    int after;
  } cases[] = {
    {"private.png", 0600, "SaveBrush(1, \"private.png\", 0, #IMGFMT_PNG)", 0600},
    {"shared.png", 0604, "SaveBrush(1, \"shared.png\", 0, #IMGFMT_PNG)", 0604},
    {"private.bmp", 0600, "SaveBrush(1, \"private.bmp\")", 0600},
    {"shot.bmp", 0600, "SaveSnapshot(\"shot.bmp\")", 0600},
    {"shot.png", 0660, "SaveSnapshot(\"shot.png\", #SNAPDISPLAY, #IMGFMT_PNG)", 0660},
    // The set-id bits are not carried over to a file of the writer's.
    {"setid.png", 06755, "SaveBrush(1, \"setid.png\", 0, #IMGFMT_PNG)", 0755},
    // A new file: 0666 less the umask.
    {"new.png", -1, "SaveBrush(1, \"new.png\", 0, #IMGFMT_PNG)", 0640},
    {"new.bmp", -1, "SaveSnapshot(\"new.bmp\")", 0640},
  };
  std::string source = "CreateBrush(1, 4, 4, $123456)\n";
  for (const Case& c : cases) {
    if (c.before >= 0) dir.Write(c.file, {'o', 'l', 'd'});
    source += std::string(c.save) + "\n";
  }
  source += "DebugPrint(\"saved\")\n";
  WriteFileBytes(dir.File("save.zva"), SimpleApplet(source, "save.zvs"));
  GiveToUnprivilegedUser(dir.path());
  // After the change of owner, which clears set-id bits.
  for (const Case& c : cases) {
    if (c.before >= 0) { ASSERT_EQ(chmod(dir.File(c.file).c_str(), mode_t(c.before)), 0) << c.file; }
  }

  PlayerRun run = RunAppletUnprivileged(dir.File("save.zva"), dir.path());
  ASSERT_EQ(run.output, "saved\n") << run.errors;
  for (const Case& c : cases) {
    struct stat st;
    ASSERT_EQ(stat(dir.File(c.file).c_str(), &st), 0) << c.file;
    EXPECT_GT(st.st_size, 3) << c.file << " was not replaced";
    EXPECT_EQ(st.st_mode & 07777, mode_t(c.after)) << c.file;
  }
}

// CopyFile gives the copy the owner's bits of the source's protection
// flags and the source's group and other bits less the umask (as cp does);
// over a file of other modes, only those of them that file had too.
TEST(ReplaceModes, ACopyTakesItsSourcesGroupAndOtherBits) {
  struct Case {
    mode_t umask;
    int source;
    int target;  // -1: no file there
    int copy;
  } cases[] = {
      {022, 0600, -1, 0600},
      {022, 0640, -1, 0640},
      {022, 0755, -1, 0755},
      {022, 0666, -1, 0644},
      {022, 0400, -1, 0400},
      {022, 0600, 0644, 0600},
      {022, 0604, 0660, 0600},
      {022, 0664, 0644, 0644},
      {077, 0644, -1, 0600},
      {077, 0755, 0644, 0700},
  };
  for (const Case& c : cases) {
    char label[64];
    std::snprintf(label, sizeof label, "umask %03o, source %04o, target %04o", unsigned(c.umask), unsigned(c.source),
                  unsigned(c.target));
    SCOPED_TRACE(label);
    TempDir dir;
    ScopedUmask mask(c.umask);
    dir.Write("source.bin", {'n', 'e', 'w'});
    if (c.target >= 0) dir.Write("out/source.bin", {'o', 'l', 'd'});
    if (c.target < 0) dir.Write("out/other", {});
    WriteFileBytes(dir.File("copy.zva"), SimpleApplet("CopyFile(\"source.bin\", \"out\")\nDebugPrint(\"copied\")\n", "copy.zvs"));
    GiveToUnprivilegedUser(dir.path());
    ASSERT_EQ(chmod(dir.File("source.bin").c_str(), mode_t(c.source)), 0);
    if (c.target >= 0) { ASSERT_EQ(chmod(dir.File("out/source.bin").c_str(), mode_t(c.target)), 0); }
    PlayerRun run = RunAppletUnprivileged(dir.File("copy.zva"), dir.path());
    ASSERT_EQ(run.output, "copied\n") << run.errors;
    struct stat st;
    ASSERT_EQ(stat(dir.File("out/source.bin").c_str(), &st), 0);
    EXPECT_EQ(ReadFileText(dir.File("out/source.bin")), "new");
    EXPECT_EQ(st.st_mode & 07777, mode_t(c.copy));
  }
}

// CopyFile of a directory: each directory it makes takes its source
// directory's group and other bits less the umask, as cp -r gives them, so
// that files a private directory keeps from other users stay out of their
// reach in the copy. A destination that was there already keeps its own.
TEST(ReplaceModes, ACopiedDirectoryIsNoMoreOpenThanItsSource) {
  struct Case {
    mode_t umask;
    int top, sub;     // the source directory and the directory inside it
    int destination;  // -1: made by the copy
    int topCopy, subCopy;
  } cases[] = {
      {022, 0700, 0700, -1, 0700, 0700},
      {022, 0750, 0710, -1, 0750, 0710},
      {022, 0755, 0777, -1, 0755, 0755},
      {000, 0700, 0750, -1, 0700, 0750},
      {077, 0755, 0755, -1, 0700, 0700},
      {022, 0700, 0700, 0755, 0755, 0700},
  };
  for (const Case& c : cases) {
    char label[96];
    std::snprintf(label, sizeof label, "umask %03o, source %04o with %04o, destination %04o (0: made)",
                  unsigned(c.umask), unsigned(c.top), unsigned(c.sub), unsigned(c.destination < 0 ? 0 : c.destination));
    SCOPED_TRACE(label);
    TempDir dir;
    ScopedUmask mask(c.umask);
    dir.Write("source/sub/held", {'h', 'e', 'l', 'd'});
    if (c.destination >= 0) dir.Write("out/other", {});
    WriteFileBytes(dir.File("copy.zva"), SimpleApplet("CopyFile(\"source\", \"out\")\nDebugPrint(\"copied\")\n", "copy.zvs"));
    GiveToUnprivilegedUser(dir.path());
    ASSERT_EQ(chmod(dir.File("source/sub/held").c_str(), 0644), 0);
    ASSERT_EQ(chmod(dir.File("source/sub").c_str(), mode_t(c.sub)), 0);
    ASSERT_EQ(chmod(dir.File("source").c_str(), mode_t(c.top)), 0);
    if (c.destination >= 0) { ASSERT_EQ(chmod(dir.File("out").c_str(), mode_t(c.destination)), 0); }
    PlayerRun run = RunAppletUnprivileged(dir.File("copy.zva"), dir.path());
    ASSERT_EQ(run.output, "copied\n") << run.errors;
    EXPECT_EQ(ReadFileText(dir.File("out/sub/held")), "held");
    struct stat top, sub;
    ASSERT_EQ(stat(dir.File("out").c_str(), &top), 0);
    ASSERT_EQ(stat(dir.File("out/sub").c_str(), &sub), 0);
    EXPECT_EQ(top.st_mode & 07777, mode_t(c.topCopy));
    EXPECT_EQ(sub.st_mode & 07777, mode_t(c.subCopy));
  }
}

}  // namespace
