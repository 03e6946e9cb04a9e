// The desktop start: tool types become option words, and a start through
// the desktop entry takes its options from the icon beside the applet.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include <string>
#include <vector>

#include "player/options.h"
#include "player/tool_type_options.h"
#include "tests/player/support/icon_writer.h"
#include "tests/player/support/player_run.h"
#include "tests/player/support/temp_dir.h"

namespace {

std::string Options(const std::vector<const char*>& toolTypes, size_t size = 4096, int* code = nullptr) {
  std::vector<char> out(size, 'x');
  out[0] = '\0';
  size_t used = 0;
  int result = AppendToolTypeOptions(toolTypes.data(), int(toolTypes.size()), "a.zva", out.data(), size, &used);
  if (code != nullptr) *code = result;
  return std::string(out.data(), used);
}

TEST(ToolTypeOptions, EachToolTypeBecomesAnOptionWord) {
  struct Case {
    std::vector<const char*> toolTypes;
    const char* words;
  };
  const Case cases[] = {
    {{"WINDOW"}, " -WINDOW"},
    {{"  NOSOUND extra words"}, " -NOSOUND"},
    {{"PICXPOS=-10"}, " -PICXPOS \"-10\""},
    {{"MODE ID = $1000 rest"}, " -MODEID \"$1000\""},
    {{"TITLE=\"a b\" rest"}, " -TITLE \"a b\""},
    {{"TITLE=\"open"}, " -TITLE \"open\""},
    {{"KEY="}, " -KEY \"\""},
    {{"", "   ", "(DEPTH=8)", "  (QUIET)"}, ""},
    {{"FULLSCREEN", "DEPTH=16"}, " -FULLSCREEN -DEPTH \"16\""},
  };
  for (const Case& c : cases) EXPECT_EQ(Options(c.toolTypes), c.words) << c.toolTypes[0];
}

TEST(ToolTypeOptions, AToolTypeThatWouldWriteReadOrSmuggleIsSaidAndLeftOut) {
  struct Case {
    const char* toolType;
    const char* why;
  };
  const Case cases[] = {
    {"PRIVATE1=/some/file", "an icon may not set this option"},
    {"private 1 = \"/some/file\"", "an icon may not set this option"},
    {"Compile=out.zva", "an icon may not set this option"},
    {"LINKFILES=links.txt", "an icon may not set this option"},
    {"DEBUGDEVICE", "an icon may not set this option"},
    // The lexer would read the name up to the '!' and the rest as its value.
    {"PRIVATE1!/some/file", "its name is no option name"},
    {"A.B=1", "its name is no option name"},
    {"=1", "it names no option"},
    // The quote would end the value's quoting and start an option word.
    {"A=b\"-PRIVATE1\"/dir/x", "its value holds a double quote"},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    int code = -1;
    std::string words = Options({"WINDOW", c.toolType, "NOSOUND"}, 4096, &code);
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 0) << c.toolType;
    EXPECT_EQ(words, " -WINDOW -NOSOUND") << c.toolType;
    EXPECT_EQ(said, std::string("ZorvanePlayer: a.zva.info: the tool type \"") + c.toolType + "\" is not used: " + c.why +
                        "\n");
  }
  // The words that are made never end their own quoting: every option the
  // lexer finds is one an icon may set, with the value written.
  const char* quoted[] = {"PICXPOS=\"-PRIVATE1 /x\"", "TITLE=\"a\"-PRIVATE1\"/x\""};
  for (const char* t : quoted) {
    std::string text = "\"a.zva\"" + Options({t});
    zvOptionValues values{};
    zvCommandLineArg* args = nullptr;
    ParseOptionString(text.c_str(), &values, &args);
    EXPECT_FALSE(values.given[OPT_PRIVATE1]) << t;
    FreeOptionValues(&values);
    FreeCommandLineArgs(&args);
  }
}

TEST(ToolTypeOptions, ToolTypesThatDoNotFitAreRefused) {
  int code = 0;
  Options({"WINDOW", "DEPTH=16"}, 16, &code);
  EXPECT_EQ(code, 1060);
  EXPECT_EQ(Options({"WINDOW"}, 9, &code), " -WINDOW");
  EXPECT_EQ(code, 0);
}

TEST(ToolTypeOptions, PicxposFromAToolTypeIsAValueNotAnOption) {
  // On the command line "-PICXPOS -10" is refused; as a tool type it works.
  std::string text = "\"a.zva\"" + Options({"PICXPOS=-10"});
  zvOptionValues values{};
  zvCommandLineArg* args = nullptr;
  ASSERT_EQ(ParseOptionString(text.c_str(), &values, &args), 0);
  EXPECT_STREQ(values.value[OPT_PICXPOS], "-10");
  EXPECT_STREQ(values.value[OPT_PATH], "a.zva");
  FreeOptionValues(&values);
  FreeCommandLineArgs(&args);
}

