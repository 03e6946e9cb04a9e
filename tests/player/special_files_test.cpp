// Files the player reads for itself (the applet, link files, the backfill
// picture, and whatever a loader command reads) must be regular files: a
// FIFO nobody writes to, a folder or a device named in their place is
// refused at once, as a missing file is, and never holds the player up.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/player/support/icon_writer.h"
#include "tests/player/support/player_run.h"

namespace {

// Replaces every occurrence of name in text with NAME.
std::string Neutral(std::string text, const std::string& name) {
  for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at)) text.replace(at, name.size(), "NAME");
  return text;
}

struct SpecialFiles : testing::Test {
  TempDir dir;
  // The names of the files that are no regular files, and one of nothing.
  std::vector<std::string> specials;
  std::string missing;

  void SetUp() override {
    ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0644), 0);
    ASSERT_EQ(mkdir(dir.File("folder").c_str(), 0755), 0);
    specials = {dir.File("fifo"), dir.File("folder"), "/dev/zero"};
    missing = dir.File("missing");
  }

  // Starts the player the way start says, on each special file and on the
  // missing one: each run ends (none is killed after the launcher's
  // deadline), and each says what it says for the missing file.
  void ExpectRefusedLikeAMissingFile(const char* what, const std::function<PlayerRun(const std::string&)>& start) {
    PlayerRun absent = start(missing);
    ASSERT_NE(absent.status, 128 + SIGKILL) << what << ": the run on a missing file hung";
    std::string expected = Neutral(absent.output + "|" + absent.errors, missing);
    EXPECT_NE(expected, "|") << what << ": a missing file is reported";
    for (const std::string& name : specials) {
      PlayerRun run = start(name);
      ASSERT_NE(run.status, 128 + SIGKILL) << what << " on " << name << " hung; it had written: " << run.output;
      EXPECT_EQ(Neutral(run.output + "|" + run.errors, name), expected) << what << " on " << name;
    }
  }
};

// The applet is refused at once, the report saying what stands in its
// place.
TEST_F(SpecialFiles, TheAppletItself) {
  const std::pair<std::string, std::string> cases[] = {
      {dir.File("fifo"), " is not a regular file!"},
      {dir.File("folder"), " is a directory!"},
      {"/dev/zero", " is not a regular file!"},
      {missing, " does not exist!"},
  };
  for (const auto& [name, said] : cases) {
    PlayerRun run = RunPlayerProgram({name}, dir.path());
    ASSERT_NE(run.status, 128 + SIGKILL) << name << " hung; it had written: " << run.output;
    EXPECT_EQ(run.status, 10) << name;
    EXPECT_EQ(run.errors, "ZorvanePlayer: File " + name + said + "\n");
  }
}

TEST_F(SpecialFiles, OptionsThatNameFiles) {
  WriteFileBytes(dir.File("a.zva"), SimpleApplet("DebugPrint('ran')\n", "a.zvs"));
  ExpectRefusedLikeAMissingFile("LINKFILES", [&](const std::string& name) {
    return RunPlayerProgram({"a.zva", "-COMPILE", "out.zva", "-LINKFILES", name}, dir.path());
  });
  ExpectRefusedLikeAMissingFile("BRUSHFILE", [&](const std::string& name) {
    return RunPlayerProgram({"a.zva", "-BACKFILL", "PICTURE", "-BRUSHFILE", name, "-DEBUGDEVICE", "1"}, dir.path());
  });
  ExpectRefusedLikeAMissingFile("BRUSHFILE of an icon", [&](const std::string& name) {
    IconSpec icon;
    icon.hasToolTypes = true;
    std::string brushFile = "BRUSHFILE=" + name;
    icon.toolTypes = {"BACKFILL=PICTURE", brushFile.c_str()};
    WriteFileBytes(dir.File("a.zva.info"), WriteIcon(icon));
    return RunPlayerProgram({"--desktop-start", dir.File("a.zva")}, dir.path());
  });
}

TEST_F(SpecialFiles, WhatLoaderCommandsRead) {
  // Each loader in turn, with the error it ends with; the line before each
  // says which one a hung run was in.
  const char* loaders[] = {"LoadBrush(1, f)", "LoadBGPic(2, f)", "LoadAnim(3, f)", "LoadSprite(4, f)",
                           "LoadSample(5, f)", "OpenMusic(6, f)", "SetFont(f, 12)"};
  std::string source = "ExitOnError(0)\nlocal f = Arg\n";
  for (const char* loader : loaders)
    source += std::string("DebugPrint('") + loader + "')\n" + loader + "\nDebugPrint(GetLastError())\n";
  ExpectRefusedLikeAMissingFile("loaders", [&](const std::string& name) {
    std::string script = source;
    script.replace(script.find("Arg"), 3, "'" + name + "'");
    WriteFileBytes(dir.File("load.zva"), SimpleApplet(script, "load.zvs"));
    PlayerLaunch launch;
    launch.args = {dir.File("load.zva"), "-DEBUGDEVICE", "1"};
    launch.env = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"};
    launch.cwd = dir.path();
    return LaunchPlayer(launch);
  });
}

}  // namespace
