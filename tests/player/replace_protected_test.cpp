// A file the user may not write is never replaced, though the folder it is
// in lets everyone take over its name: the user's own file of mode 0444 and
// another user's file of mode 0644 in a folder everyone may write to. Every
// writer that replaces files refuses them as an open for writing is refused
// (OpenFile gives 1045; a save and a copy their "Cannot write to file" 1052),
// and leaves their bytes, owner and mode as they were, with nothing beside
// them. The player runs as an unprivileged user.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/player/support/player_run.h"

namespace {

struct ProtectedTarget {
  const char* name;
  mode_t mode;
  bool theirs;  // belongs to another user than the one who runs the player
};

const ProtectedTarget kTargets[] = {
    {"mine_ro", 0444, false},
    {"theirs", 0644, true},
};

// One script writer: %s is the target's path; CopyFile copies into the
// folder %d under the name %n.
struct ScriptWriter {
  const char* call;
  int mine;    // the result over the user's own write-protected file
  int theirs;  // over the other user's file
};

const ScriptWriter kWriters[] = {
    {"SaveBrush(1, \"%s\")", 1052, 1052},
    {"SaveBrush(1, \"%s\", 0, #IMGFMT_PNG)", 1052, 1052},
    {"SaveSnapshot(\"%s\", #SNAPDISPLAY)", 1052, 1052},
    {"SaveSnapshot(\"%s\", #SNAPDISPLAY, #IMGFMT_PNG)", 1052, 1052},
    // Without a callback a write-protected target is skipped, as always.
    {"CopyFile(\"source.bin\", \"%d\", \"%n\")", 0, 1052},
    // The script asks for the copy and for the target to be unprotected:
    // another user's file cannot be, and stays.
    {"CopyFile(\"source.bin\", \"%d\", \"%n\", yes)", -1, 1052},
    // The refusal the others follow.
    {"OpenFile(2, \"%s\", #MODE_WRITE)", 1045, 1045},
};

std::string Fill(std::string call, const std::string& folder, const std::string& name) {
  auto put = [&call](const char* mark, const std::string& text) {
    size_t at = call.find(mark);
    if (at != std::string::npos) call.replace(at, 2, text);
  };
  put("%s", folder + "/" + name);
  put("%d", folder);
  put("%n", name);
  return call;
}

struct ReplaceProtected : testing::Test {
  TempDir dir;
  std::string folder = dir.File("shared");
  std::vector<ProtectedTarget> targets;  // those this run can make
  uid_t user = geteuid();                // who runs the player
  gid_t group = getegid();

  void SetUp() override {
    ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
    GiveToUnprivilegedUser(dir.path());
    struct stat st;
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    user = st.st_uid;
    group = st.st_gid;
    // Everyone may write here, without the sticky bit: renaming over any
    // name is allowed.
    ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
    for (const ProtectedTarget& t : kTargets) {
      if (t.theirs && UnprivilegedWrapper().empty()) continue;  // no other user to be
      std::string path = dir.Write("shared/" + std::string(t.name), {'o', 'l', 'd'});
      // Another user's file is the test's own (root's).
      if (t.theirs) ASSERT_EQ(chown(path.c_str(), geteuid(), getegid()), 0);
      else ASSERT_EQ(chown(path.c_str(), user, group), 0);
      ASSERT_EQ(chmod(path.c_str(), t.mode), 0);
      targets.push_back(t);
    }
  }

  // Every target still holds its bytes, owner and mode, and nothing was
  // left beside them.
  void ExpectTargetsKept(const std::string& writer) {
    SCOPED_TRACE(writer);
    std::vector<std::string> names;
    for (const ProtectedTarget& t : targets) {
      std::string path = folder + "/" + t.name;
      struct stat st;
      ASSERT_EQ(lstat(path.c_str(), &st), 0) << t.name;
      EXPECT_TRUE(S_ISREG(st.st_mode)) << t.name;
      EXPECT_EQ(st.st_mode & 07777, t.mode) << t.name;
      EXPECT_EQ(st.st_uid, t.theirs ? geteuid() : user) << t.name;
      EXPECT_EQ(ReadFileText(path), "old") << t.name;
      names.push_back(t.name);
    }
    EXPECT_EQ(DirectoryEntries(folder), names) << "something was left beside the targets";
  }