TEST(ToolTypeOptions, OnlyTheDesktopEntrysWordsMakeADesktopStart) {
  zvStartupArg args[2];
  zvStartupMessage message{};
  char dir[ZV_DESKTOP_DIR_SIZE];
  const char* program = "/usr/bin/ZorvanePlayer";
  char p0[] = "ZorvanePlayer", flag[] = "--desktop-start", file[] = "/home/u/demos/a b.zva", plain[] = "a.zva",
       root[] = "/x.zva";
  char* plainLine[] = {p0, plain};
  EXPECT_FALSE(ReadDesktopStart(2, plainLine, program, args, dir, &message));
  // Words after the file are the user's own; the file stays the one file.
  char* three[] = {p0, flag, file, plain};
  ASSERT_TRUE(ReadDesktopStart(4, three, program, args, dir, &message));
  EXPECT_EQ(message.numArgs, 2);
  EXPECT_STREQ(message.args[1].name, "a b.zva");
  char* alone[] = {p0, flag};
  ASSERT_TRUE(ReadDesktopStart(2, alone, program, args, dir, &message));
  EXPECT_EQ(message.numArgs, 1);
  EXPECT_STREQ(message.args[0].name, program);
  char* withFile[] = {p0, flag, file};
  ASSERT_TRUE(ReadDesktopStart(3, withFile, program, args, dir, &message));
  EXPECT_EQ(message.numArgs, 2);
  EXPECT_STREQ(message.args[1].dir, "/home/u/demos");
  EXPECT_STREQ(message.args[1].name, "a b.zva");
  char* atRoot[] = {p0, flag, root};
  ASSERT_TRUE(ReadDesktopStart(3, atRoot, program, args, dir, &message));
  EXPECT_STREQ(message.args[1].dir, "/");
  EXPECT_STREQ(message.args[1].name, "x.zva");
}

// The player started as the desktop entry starts it, on an applet that
// shows its non-player options, its own path and whether it found its
// neighbour through the current directory.
struct DesktopRun {
  explicit DesktopRun(const TempDir& dir) {
    dir.Write("demo/a b.zva",
              SimpleApplet("local t, n = GetCommandLine()\n"
                                "for i = 0, n - 1 do DebugPrint(t[i].arg .. '=' .. t[i].param) end\n"
                                "local kind, applet = GetProgramInfo()\n"
                                "DebugPrint(n, applet, Exists('near.txt'))\n",
                                "d.zvs"));
    dir.Write("demo/near.txt", {'x'});
  }
  // Gives the applet an icon with these tool types.
  void Icon(const TempDir& dir, const std::vector<std::string>& toolTypes) {
    IconSpec icon;
    icon.hasToolTypes = true;
    icon.toolTypes = toolTypes;
    WriteFileBytes(dir.File("demo/a b.zva.info"), WriteIcon(icon));
  }
  // Starts it, with words of the user's own after the file.
  PlayerRun Run(const TempDir& dir, const std::vector<std::string>& words = {}) {
    std::vector<std::string> args = {"--desktop-start", dir.File("demo/a b.zva")};
    args.insert(args.end(), words.begin(), words.end());
    return RunPlayerProgram(args, dir.path());
  }
  // The same as a user who is not root.
  PlayerRun RunUnprivileged(const TempDir& dir) {
    GiveToUnprivilegedUser(dir.path());
    PlayerLaunch launch;
    launch.args = {"--desktop-start", dir.File("demo/a b.zva")};
    launch.cwd = dir.path();
    launch.wrapper = UnprivilegedWrapper();
    return LaunchPlayer(launch);
  }
};

TEST(DesktopStart, TheOptionsComeFromTheToolTypesOfTheApplet) {
  TempDir dir;
  DesktopRun applet(dir);
  IconSpec icon;
  icon.hasToolTypes = true;
  icon.toolTypes = {"Level = 3", "(OFF=1)", "flag", "NAME=\"a b\" rest", "NOSOUND"};
  WriteFileBytes(dir.File("demo/a b.zva.info"), WriteIcon(icon));
  PlayerRun run = applet.Run(dir);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.errors, "");
  EXPECT_EQ(run.output, "Level=3\nflag=\nNAME=a b\n3 " + dir.File("demo/a b.zva") + " 1\n");
}

