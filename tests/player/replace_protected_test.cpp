// A file the user may not write is never replaced, though the folder it is
// in lets everyone take over its name: the user's own file of mode 0444 and
// another user's file of mode 0644 in a folder everyone may write to. Every
// writer that replaces files refuses them as an open for writing is refused
// (OpenFile gives 1045; a save and a copy their "Cannot write to file" 1052),
// and leaves their bytes, owner and mode as they were, with nothing beside
// them. The player runs as an unprivileged user.
#include <gtest/gtest.h>

#include <fcntl.h>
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

  // Runs the script, with source.bin beside it, and gives the lines it
  // printed; a run that hung or failed fails the test.
  std::vector<std::string> RunScript(const std::string& source) {
    dir.Write("source.bin", std::vector<uint8_t>(100, 'n'));
    WriteFileBytes(dir.File("s.zva"), SimpleApplet(source, "s.zvs"));
    PlayerRun run = Run({dir.File("s.zva"), "-DEBUGDEVICE", "1"}, {});
    EXPECT_NE(run.status, 128 + SIGKILL) << "a writer hung";
    EXPECT_EQ(run.status, 0) << run.output << run.errors;
    std::vector<std::string> lines;
    std::istringstream text(run.output);
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return lines;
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
  std::vector<std::string> lines = RunScript(source);
  ASSERT_EQ(lines.size(), labels.size() + 1);
  for (size_t i = 0; i < labels.size(); i++) EXPECT_EQ(lines[i], std::to_string(expected[i])) << labels[i];
  EXPECT_EQ(lines.back(), "done");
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

// In a folder everyone may write to and only owners delete from (as /tmp),
// a FIFO that belongs neither to the user nor to the folder's owner was put
// there by another user, who reads what goes into it: a save or a copy onto
// its name is refused (1052) as over that user's file, and nothing reaches
// it. The user's own FIFO there is written into as anywhere.
TEST_F(ReplaceProtected, AnotherUsersFifoInASharedFolderTakesNothing) {
  if (UnprivilegedWrapper().empty()) GTEST_SKIP() << "needs root to be two users";
  const std::string sticky = dir.File("sticky");
  ASSERT_EQ(mkdir(sticky.c_str(), 0777), 0);
  ASSERT_EQ(chmod(sticky.c_str(), 01777), 0);  // the test's (root's), as /tmp
  const uid_t other = 4242;                     // neither the player's user nor the folder's owner
  struct Fifo {
    const char* name;
    bool theirs;
  } fifos[] = {{"theirs", true}, {"mine", false}};
  const char* writers[] = {"SaveBrush(1, \"%s\")", "SaveBrush(1, \"%s\", 0, #IMGFMT_PNG)",
                           "CopyFile(\"source.bin\", \"%d\", \"%n\")"};
  std::string source = "ExitOnError(False)\nCreateBrush(1, 4, 4, $123456)\n";
  std::vector<int> readers;
  for (const Fifo& f : fifos) {
    std::string path = sticky + "/" + f.name;
    ASSERT_EQ(mkfifo(path.c_str(), 0666), 0);
    ASSERT_EQ(chown(path.c_str(), f.theirs ? other : user, f.theirs ? other : group), 0);
    ASSERT_EQ(chmod(path.c_str(), 0666), 0);
    // Held open for reading, so that a write into it would succeed.
    readers.push_back(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    ASSERT_GE(readers.back(), 0);
    for (const char* w : writers) source += Fill(w, sticky, f.name) + "\nDebugPrint(GetLastError())\n";
  }
  std::vector<std::string> lines = RunScript(source);
  const size_t perFifo = sizeof writers / sizeof writers[0];
  ASSERT_EQ(lines.size(), perFifo * (sizeof fifos / sizeof fifos[0]));
  for (size_t i = 0; i < sizeof fifos / sizeof fifos[0]; i++) {
    SCOPED_TRACE(fifos[i].name);
    for (size_t w = 0; w < perFifo; w++) EXPECT_EQ(lines[i * perFifo + w], fifos[i].theirs ? "1052" : "0") << writers[w];
    char buffer[65536];
    ssize_t got = read(readers[i], buffer, sizeof buffer);
    close(readers[i]);
    if (fifos[i].theirs) {
      EXPECT_LE(got, 0) << "bytes went into another user's FIFO";
    } else {
      EXPECT_GT(got, 0);
    }
    struct stat st;
    ASSERT_EQ(lstat((sticky + "/" + fifos[i].name).c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
  }
  std::vector<std::string> names = {"mine", "theirs"};
  EXPECT_EQ(DirectoryEntries(sticky), names) << "something was left beside the FIFOs";
}

}  // namespace