  PlayerRun Run(const std::vector<std::string>& args, const std::vector<std::string>& env) {
    PlayerLaunch launch;
    launch.args = args;
    launch.env = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "ZV_VIRTUAL_CLOCK=1"};
    launch.env.insert(launch.env.end(), env.begin(), env.end());
    launch.cwd = dir.path();
    launch.wrapper = UnprivilegedWrapper();
    launch.deadlineSeconds = 60;
    return LaunchPlayer(launch);
  }
};

TEST_F(ReplaceProtected, ScriptWritersRefuseAFileTheUserMayNotWrite) {
  std::string source =
      "ExitOnError(False)\n"
      "CreateBrush(1, 4, 4, $123456)\n"
      "function yes(msg) if msg.action == #COPYFILE_STATUS then return 0 end return 1 end\n";
  std::vector<std::string> labels;
  std::vector<int> expected;
  for (const ScriptWriter& w : kWriters) {
    for (const ProtectedTarget& t : targets) {
      int code = t.theirs ? w.theirs : w.mine;
      if (code < 0) continue;
      std::string call = Fill(w.call, folder, t.name);
      source += call + "\nDebugPrint(GetLastError())\n";
      labels.push_back(call);
      expected.push_back(code);
    }
  }
  source += "DebugPrint(\"done\")\n";
  dir.Write("source.bin", std::vector<uint8_t>(100, 'n'));
  WriteFileBytes(dir.File("w.zva"), SimpleApplet(source, "w.zvs"));
  PlayerRun run = Run({dir.File("w.zva"), "-DEBUGDEVICE", "1"}, {});
  ASSERT_NE(run.status, 128 + SIGKILL) << "a writer hung";
  ASSERT_EQ(run.status, 0) << run.output << run.errors;
  std::istringstream lines(run.output);
  std::string line;
  for (size_t i = 0; i < labels.size(); i++) {
    ASSERT_TRUE(std::getline(lines, line)) << run.output;
    EXPECT_EQ(line, std::to_string(expected[i])) << labels[i];
  }
  ASSERT_TRUE(std::getline(lines, line));
  EXPECT_EQ(line, "done");
  ExpectTargetsKept("the script");
}

// The files the player writes for itself: the command-table dump
// (-PRIVATE1), the display dump and the audio capture.
TEST_F(ReplaceProtected, ThePlayersOwnFilesRefuseAFileTheUserMayNotWrite) {
  WriteFileBytes(dir.File("d.zva"), SimpleApplet("DebugPrint(\"ran\")\n", "d.zvs"));
  for (const ProtectedTarget& t : targets) {
    std::string path = folder + "/" + t.name;
    SCOPED_TRACE(path);
    PlayerRun dump = Run({dir.File("d.zva"), "-PRIVATE1", path}, {});
    EXPECT_EQ(dump.status, 10) << dump.errors;
    EXPECT_EQ(dump.errors, "ZorvanePlayer: Cannot write to file " + path + " !\n");
    struct Setting {
      const char* variable;
      const char* what;
    } settings[] = {{"ZV_DUMP_DISPLAY", "write the display dump"}, {"ZV_AUDIO_CAPTURE", "write the audio capture"}};
    for (const Setting& s : settings) {
      PlayerRun run = Run({dir.File("d.zva")}, {std::string(s.variable) + "=" + path});
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(run.output, "ran\n");
      EXPECT_EQ(run.errors, "ZorvanePlayer: cannot " + std::string(s.what) + " " + path + " (" + s.variable +
                                "): Permission denied\n");
    }
  }
  ExpectTargetsKept("the player's own files");
}

// Asked to unprotect the user's own file, CopyFile does so and replaces it.
TEST_F(ReplaceProtected, ACopyReplacesTheUsersOwnFileOnceTheScriptUnprotectsIt) {
  dir.Write("source.bin", std::vector<uint8_t>(100, 'n'));
  WriteFileBytes(dir.File("c.zva"), SimpleApplet("ExitOnError(False)\n"
                                                 "function yes(msg) if msg.action == #COPYFILE_STATUS then return 0 end return 1 end\n"
                                                 "CopyFile(\"source.bin\", \"" + folder + "\", \"mine_ro\", yes)\n"
                                                 "DebugPrint(GetLastError())\n",
                                                 "c.zvs"));
  PlayerRun run = Run({dir.File("c.zva"), "-DEBUGDEVICE", "1"}, {});
  EXPECT_EQ(run.output, "0\n") << run.errors;
  EXPECT_EQ(ReadFileText(folder + "/mine_ro"), std::string(100, 'n')) << run.output;
  struct stat st;
  ASSERT_EQ(stat((folder + "/mine_ro").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, user);
}

}  // namespace
