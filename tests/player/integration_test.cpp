// The real player program on applets built at test time.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/player/support/player_run.h"
#include "tools/zvpack/stand_alone.h"
#include "zv_test_programs.h"

namespace {

// Reads the whole file through its stream buffer; a file that cannot be opened gives an empty
// string, which the later checks of the dump and of victim.txt would then report as a mismatch.
std::string ReadText(const std::string& path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// With no words at all the player only prints its usage: exit status 10, nothing on standard
// output, the usage line on standard error.
TEST(PlayerProgram, NoArgumentsSayHowToStartThePlayer) {
  PlayerRun run = RunPlayerProgram({});
  EXPECT_EQ(run.status, 10);
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(run.errors, "Usage: ZorvanePlayer APPLET [-OPTION [VALUE]]...\n");
}

// With -DEBUGDEVICE 1 an error report would appear on standard output, so empty output and status
// 0 show that the script ran to its end without one.
TEST(PlayerProgram, AScriptRunsToItsEnd) {
  TempDir dir;
  WriteFileBytes(dir.File("ok.zva"), SimpleApplet("local x = 1\nx = x + 1\n", "ok.zvs"));
  PlayerRun run = RunPlayerProgram({dir.File("ok.zva"), "-DEBUGDEVICE", "1"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(run.errors, "");
}

struct FailingScript {
  const char* source;
  const char* line;  // the DEBUGDEVICE line expected on standard output
};

TEST(PlayerProgram, ScriptErrorsAreReportedWithFileLineAndMessage) {
  const FailingScript cases[] = {
    {"local t = {}\nlocal y = t.missing\n", "@_zverror2:err.zvs*Table field \"missing\" was not initialized!\n"},
    {"local a = 1\n\nfoo()\n", "@_zverror3:err.zvs*Function foo() not found!\n"},
    {"local a = 1 / 0\n", "@_zverror1:err.zvs*Division by zero!\n"},
    {"local a = 1\nlocal b = a .. {}\n", "@_zverror2:err.zvs*Wrong data types for concatenation!\n"},
  };
  for (const FailingScript& c : cases) {
    TempDir dir;
    WriteFileBytes(dir.File("err.zva"), SimpleApplet(c.source, "err.zvs"));
    PlayerRun run = RunPlayerProgram({dir.File("err.zva"), "-DEBUGDEVICE", "1"});
    EXPECT_EQ(run.status, 10) << c.source;
    EXPECT_EQ(run.output, c.line) << c.source;
  }
}

// Without -DEBUGDEVICE the same error goes to standard error as requester text, with the file and
// the current line on a line of their own.
TEST(PlayerProgram, WithoutDebugDeviceTheRequesterTextGoesToStandardError) {
  TempDir dir;
  WriteFileBytes(dir.File("err.zva"), SimpleApplet("local t = {}\nlocal y = t.missing\n", "err.zvs"));
  PlayerRun run = RunPlayerProgram({dir.File("err.zva")});
  EXPECT_EQ(run.output, "");
  EXPECT_NE(run.errors.find("Table field \"missing\" was not initialized!\nFile: err.zvs (current line: 2)"),
            std::string::npos)
      << run.errors;
}

TEST(PlayerProgram, StartUpRefusals) {
  TempDir dir;
  WriteFileBytes(dir.File("text.zva"), {'h', 'e', 'l', 'l', 'o', '\n'});
  AppletWriter newer;
  // Declares a newer version than the player, so the player refuses it with the version it needs.
  newer.Version(3, 2).Script(CompileForTest("local a = 1\n", "v.zvs"));
  WriteFileBytes(dir.File("newer.zva"), newer.Build());
  WriteFileBytes(dir.File("ok.zva"), SimpleApplet("local a = 1\n", "ok.zvs"));
  struct Case {
    std::vector<std::string> args;
    std::string line;
  } cases[] = {
    {{dir.File("missing.zva"), "-DEBUGDEVICE", "1"}, "@_zverror0:*File " + dir.File("missing.zva") + " does not exist!\n"},
    {{dir.File("text.zva"), "-DEBUGDEVICE", "1"}, "@_zverror-1:---*text.zva is no Zorvane applet!\n"},
    {{dir.File("newer.zva"), "-DEBUGDEVICE", "1"}, "@_zverror-1:---*This applet requires at least Zorvane 3.2!\n"},
    {{dir.File("ok.zva"), "-COMPILE", "out", "-DEBUGDEVICE", "1"},
     "@_zverror-1:---*Compilation is not possible with ZorvanePlayer!\n"},
    {{"a", "b", "-DEBUGDEVICE", "1"}, ""},  // 1060 before DEBUGDEVICE is applied: reported on standard error
  };
  for (const Case& c : cases) {
    PlayerRun run = RunPlayerProgram(c.args);
    EXPECT_EQ(run.status, 10) << c.args[0];
    EXPECT_EQ(run.output, c.line) << c.args[0];
  }
  // The same two-path start without DEBUGDEVICE, to see that the report the case above left off
  // standard output goes to standard error.
  PlayerRun twoPaths = RunPlayerProgram({"a", "b"});
  EXPECT_NE(twoPaths.errors.find("Wrong arguments specified!"), std::string::npos) << twoPaths.errors;
}

// A report of the start names what is wrong: the option and its value, a
// folder or a node given as the applet, the applet that ends early, the
// file a desktop start lacks. Without a script file behind the error the
// report has no file line.
TEST(PlayerProgram, StartUpReportsSayWhatIsWrong) {
  TempDir dir;
  std::vector<uint8_t> ok = SimpleApplet("local a = 1\n", "ok.zvs");
  WriteFileBytes(dir.File("ok.zva"), ok);
  // The valid applet without its last five bytes, so reading it runs out before its end.
  WriteFileBytes(dir.File("short.zva"), std::vector<uint8_t>(ok.begin(), ok.end() - 5));
  ASSERT_EQ(mkdir(dir.File("adir").c_str(), 0755), 0);
  // A named pipe exists but is no regular file, so it gets its own report, apart from the folder
  // case.
  ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0644), 0);
  struct Case {
    std::vector<std::string> args;
    std::string report;
  } cases[] = {
    {{"ok.zva", "-DEPTH", "abc"}, "Value expected! (-DEPTH \"abc\")"},
    {{"ok.zva", "-MODEID", "xyz"}, "Value expected! (-MODEID \"xyz\")"},
    {{"-PICXPOS", "nowhere", "ok.zva"}, "Value expected! (-PICXPOS \"nowhere\")"},
    {{"ok.zva", "-MASTERVOLUME", "$"}, "General syntax error! (-MASTERVOLUME \"$\")"},
    {{"adir"}, "File adir is a directory!"},
    {{"fifo"}, "File fifo is not a regular file!"},
    {{"missing.zva"}, "File missing.zva does not exist!"},
    {{"short.zva"}, "Unexpected end of file! (short.zva)"},
    {{"--desktop-start"}, "No script filename specified!"},
    {{"ok.zva", "-COMPILE", "out"}, "Compilation is not possible with ZorvanePlayer!"},
  };
  for (const Case& c : cases) {
    PlayerRun run = RunPlayerProgram(c.args, dir.path());
    EXPECT_EQ(run.status, 10) << c.args[0];
    EXPECT_EQ(run.output, "") << c.args[0];
    EXPECT_EQ(run.errors, "ZorvanePlayer: " + c.report + "\n") << c.args[0];
    // The debug line keeps its form (an option's error comes before
    // DEBUGDEVICE is applied, and a desktop start has no options).
    bool optionError = c.args.size() == 3 && c.args[1] != "-COMPILE";
    if (c.args[0] == "--desktop-start" || optionError) continue;
    std::vector<std::string> debug = c.args;
    debug.insert(debug.end(), {"-DEBUGDEVICE", "1"});
    run = RunPlayerProgram(debug, dir.path());
    EXPECT_EQ(run.status, 10) << c.args[0];
    bool beforeTheApplet = c.args.size() == 1 && c.args[0] != "short.zva";
    std::string where = beforeTheApplet ? "0:" : "-1:---";
    EXPECT_EQ(run.output, "@_zverror" + where + "*" + c.report + "\n") << c.args[0];
  }
}

TEST(PlayerProgram, CommandTableDumpListsTheLibrariesInOrder) {
  TempDir dir;
  WriteFileBytes(dir.File("ok.zva"), SimpleApplet("local a = 1\n", "ok.zvs"));
  PlayerRun run = RunPlayerProgram({dir.File("ok.zva"), "-PRIVATE1", dir.File("dump.txt")});
  EXPECT_EQ(run.status, 0);
  std::string dump = ReadText(dir.File("dump.txt"));
  const char* order[] = {"string", "math", "graphics", "draw", "moveobject", "dos", "event", "system", "layers", "text",
                         "anim", "display", "sound", "brush", "bgpic", "transitionfx", "sprite", "memblock", "arexx"};
  size_t at = 0;
  for (const char* lib : order) {
    // Each search starts just past the previous match, so a library listed out of order is not
    // found and the test names it.
    size_t found = dump.find(std::string("::") + lib + "\n", at);
    ASSERT_NE(found, std::string::npos) << lib;
    at = found + 1;
  }
  // The last six characters of the dump must be the closing "::end" line.
  EXPECT_EQ(dump.substr(dump.size() - 6), "::end\n");
}

TEST(PlayerProgram, TheDumpReplacesItsFileWholeAndSaysWhenItCannot) {
  TempDir dir;
  WriteFileBytes(dir.File("ok.zva"), SimpleApplet("local a = 1\n", "ok.zvs"));
  const std::string victim = dir.Write("victim.txt", {'k', 'e', 'e', 'p'});
  // link.txt points at victim.txt, so a dump written through the link would overwrite "keep".
  ASSERT_EQ(symlink(victim.c_str(), dir.File("link.txt").c_str()), 0);
  // A link in the dump's place is replaced, not written through.
  PlayerRun run = RunPlayerProgram({"ok.zva", "-PRIVATE1", "link.txt"}, dir.path());
  EXPECT_EQ(run.errors, "");
  EXPECT_EQ(ReadText(victim), "keep");
  struct stat st;
  ASSERT_EQ(lstat(dir.File("link.txt").c_str(), &st), 0);
  // lstat looks at the link itself: after the run it must be a regular file, not the link.
  EXPECT_TRUE(S_ISREG(st.st_mode));
  // The new file begins with the first library's line, "::string".
  EXPECT_EQ(ReadText(dir.File("link.txt")).substr(0, 9), "::string\n");
  // A dump that cannot be written is reported.
  struct Case {
    const char* target;
  } cases[] = {{"missing/dump.txt"}, {"."}, {"victim.txt/dump.txt"}};
  for (const Case& c : cases) {
    PlayerRun failed = RunPlayerProgram({"ok.zva", "-PRIVATE1", c.target}, dir.path());
    EXPECT_EQ(failed.errors, std::string("ZorvanePlayer: Cannot write to file ") + c.target + " !\n")
        << c.target;
  }
  // None of the failing runs may have written through to the victim either.
  EXPECT_EQ(ReadText(victim), "keep");
}

TEST(PlayerProgram, AnAppletInAnotherFolderIsFound) {
  TempDir dir;
  std::filesystem::create_directory(dir.File("sub"));
  WriteFileBytes(dir.File("sub/app.zva"), SimpleApplet("local t = {}\nlocal y = t.x\n", "app.zvs"));
  // The relative applet path is taken from the given working folder; the report still names the
  // script inside the applet.
  PlayerRun run = RunPlayerProgram({"sub/app.zva", "-DEBUGDEVICE", "1"}, dir.path());
  EXPECT_EQ(run.output, "@_zverror2:app.zvs*Table field \"x\" was not initialized!\n");
}

TEST(PlayerProgram, TheCompilerWritesAnAppletThePlayerRuns) {
  TempDir dir;
  std::ofstream(dir.File("script.zvs")) << "local t = {}\n\nlocal v = t.gone\n";
  std::string command = std::string(ZV_ZVC_PATH) + " -o " + dir.File("script.zvb") + " -a " + dir.File("script.zva") +
                        " " + dir.File("script.zvs");
  ASSERT_EQ(std::system(command.c_str()), 0);
  PlayerRun run = RunPlayerProgram({dir.File("script.zva"), "-DEBUGDEVICE", "1"});
  EXPECT_EQ(run.output, "@_zverror3:script.zvs*Table field \"gone\" was not initialized!\n");
}

TEST(PlayerProgram, AStandAloneProgramRunsItsAppendedApplet) {
  TempDir dir;
  Bytes player, program;
  ASSERT_TRUE(ReadWholeFile(ZV_PLAYER_PATH, &player));
  std::string error;
  // LinkApplet appends the applet to a copy of the player's own bytes, which makes a program that
  // carries its applet.
  ASSERT_TRUE(LinkApplet(player, SimpleApplet("local t = {}\nlocal b = t.x\n", "own.zvs"), &program, &error)) << error;
  ASSERT_TRUE(WriteWholeFile(dir.File("own"), program, true));
  // A path given on the command line is ignored: the appended applet runs.
  std::string out = dir.File("out.txt");
  // Both output streams go to one file, so the expected text shows that the run wrote nothing to
  // standard error.
  std::string command = dir.File("own") + " -DEBUGDEVICE 1 ignored.zva > " + out + " 2>&1";
  int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 10);  // the run ended with an error report
  EXPECT_EQ(ReadText(out), "@_zverror2:own.zvs*Table field \"x\" was not initialized!\n");
}

}  // namespace
