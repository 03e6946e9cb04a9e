// A picture saved over a file takes the permission bits of the file it
// replaces, so that a private file stays private; a new file gets those of
// any new file. The player runs as an unprivileged user over files of its own
// (a file it may not write is not replaced at all: replace_protected_test).
#include <gtest/gtest.h>

#include <sys/stat.h>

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

}  // namespace
