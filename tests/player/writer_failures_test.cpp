// Files the player writes when a write fails: under a file size limit set
// for the player alone (as a full disk would), every writer leaves the old
// file as it was, says which file failed and why, and the run fails. The
// script's own files left open at the end are written out by the end, which
// reports a failure as CloseFile would. And a file the user may write in a
// folder the user may not is written in place, as any program would.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "tests/player/support/player_run.h"

namespace {

// Half a second of sound: 96,000 bytes of capture.
const char kHalfSecondOfSound[] =
    "local t = {}\n"
    "for i = 0, 99 do t[i] = Int(100 * Sin(2 * 3.14159265358979 * i / 100)) end\n"
    "CreateSample(1, t, 44000)\n"
    "PlaySample(1, {time = 500})\n"
    "WaitSampleEnd(1)\n";

// Every file these writers make is larger than this.
const char kSizeLimit[] = "--fsize=512";

// Replaces each "%s" of text with path.
std::string Fill(std::string text, const std::string& path) {
  for (size_t at = text.find("%s"); at != std::string::npos; at = text.find("%s", at + path.size()))
    text.replace(at, 2, path);
  return text;
}

struct Writer {
  const char* what;
  std::string script;                // %s: the target's path
  std::vector<std::string> options;  // after the applet; %s: the target's path
  const char* setting;               // the environment entry that names the target, or null
  const char* report;                // what standard output or error holds; %s: the target's path
};

std::vector<Writer> Writers() {
  return {
      {"audio capture", kHalfSecondOfSound, {}, "ZV_AUDIO_CAPTURE",
       "ZorvanePlayer: cannot write the audio capture %s (ZV_AUDIO_CAPTURE): File too large\n"},
      {"display dump", "DebugPrint(\"ran\")\n", {}, "ZV_DUMP_DISPLAY",
       "ZorvanePlayer: cannot write the display dump %s (ZV_DUMP_DISPLAY): File too large\n"},
      {"command-table dump", "", {"-PRIVATE1", "%s"}, nullptr, "*Cannot write to file %s !\n"},
      {"SaveBrush", "CreateBrush(1, 64, 64, $123456)\nSaveBrush(1, \"%s\")\n", {}, nullptr,
       "Cannot write to file %s !"},
      {"SaveBrush as PNG", "CreateBrush(1, 1024, 1024, $123456)\nSaveBrush(1, \"%s\", 0, #IMGFMT_PNG)\n", {}, nullptr,
       "Cannot write to file %s !"},
      {"SaveSnapshot", "SaveSnapshot(\"%s\")\n", {}, nullptr, "Cannot write to file %s !"},
      {"CopyFile", "CopyFile(\"source.bin\", \"out\", \"target\")\n", {}, nullptr,
       "Could not write all characters to file!"},
  };
}

PlayerRun RunWriter(const TempDir& dir, const Writer& w, const std::string& target,
                    const std::vector<std::string>& wrapper) {
  WriteFileBytes(dir.File("w.zva"), SimpleApplet(Fill(w.script, target), "w.zvs"));
  PlayerLaunch launch;
  launch.args = {dir.File("w.zva"), "-DEBUGDEVICE", "1"};
  for (const std::string& option : w.options) launch.args.push_back(Fill(option, target));
  launch.env = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "ZV_VIRTUAL_CLOCK=1"};
  if (w.setting != nullptr) launch.env.push_back(std::string(w.setting) + "=" + target);
  launch.cwd = dir.path();
  launch.wrapper = wrapper;
  launch.deadlineSeconds = 60;
  return LaunchPlayer(launch);
}

// The folder "out" of dir as one that takes no new file from the user who
// runs the player: root's when the player runs as nobody (who then owns
// everything else), else the user's own of mode 0555.
void LockOutFolder(const TempDir& dir) {
  GiveToUnprivilegedUser(dir.path());
  if (!UnprivilegedWrapper().empty()) { ASSERT_EQ(chown(dir.File("out").c_str(), 0, 0), 0); }
  ASSERT_EQ(chmod(dir.File("out").c_str(), 0555), 0);
}

