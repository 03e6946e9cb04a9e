// Every writer of the player (SaveBrush, SaveSnapshot, CopyFile, the
// PRIVATE1 dump, the display dump) replaces only a regular file. A character
// device or a FIFO is written into where it stands, as cp does: a device
// that refuses the bytes, or a FIFO that nobody reads, is the command's
// write error, and never holds the player up. A folder, a socket or a block
// device is refused. Nothing is ever left in their place, and no replacement
// file is left beside them.
//
// The nodes are made by the test in its own folder (mknod needs root; the
// cases that need it are skipped without it).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/player/support/player_run.h"

namespace {

// What a target is, and what it must still be after every writer.
struct Target {
  const char* name;
  mode_t type;    // S_IFCHR, S_IFIFO, ...
  dev_t device;   // for device nodes
  bool accepts;   // the write succeeds
};

// The targets; the devices are those of the system's null and full.
const Target kTargets[] = {
    {"mynull", S_IFCHR, makedev(1, 3), true},    // takes every byte
    {"myfull", S_IFCHR, makedev(1, 7), false},   // refuses every byte (ENOSPC)
    {"readfifo", S_IFIFO, 0, true},              // read by the test
    {"lonefifo", S_IFIFO, 0, false},             // read by nobody
    {"adir", S_IFDIR, 0, false},
    {"asocket", S_IFSOCK, 0, false},
    {"ablock", S_IFBLK, makedev(7, 200), false},  // never opened
};

// Reads the FIFO until told to stop, counting the bytes.
struct FifoReader {
  explicit FifoReader(const std::string& path) : fd(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {
    thread = std::thread([this] {
      char buffer[65536];
      for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0) {
          bytes += n;
          continue;
        }
        if (stop) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    });
  }
  ~FifoReader() {
    stop = true;
    thread.join();
    close(fd);
  }
  int fd;
  std::atomic<bool> stop{false};
  std::atomic<long> bytes{0};
  std::thread thread;
};

struct ReplaceSpecial : testing::Test {
  TempDir dir;
  std::vector<Target> targets;  // those that could be made

  void SetUp() override {
    ASSERT_EQ(mkdir(dir.File("x").c_str(), 0755), 0);
    for (const Target& t : kTargets) {
      std::string path = Path(t.name);
      int made = -1;
      switch (t.type) {
        case S_IFCHR:
        case S_IFBLK: made = mknod(path.c_str(), t.type | 0666, t.device); break;
        case S_IFIFO: made = mkfifo(path.c_str(), 0666); break;
        case S_IFDIR: made = mkdir(path.c_str(), 0755); break;
        case S_IFSOCK: {
          int s = socket(AF_UNIX, SOCK_STREAM, 0);
          sockaddr_un a{};
          a.sun_family = AF_UNIX;
          if (path.size() < sizeof a.sun_path) {
            std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
            made = bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
          }
          close(s);
          break;
        }
      }
      if (made == 0) targets.push_back(t);
    }
    if (targets.size() < 3) GTEST_SKIP() << "device nodes cannot be made here (mknod needs root)";
  }

  std::string Path(const std::string& name) const { return dir.File("x/" + name); }

