// The options that name files: a relative name on the command line is taken
// from the folder the player was started in, one in an icon's tool types
// from the icon's folder, never from the applet's folder (which the player
// enters before it reads the backfill's picture).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/player/support/icon_writer.h"
#include "tests/player/support/netpbm.h"
#include "tests/player/support/player_run.h"
#include "tests/player/support/temp_dir.h"

namespace {

struct FileOptionCase {
  const char* what;
  std::vector<std::string> toolTypes;  // of the applet's icon (none: no icon)
  std::vector<std::string> args;       // the player's words, in the start folder
  const char* placed;                  // a file made before the run (start folder's path), or nullptr
  const char* written;                 // a file the run must write (start folder's path), or nullptr
  const char* said;                    // what the output must hold
  int status;                          // the run's exit status
};

TEST(FileOptions, ARelativeNameIsTakenFromTheFolderItWasGivenIn) {
  // The applet lies in apps/ below the start folder; the folders out/ and
  // apps/out/ both exist, so that a file written into the wrong one is seen.
  const FileOptionCase cases[] = {
      {"BRUSHFILE on the command line", {},
       {"apps/a.zva", "-BACKFILL", "PICTURE", "-BRUSHFILE", "pics/tex.ppm", "-DEBUGDEVICE", "1"},
       "pics/tex.ppm", nullptr, "ran\n", 0},
      {"BRUSHFILE on the command line, written with an equals sign", {},
       {"apps/a.zva", "-BACKFILL", "TEXTURE", "-BRUSHFILE=pics/tex.ppm", "-DEBUGDEVICE", "1"},
       "pics/tex.ppm", nullptr, "ran\n", 0},
      {"BRUSHFILE of the icon", {"BACKFILL=PICTURE", "BRUSHFILE=pics/tex.ppm"},
       {"--desktop-start", "apps/a.zva", "-DEBUGDEVICE", "1"}, "apps/pics/tex.ppm", nullptr, "ran\n", 0},
      {"BRUSHFILE after the file of a desktop start", {"BACKFILL=PICTURE"},
       {"--desktop-start", "apps/a.zva", "-BRUSHFILE", "pics/tex.ppm", "-DEBUGDEVICE", "1"}, "pics/tex.ppm",
       nullptr, "ran\n", 0},
      {"PRIVATE1 on the command line", {}, {"apps/a.zva", "-PRIVATE1", "out/dump.txt"}, nullptr, "out/dump.txt", "", 0},
      {"PRIVATE1 after the file of a desktop start", {"NOSOUND"},
       {"--desktop-start", "apps/a.zva", "-PRIVATE1", "out/dump.txt"}, nullptr, "out/dump.txt", "", 0},
      {"LINKFILES on the command line", {},
       {"apps/a.zva", "-COMPILE", "b.zva", "-LINKFILES", "lists/links.txt", "-DEBUGDEVICE", "1"}, "lists/links.txt",
       nullptr, "Compilation is not possible", 10},
      {"LINKFILES after the file of a desktop start", {"NOSOUND"},
       {"--desktop-start", "apps/a.zva", "-COMPILE", "b.zva", "-LINKFILES", "lists/links.txt", "-DEBUGDEVICE", "1"},
       "lists/links.txt", nullptr, "Compilation is not possible", 10},
  };
  for (const FileOptionCase& c : cases) {
    TempDir dir;
    dir.Write("apps/a.zva", SimpleApplet("DebugPrint('ran')\n", "a.zvs"));
    ASSERT_EQ(mkdir(dir.File("out").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(dir.File("apps/out").c_str(), 0755), 0);
    if (!c.toolTypes.empty()) {
      IconSpec icon;
      icon.hasToolTypes = true;
      icon.toolTypes = c.toolTypes;
      WriteFileBytes(dir.File("apps/a.zva.info"), WriteIcon(icon));
    }
    if (c.placed != nullptr) {
      std::string placed = c.placed;
      if (placed.size() > 4 && placed.compare(placed.size() - 4, 4, ".ppm") == 0) {
        dir.Write(placed, {});
        ASSERT_TRUE(WritePpm(dir.File(placed), 4, 4, [](int32_t x, int32_t y) { return uint32_t(x * 60 + y); }));
      } else {
        dir.Write(placed, {'a', '.', 'z', 'v', 'a', '\n'});
      }
    }
    PlayerRun run = RunPlayerProgram(c.args, dir.path());
    EXPECT_EQ(run.status, c.status) << c.what << ": " << run.output << run.errors;
    EXPECT_NE(run.output.find(c.said), std::string::npos) << c.what << ": " << run.output << run.errors;
    if (c.written != nullptr) {
      EXPECT_FALSE(ReadFileText(dir.File(c.written)).empty()) << c.what << ": " << run.output << run.errors;
      EXPECT_TRUE(ReadFileText(dir.File(std::string("apps/") + c.written)).empty()) << c.what;
    }
  }
}

}  // namespace