// Words after the file follow the icon's tool types, as words of a command
// line: the script gets its own ones, and the player's options count.
TEST(DesktopStart, WordsAfterTheFileFollowTheIconsToolTypes) {
  TempDir dir;
  DesktopRun applet(dir);
  applet.Icon(dir, {"Level=3"});
  PlayerRun run = applet.Run(dir, {"-FOO", "x y", "-NOSOUND", "-BAR"});
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.errors, "");
  EXPECT_EQ(run.output, "Level=3\nFOO=x y\nBAR=\n3 " + dir.File("demo/a b.zva") + " 1\n");
  // A player option among them is the player's, checked as on a command line.
  run = applet.Run(dir, {"-DEPTH", "abc"});
  EXPECT_EQ(run.status, 10);
  EXPECT_EQ(run.errors, "ZorvanePlayer: Value expected! (-DEPTH \"abc\")\n");
}

TEST(DesktopStart, AnIconCannotMakeThePlayerWriteReadOrReportElsewhere) {
  struct Case {
    std::string toolType;
  };
  TempDir dir;
  DesktopRun applet(dir);
  const std::string victim = dir.Write("victim.txt", {'k', 'e', 'e', 'p'});
  std::filesystem::create_directory(dir.File("demo/dir"));
  const Case cases[] = {
    {"PRIVATE1=" + victim},
    {"private1 = \"" + victim + "\""},
    {"PRIVATE1!" + victim},
    {"A=b\"-PRIVATE1\"" + dir.File("demo/dir/x")},
    {"COMPILE=" + victim},
    {"LINKFILES=" + victim},
    {"DEBUGDEVICE=1"},
  };
  for (const Case& c : cases) {
    IconSpec icon;
    icon.hasToolTypes = true;
    icon.toolTypes = {"Level=3", c.toolType};
    WriteFileBytes(dir.File("demo/a b.zva.info"), WriteIcon(icon));
    PlayerRun run = applet.Run(dir);
    // The applet runs with the rest of its tool types; the refused one is
    // named in one line.
    EXPECT_EQ(run.output, "Level=3\n1 " + dir.File("demo/a b.zva") + " 1\n") << c.toolType;
    EXPECT_EQ(run.errors, "ZorvanePlayer: a b.zva.info: the tool type \"" + c.toolType.substr(0, 47) +
                              (c.toolType.size() > 47 ? "..." : "") + "\" is not used: " +
                              (c.toolType[0] == 'A'   ? "its value holds a double quote"
                               : c.toolType[8] == '!' ? "its name is no option name"
                                                      : "an icon may not set this option") +
                              "\n")
        << c.toolType;
    EXPECT_EQ(ReadFileText(victim), "keep") << c.toolType;
    EXPECT_TRUE(std::filesystem::is_empty(dir.File("demo/dir"))) << c.toolType;
  }
}

TEST(DesktopStart, AWrongToolTypeIsReportedLikeAWrongOption) {
  TempDir dir;
  DesktopRun applet(dir);
  IconSpec icon;
  icon.hasToolTypes = true;
  icon.toolTypes = {"MASTERVOLUME=loud"};
  WriteFileBytes(dir.File("demo/a b.zva.info"), WriteIcon(icon));
  PlayerRun run = applet.Run(dir);
  EXPECT_EQ(run.status, 10);
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(run.errors, "ZorvanePlayer: Value expected! (-MASTERVOLUME \"loud\")\n");
}

TEST(DesktopStart, AnIconTheUserMayNotReadIsSaidAndLeftOut) {
  TempDir dir;
  DesktopRun applet(dir);
  applet.Icon(dir, {"Level=3"});
  GiveToUnprivilegedUser(dir.path());
  ASSERT_EQ(chmod(dir.File("demo/a b.zva.info").c_str(), 0), 0);
  PlayerRun run = applet.RunUnprivileged(dir);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.errors, "ZorvanePlayer: a b.zva.info: the icon file cannot be read; its tool types are not used\n");
}

TEST(DesktopStart, AFolderThatCannotBeEnteredIsReported) {
  TempDir dir;
  PlayerRun run = RunPlayerProgram({"--desktop-start", dir.File("gone/a.zva")}, dir.path());
  EXPECT_EQ(run.status, 10);
  EXPECT_EQ(run.errors, "ZorvanePlayer: Cannot read file " + dir.File("gone") + " !\n");
}

TEST(DesktopStart, WithoutAUsableIconTheAppletStartsWithoutOptions) {
  TempDir dir;
  DesktopRun applet(dir);
  // No icon: not a word about it.
  PlayerRun none = applet.Run(dir);
  EXPECT_EQ(none.status, 0);
  EXPECT_EQ(none.errors, "");
  // A damaged one: one line on why its tool types are not used.
  std::vector<uint8_t> damaged = WriteIcon(IconSpec{});
  damaged.resize(40);
  WriteFileBytes(dir.File("demo/a b.zva.info"), damaged);
  PlayerRun cut = applet.Run(dir);
  EXPECT_EQ(cut.status, 0);
  EXPECT_EQ(cut.errors, "ZorvanePlayer: a b.zva.info: the icon file is cut off; its tool types are not used\n");
}

}  // namespace