  // Each target still is what it was, and nothing else is in the folder.
  void ExpectTargetsKept(const std::string& writer) {
    for (const Target& t : targets) {
      struct stat st;
      ASSERT_EQ(lstat(Path(t.name).c_str(), &st), 0) << writer << ": " << t.name << " is gone";
      EXPECT_EQ(st.st_mode & S_IFMT, t.type) << writer << " replaced " << t.name;
      if (t.type == S_IFCHR || t.type == S_IFBLK) { EXPECT_EQ(st.st_rdev, t.device) << writer << ": " << t.name; }
      if (t.type == S_IFDIR) { EXPECT_TRUE(DirectoryEntries(Path(t.name)).empty()) << writer << " wrote into " << t.name; }
    }
    std::vector<std::string> names;
    for (const Target& t : targets) names.push_back(t.name);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(DirectoryEntries(dir.File("x")), names) << writer << " left something beside the targets";
  }
};

// The script's writers, each over each target, with the error it ended with.
TEST_F(ReplaceSpecial, ScriptWritersWriteIntoDevicesAndFifosAndRefuseTheRest) {
  const std::vector<std::string> writers = {
      "SaveBrush(1, \"%s\", 0, #IMGFMT_PNG)",
      "SaveBrush(1, \"%s\")",
      "SaveSnapshot(\"%s\", #SNAPDISPLAY, #IMGFMT_PNG)",
      "CopyFile(\"source.bin\", \"%d\", \"%n\")",
  };
  dir.Write("source.bin", std::vector<uint8_t>(3000, 7));
  std::string source = "ExitOnError(False)\nCreateBrush(1, 16, 16, $123456)\n";
  std::vector<std::string> labels;
  for (size_t w = 0; w < writers.size(); w++) {
    for (const Target& t : targets) {
      std::string call = writers[w];
      if (call.find("%s") != std::string::npos) {
        call.replace(call.find("%s"), 2, Path(t.name));
      } else {
        // CopyFile copies into a folder, under a name of its own.
        call.replace(call.find("%d"), 2, dir.File("x"));
        call.replace(call.find("%n"), 2, t.name);
      }
      source += call + "\nDebugPrint(GetLastError())\n";
      labels.push_back(call);
    }
  }
  source += "DebugPrint(\"done\")\n";
  WriteFileBytes(dir.File("w.zva"), SimpleApplet(source, "w.zvs"));

  bool fifo = std::find_if(targets.begin(), targets.end(),
                           [](const Target& t) { return std::string(t.name) == "readfifo"; }) != targets.end();
  std::unique_ptr<FifoReader> reader(fifo ? new FifoReader(Path("readfifo")) : nullptr);
  PlayerRun run = RunPlayerProgramUntilSignal({dir.File("w.zva")}, 0, {});
  long read = reader != nullptr ? reader->bytes.load() : 0;
  reader.reset();
  ASSERT_NE(run.status, 128 + SIGKILL) << "a writer hung; it had written: " << run.output;
  ASSERT_EQ(run.status, 0) << run.output << run.errors;

  std::istringstream lines(run.output);
  std::string line;
  size_t i = 0;
  for (size_t w = 0; w < writers.size(); w++) {
    for (const Target& t : targets) {
      (void)t;
      ASSERT_TRUE(std::getline(lines, line)) << run.output;
      if (t.accepts) {
        EXPECT_EQ(line, "0") << labels[i];
      } else {
        EXPECT_NE(line, "0") << labels[i] << " did not fail";
      }
      i++;
    }
  }
  ASSERT_TRUE(std::getline(lines, line));
  EXPECT_EQ(line, "done");
  // The copy alone, besides the pictures.
  if (fifo) { EXPECT_GT(read, 3000) << "the FIFO's reader got too little"; }
  ExpectTargetsKept("the script");
}

// The two dumps the player writes for itself: the command tables
// (-PRIVATE1) and the display at its end (ZV_DUMP_DISPLAY).
TEST_F(ReplaceSpecial, TheDumpsWriteIntoDevicesAndFifosAndRefuseTheRest) {
  WriteFileBytes(dir.File("d.zva"), SimpleApplet("DebugPrint(\"ran\")\n", "d.zvs"));
  for (const Target& t : targets) {
    SCOPED_TRACE(t.name);
    {
      std::unique_ptr<FifoReader> reader(std::string(t.name) == "readfifo" ? new FifoReader(Path(t.name)) : nullptr);
      PlayerRun run = RunPlayerProgramUntilSignal({dir.File("d.zva"), "-PRIVATE1", Path(t.name)}, 0, {});
      ASSERT_NE(run.status, 128 + SIGKILL) << "the command-table dump hung";
      EXPECT_EQ(run.status, t.accepts ? 0 : 10) << run.output << run.errors;
      if (!t.accepts) { EXPECT_NE((run.output + run.errors).find("Cannot write to file"), std::string::npos) << run.errors; }
      if (reader != nullptr) {
        reader.reset();
      }
    }
    {
      std::unique_ptr<FifoReader> reader(std::string(t.name) == "readfifo" ? new FifoReader(Path(t.name)) : nullptr);
      PlayerRun run = RunPlayerProgramUntilSignal({dir.File("d.zva")}, 0, {"ZV_DUMP_DISPLAY=" + Path(t.name)});
      ASSERT_NE(run.status, 128 + SIGKILL) << "the display dump hung";
      EXPECT_EQ(run.output, "ran\n");
      bool said = run.errors.find("cannot write the display dump " + Path(t.name)) != std::string::npos;
      EXPECT_EQ(said, !t.accepts) << run.errors;
    }
  }
  ExpectTargetsKept("the dumps");
}

// Root saving over another user's private file gives the new file back to
// that user, as it keeps the file's modes.
TEST(ReplaceOwner, ASavedFileKeepsTheOwnerAndGroupOfTheFileItReplaces) {
  if (geteuid() != 0) GTEST_SKIP() << "only root may give a file away";
  TempDir dir;
  dir.Write("theirs.png", {'o', 'l', 'd'});
  dir.Write("theirs.bin", {'o', 'l', 'd'});
  dir.Write("source.bin", std::vector<uint8_t>(100, 1));
  for (const char* name : {"theirs.png", "theirs.bin"}) {
    ASSERT_EQ(chown(dir.File(name).c_str(), 65534, 65534), 0);
    ASSERT_EQ(chmod(dir.File(name).c_str(), 0600), 0);
  }
  WriteFileBytes(dir.File("o.zva"), SimpleApplet("CreateBrush(1, 4, 4, $123456)\n"
                                                 "SaveBrush(1, \"theirs.png\", 0, #IMGFMT_PNG)\n"
                                                 "CopyFile(\"source.bin\", \"" + dir.path() + "\", \"theirs.bin\")\n"
                                                 "DebugPrint(\"saved\")\n",
                                                 "o.zvs"));
  PlayerRun run = RunPlayerProgram({dir.File("o.zva")}, dir.path());
  ASSERT_EQ(run.output, "saved\n") << run.errors;
  for (const char* name : {"theirs.png", "theirs.bin"}) {
    struct stat st;
    ASSERT_EQ(stat(dir.File(name).c_str(), &st), 0);
    EXPECT_GT(st.st_size, 3) << name << " was not replaced";
    EXPECT_EQ(st.st_uid, 65534u) << name;
    EXPECT_EQ(st.st_gid, 65534u) << name;
    EXPECT_EQ(st.st_mode & 07777, 0600u) << name;
  }
}

}  // namespace