// A small file system (tmpfs of 256 KB) mounted on a folder for as long as
// it lives; mounted is false where this user may not mount one.
struct SmallDisk {
  explicit SmallDisk(const std::string& at) : path(at) {
    mounted = mount("tmpfs", at.c_str(), "tmpfs", 0, "size=256k,mode=0755") == 0;
  }
  ~SmallDisk() {
    if (mounted) umount2(path.c_str(), MNT_DETACH);
  }
  // Takes every byte left, in the file "filler".
  void FillUp() const {
    int fd = open((path + "/filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    std::vector<char> block(4096, 'f');
    while (fd >= 0 && write(fd, block.data(), block.size()) > 0) {
    }
    if (fd >= 0) close(fd);
  }
  std::string path;
  bool mounted = false;
};

// A write that fails part way, under a file size limit or on a full disk,
// leaves the old file whole, with nothing beside it; the failure names the
// file and its cause, and the run fails. Written in place (in a folder that
// takes no new file), the file has lost its old contents: it is left empty,
// never holding part of the new ones.
TEST(WriterFailures, AFailedWriteKeepsTheOldFileOrLeavesItEmptyAndFailsTheRun) {
  struct Placement {
    const char* what;
    bool inPlace;
    bool fullDisk;      // a full disk instead of the file size limit
    const char* left;   // what the target holds after the run
    const char* cause;  // the host's text for the failure
  };
  const Placement placements[] = {
      {"beside the target", false, false, "old", "File too large"},
      {"in place", true, false, "", "File too large"},
      // (In place, the emptied file's own room would let a small one fit.)
      {"on a full disk", false, true, "old", "No space left on device"},
  };
  for (const Placement& p : placements) {
    for (const Writer& w : Writers()) {
      SCOPED_TRACE(std::string(w.what) + ", " + p.what);
      TempDir dir;
      dir.Write("source.bin", std::vector<uint8_t>(100000, 'n'));
      mkdir(dir.File("out").c_str(), 0755);
      std::unique_ptr<SmallDisk> disk;
      if (p.fullDisk) {
        disk = std::make_unique<SmallDisk>(dir.File("out"));
        if (!disk->mounted) {
          std::printf("(no %s: this user cannot mount a file system)\n", p.what);
          break;
        }
      }
      std::string target = dir.Write("out/target", {'o', 'l', 'd'});
      if (disk) disk->FillUp();
      std::vector<std::string> wrapper;
      if (p.inPlace) {
        LockOutFolder(dir);
        wrapper = UnprivilegedWrapper();
      }
      if (!p.fullDisk) wrapper.insert(wrapper.end(), {"/usr/bin/prlimit", kSizeLimit, "--"});
      PlayerRun run = RunWriter(dir, w, target, wrapper);
      chmod(dir.File("out").c_str(), 0755);
      std::string report = Fill(w.report, target);
      size_t cause = report.find("File too large");
      if (cause != std::string::npos) report.replace(cause, 14, p.cause);
      EXPECT_EQ(run.status, 10) << run.output << run.errors;
      EXPECT_NE((run.output + run.errors).find(report), std::string::npos) << run.output << run.errors;
      EXPECT_EQ(ReadFileText(target), p.left);
      unlink(dir.File("out/filler").c_str());
      EXPECT_EQ(DirectoryEntries(dir.File("out")), std::vector<std::string>{"target"});
    }
  }
}

// The user's own file in a folder of another user's (root's, when the test
// runs as root; else the user's own folder of mode 0555): nothing can be
// made beside it, but the file itself may be written, so every writer
// writes it in place. Its owner and mode stay.
TEST(WriterFailures, AWritableFileInAFolderThatTakesNoNewFileIsWrittenInPlace) {
  struct Expected {
    const char* what;
    std::string start;  // the new contents' first bytes
  };
  const Expected expected[] = {
      {"audio capture", "RIFF"},
      {"display dump", "\x89PNG"},
      {"command-table dump", "::string\n"},
      {"SaveBrush", "BM"},
      {"SaveBrush as PNG", "\x89PNG"},
      {"SaveSnapshot", "BM"},
      {"CopyFile", std::string(100, 'n')},
  };
  std::vector<Writer> writers = Writers();
  ASSERT_EQ(writers.size(), sizeof expected / sizeof expected[0]);
  for (size_t i = 0; i < writers.size(); i++) {
    const Writer& w = writers[i];
    SCOPED_TRACE(w.what);
    ASSERT_STREQ(w.what, expected[i].what);
    TempDir dir;
    dir.Write("source.bin", std::vector<uint8_t>(100, 'n'));
    std::string target = dir.Write("out/target", {'o', 'l', 'd'});
    LockOutFolder(dir);
    // A copy takes its source's modes (replace_modes_test): the same here.
    ASSERT_EQ(chmod(dir.File("source.bin").c_str(), 0640), 0);
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);
    struct stat before;
    ASSERT_EQ(stat(target.c_str(), &before), 0);
    PlayerRun run = RunWriter(dir, w, target, UnprivilegedWrapper());
    chmod(dir.File("out").c_str(), 0755);
    EXPECT_EQ(run.status, 0) << run.output << run.errors;
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(ReadFileText(target).rfind(expected[i].start, 0), 0u) << ReadFileText(target).substr(0, 16);
    struct stat after;
    ASSERT_EQ(stat(target.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_EQ(DirectoryEntries(dir.File("out")), std::vector<std::string>{"target"});
  }
}

// Written in place, a file another writer holds locked at the moment (as
// another player saving to the same name does) is left alone: the write
// fails at once, naming the file, rather than mix its bytes with the other
// writer's.
TEST(WriterFailures, AFileAnotherWriterHoldsIsNotWrittenInPlaceToo) {
  for (const Writer& w : Writers()) {
    SCOPED_TRACE(w.what);
    TempDir dir;
    dir.Write("source.bin", std::vector<uint8_t>(100, 'n'));
    std::string target = dir.Write("out/target", {'o', 'l', 'd'});
    LockOutFolder(dir);
    int held = open(target.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    PlayerRun run = RunWriter(dir, w, target, UnprivilegedWrapper());
    close(held);
    chmod(dir.File("out").c_str(), 0755);
    EXPECT_NE(run.status, 128 + SIGKILL) << "the writer waited for the lock";
    EXPECT_NE((run.output + run.errors).find(target), std::string::npos) << run.output << run.errors;
    std::string kept = ReadFileText(target);
    EXPECT_TRUE(kept == "old") << "written while held: " << kept.size() << " bytes now";
    EXPECT_EQ(DirectoryEntries(dir.File("out")), std::vector<std::string>{"target"});
  }
}

// The script's files left open: the end writes them out. One that cannot
// be written is the run's error report (as CloseFile's 1005 would be, with
// the file's name) when the run has none of its own, and a line on standard
// error otherwise; the run fails either way.
TEST(WriterFailures, AFileLeftOpenThatCannotBeWrittenOutAtTheEndFailsTheRun) {
  const std::string line(600, 'x');
  const std::string message = "Could not write all characters to file!\nCheck if there is enough free space!";
  const std::string oneLine = "Could not write all characters to file! Check if there is enough free space!";
  struct Case {
    const char* what;
    std::string source;
    std::string output;  // standard output holds it
    std::string errors;  // standard error is it
  };
  const std::string open1 = "OpenFile(1, \"one.txt\", #MODE_WRITE)\nWriteLine(1, \"" + line + "\")\n";
  const std::string open2 = "OpenFile(2, \"two.txt\", #MODE_WRITE)\nWriteLine(2, \"" + line + "\")\n";
  const Case cases[] = {
      {"a clean end", open1 + "DebugPrint(\"end\")\n", "end\n@_zverror", ""},
      {"End", open1 + "End()\nDebugPrint(\"not here\")\n", "@_zverror", ""},
      {"two files", open1 + open2, "@_zverror", "ZorvanePlayer: " + oneLine + " (two.txt)\n"},
      {"an error of the script's own", open1 + "Error(\"own\")\n", "*own\n",
       "ZorvanePlayer: " + oneLine + " (one.txt)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    WriteFileBytes(dir.File("open.zva"), SimpleApplet(c.source, "open.zvs"));
    PlayerLaunch launch;
    launch.args = {dir.File("open.zva"), "-DEBUGDEVICE", "1"};
    launch.env = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"};
    launch.cwd = dir.path();
    launch.wrapper = {"/usr/bin/prlimit", "--fsize=256", "--"};
    PlayerRun run = LaunchPlayer(launch);
    EXPECT_EQ(run.status, 10) << run.output << run.errors;
    EXPECT_NE(run.output.find(c.output), std::string::npos) << run.output;
    if (c.errors.empty()) {
      EXPECT_NE(run.output.find("*" + message + " (one.txt)\n"), std::string::npos) << run.output;
    }
    EXPECT_EQ(run.errors, c.errors);
  }
  // Without a limit the same files are written out whole, silently.
  TempDir dir;
  WriteFileBytes(dir.File("open.zva"), SimpleApplet(open1 + open2, "open.zvs"));
  PlayerRun run = RunPlayerProgram({dir.File("open.zva"), "-DEBUGDEVICE", "1"}, dir.path());
  EXPECT_EQ(run.status, 0) << run.output << run.errors;
  EXPECT_EQ(ReadFileText(dir.File("one.txt")), line + "\n");
  EXPECT_EQ(ReadFileText(dir.File("two.txt")), line + "\n");
}

// The frame log is written as the run goes: one that loses lines says so
// at the end, and the run fails.
TEST(WriterFailures, AFrameLogThatLosesLinesFailsTheRun) {
  TempDir dir;
  // 60 lines of about 20 bytes.
  WriteFileBytes(dir.File("v.zva"), SimpleApplet("for i = 1, 60 do VWait() end\nDebugPrint(\"end\")\n", "v.zvs"));
  PlayerLaunch launch;
  launch.args = {dir.File("v.zva")};
  launch.env = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "ZV_FRAME_LOG=" + dir.File("frames.log")};
  launch.cwd = dir.path();
  launch.wrapper = {"/usr/bin/prlimit", kSizeLimit, "--"};
  PlayerRun run = LaunchPlayer(launch);
  EXPECT_EQ(run.status, 10) << run.errors;
  EXPECT_EQ(run.output, "end\n");
  EXPECT_EQ(run.errors, "ZorvanePlayer: cannot write the frame log " + dir.File("frames.log") +
                            " (ZV_FRAME_LOG): File too large\n");
  launch.wrapper.clear();
  run = LaunchPlayer(launch);
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.errors, "");
  EXPECT_GT(ReadFileText(dir.File("frames.log")).size(), 512u);
}

}  // namespace
