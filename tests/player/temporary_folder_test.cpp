// T: goes whole at the end of a run, whatever the script left in it:
// folders of any depth, folders whose modes keep their owner out (made with
// the dos library or by a program the script runs), and links to a folder
// and a file outside, which are removed while what they point at stays. The
// player runs as an unprivileged user.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "tests/player/support/player_run.h"

namespace {

TEST(TemporaryFolder, GoesWholeWhateverTheScriptLeftInIt) {
  TempDir dir;
  std::string tmp = dir.File("tmp");
  std::string outsideFile = dir.Write("outside/keep.txt", {'k', 'e', 'e', 'p'});
  std::string outsideDir = dir.File("outside");
  ASSERT_EQ(mkdir(tmp.c_str(), 0700), 0);
  // Chains of folders: one beyond the old limit of 128 levels, one deeper
  // than the levels the remover keeps on its way down.
  std::string source =
      "function Chain(name, levels)\n"
      "  local p = \"T:\"\n"
      "  for i = 1, levels do p = p .. name .. \"/\" end\n"
      "  MakeDirectory(p)\n"
      "  return p\n"
      "end\n"
      "Chain(\"a\", 140)\n"
      "local deep = Chain(\"b\", 300)\n"
      // Folders the owner may neither read nor write, made with the dos
      // library: one at the top, one at the bottom of the deep chain.
      "function Shut(top)\n"
      "  MakeDirectory(top .. \"shut/inner\")\n"
      "  OpenFile(1, top .. \"shut/inner/file\", #MODE_WRITE)\n"
      "  CloseFile(1)\n"
      "  SetFileAttributes(top .. \"shut/inner\", {flags = 0})\n"
      "  SetFileAttributes(top .. \"shut\", {flags = 0})\n"
      "  MakeDirectory(top .. \"readonly/inner\")\n"
      "  SetFileAttributes(top .. \"readonly\", {flags = #FILEATTR_READ_USR | #FILEATTR_EXECUTE_USR})\n"
      "end\n"
      "Shut(\"T:\")\n"
      "Shut(deep)\n"
      // And by a program it runs: modes 000 and 555, links out of T:.
      "Execute(\"cd \\\"$TMPDIR\\\"/zorvane-* && mkdir -p m/inner r/inner && touch m/inner/f r/inner/f && "
      "chmod 000 m/inner m && chmod 555 r/inner r && ln -s " +
      outsideDir + " to-folder && ln -s " + outsideFile + " b/b/b/to-file\")\n" +
      "DebugPrint(Exists(\"T:m\"), Exists(\"T:to-folder/keep.txt\"), Exists(\"T:b/b/b/to-file\"), "
      "Exists(deep .. \"shut\"))\n"
      // Last, T: itself shut.
      "SetFileAttributes(\"T:\", {flags = 0})\n"
      "DebugPrint(\"shut\")\n";
  WriteFileBytes(dir.File("t.zva"), SimpleApplet(source, "t.zvs"));
  GiveToUnprivilegedUser(dir.path());

  PlayerLaunch launch;
  launch.args = {dir.File("t.zva"), "-DEBUGDEVICE", "1"};
  launch.env = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "TMPDIR=" + tmp};
  launch.cwd = dir.path();
  launch.wrapper = UnprivilegedWrapper();
  launch.deadlineSeconds = 60;
  PlayerRun run = LaunchPlayer(launch);
  ASSERT_NE(run.status, 128 + SIGKILL) << "the run hung";
  EXPECT_EQ(run.status, 0) << run.errors;
  // The script made what it should, and shut T: in the end.
  EXPECT_EQ(run.output, "1 1 1 1\nshut\n") << run.errors;
  std::string left;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(
           tmp, std::filesystem::directory_options::skip_permission_denied)) {
    if (left.size() < 200) left += entry.path().string().substr(tmp.size()) + " ";
  }
  EXPECT_TRUE(IsEmptyDirectory(tmp)) << left;
  EXPECT_EQ(ReadFileText(outsideFile), "keep");
}

}  // namespace
