// The player under process limits a user may set, on a real X server
// (Xvfb): with few threads allowed (RLIMIT_NPROC, which holds only for an
// unprivileged user) the GL driver cannot start its threads; the player
// draws without it and runs the applet to its end, or fails with a report;
// it never hangs, and its temporary folder is gone afterwards.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/system/graphics_room.h"
#include "tests/player/support/player_run.h"
#include "tests/player/support/temp_dir.h"
#include "tests/player/support/x_display.h"

namespace {

// A user id without processes of its own: the thread limit counts every
// thread of the user.
uid_t IdleUser() {
  for (uid_t uid = 64200; uid < 64300; uid++) {
    bool busy = false;
    DIR* d = opendir("/proc");
    while (dirent* e = d != nullptr ? readdir(d) : nullptr) {
      struct stat st;
      std::string path = std::string("/proc/") + e->d_name;
      if (e->d_name[0] >= '0' && e->d_name[0] <= '9' && stat(path.c_str(), &st) == 0 && st.st_uid == uid) busy = true;
    }
    if (d != nullptr) closedir(d);
    if (!busy) return uid;
  }
  return 64200;
}

TEST(RealLimits, FewThreadsAllowedRunTheAppletOrFailCleanly) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run the player as a user of its own";
  XvfbServer server;
  ASSERT_TRUE(server.ready()) << "step: starting Xvfb";
  TempDir dir;
  WriteFileBytes(dir.File("box.zva"), SimpleApplet("SetFillStyle(#FILLCOLOR)\nBox(10, 10, 30, 20, $FF0000)\n"
                                                   "DebugPrint(ReadPixel(15, 15))\nWait(10)\nDebugPrint(\"end\")\n",
                                                   "box.zvs"));
  chmod(dir.path().c_str(), 0755);
  chmod(dir.File("box.zva").c_str(), 0644);
  const uid_t uid = IdleUser();
  const char* asan = std::getenv("ASAN_OPTIONS");
  for (int threads : {4, 6, 8, 10}) {
    std::string scratch = dir.File("t" + std::to_string(threads));
    mkdir(scratch.c_str(), 0700);
    ASSERT_EQ(chown(scratch.c_str(), uid, uid), 0);
    PlayerLaunch launch;
    launch.args = {dir.File("box.zva"), "-DEBUGDEVICE", "1"};
    launch.cwd = scratch;
    // The sanitizer's leak check would need a thread of its own at the end.
    launch.env = {"TMPDIR=" + scratch, std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") + ":detect_leaks=0"};
    AddPlayerOnDisplay(&launch.env, server.display());
    launch.wrapper = {"/usr/bin/setpriv", "--reuid=" + std::to_string(uid), "--regid=" + std::to_string(uid),
                      "--clear-groups", "/usr/bin/prlimit", "--nproc=" + std::to_string(threads), "--"};
    launch.deadlineSeconds = 180;
    PlayerRun run = LaunchPlayer(launch);
    bool ran = run.status == 0 && run.output == std::to_string(0xFF0000) + "\nend\n";
    bool failed = run.status == 10 && run.output.find("@_zverror") != std::string::npos;
    EXPECT_TRUE(ran || failed) << threads << " threads: status " << run.status << "\n" << run.output << run.errors;
    EXPECT_TRUE(IsEmptyDirectory(scratch)) << threads << " threads: the temporary folder is left behind";
  }
}

// The choice itself: the driver's threads against what the limit leaves,
// the address space against what the driver maps.
TEST(GraphicsRoom, TheGlDriverIsLeftOutWhereTheLimitsLeaveItNoRoom) {
  struct Case {
    zvProcessLimits limits;
    bool software;
    int32_t driverThreads;
  } cases[] = {
      {{-1, 0, -1, 0, 8, -1}, false, -1},                      // no limits
      {{4096, 100, -1, 0, 8, -1}, false, -1},                  // room for 2 x 8 + 2
      {{6, 1, -1, 0, 8, -1}, true, 0},                         // none left
      {{30, 10, -1, 0, 8, -1}, true, 5},                       // room 12: five per kind
      {{40, 10, -1, 0, 8, 4}, false, -1},                      // the user's 4 fit; left as set
      {{20, 10, -1, 0, 8, 4}, true, -1},                       // the user's 4 do not fit; left as set
      {{-1, 0, int64_t(1) << 30, 100 << 20, 8, -1}, true, -1},  // 1 GiB of address space
      {{-1, 0, int64_t(16) << 30, 100 << 20, 8, -1}, false, -1},
  };
  for (const Case& c : cases) {
    zvGraphicsChoice got = ChooseGraphics(c.limits);
    EXPECT_EQ(got.software, c.software) << c.limits.threadLimit << " " << c.limits.addressLimit;
    EXPECT_EQ(got.driverThreads, c.driverThreads) << c.limits.threadLimit << " " << c.limits.addressLimit;
  }
}

}  // namespace
