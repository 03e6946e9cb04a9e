// The requester commands through the real player program, answered from a
// scripted answers file (ZV_REQUESTER_ANSWERS), and headless without one.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/player/support/player_run.h"

namespace {

struct RequestCase {
  const char* source;   // the script, in the test dialect
  const char* answers;  // the answers file
  std::string output;   // what the script prints
};

// Runs source as an applet with the answers; the run must end cleanly.
PlayerRun RunWithAnswers(const TempDir& dir, const std::string& source, const std::string& answers) {
  // The applet is built with req.zvs as its script name, the name that the error reports show.
  WriteFileBytes(dir.File("req.zva"), SimpleApplet(source, "req.zvs"));
  std::ofstream(dir.File("answers.txt")) << answers;
  // DebugPrint's lines arrive in run.output. The dummy SDL video driver lets the player run
  // without a display.
  return RunPlayerProgramUntilSignal({dir.File("req.zva"), "-DEBUGDEVICE", "1"}, 0,
                                     {"ZV_REQUESTER_ANSWERS=" + dir.File("answers.txt"), "SDL_VIDEODRIVER=dummy"});
}

void ExpectCases(const std::vector<RequestCase>& cases) {
  for (const RequestCase& c : cases) {
    // A fresh directory for each case keeps one case's applet and answers away from the next.
    TempDir dir;
    PlayerRun run = RunWithAnswers(dir, c.source, c.answers);
    // A run that ends with an error report exits with 10.
    EXPECT_EQ(run.status, c.output.find("@_zverror") != std::string::npos ? 10 : 0) << c.source;
    EXPECT_EQ(run.output, c.output) << c.source << "\nanswers:\n" << c.answers;
    EXPECT_EQ(run.errors, "") << c.source;
  }
}

TEST(SystemRequests, SystemRequestGivesTheButtonNumber) {
  // Each script asks five times, so in the first case the fifth request has no answer left.
  const char* ask = "for i = 1, 5 do DebugPrint(SystemRequest('Title', 'Text', 'Yes|Maybe|No')) end\n";
  // With the single button OK, answer 1 is that button, which is also the rightmost, so it prints
  // 0.
  ExpectCases({
      // from the left 1, 2, the rightmost 0; cancelled and out of answers 0;
      // a number beyond the buttons is the rightmost one
      {ask, "1\n2\n0\n!cancel\n", "1\n2\n0\n0\n0\n"},
      {ask, "2\n7\n-1\nnonsense\n1\n", "2\n0\n0\n0\n1\n"},
      {"DebugPrint(SystemRequest('T', 'Only', 'OK'))\n", "1\n", "0\n"},
  });
}

TEST(SystemRequests, StringRequestGivesTextAndNumbers) {
  // 1100 characters, more than the 1024 allowed in either case.
  const std::string longAnswer = std::string(1100, 'k') + "\n";
  // 99999999999 is held at 2147483647, the largest 32-bit signed value. '!!bang' stands for the
  // literal answer '!bang', and '!cancel' gives an empty text even when a default is given.
  ExpectCases({
      {"DebugPrint('[' .. StringRequest('T', 'Name?') .. ']')\n", "Ada Lovelace\n", "[Ada Lovelace]\n"},
      {"DebugPrint('[' .. StringRequest('T', 'Name?', 'def') .. ']')\n", "!cancel\n", "[]\n"},
      {"DebugPrint('[' .. StringRequest('T', 'Name?') .. ']')\n", "", "[]\n"},
      {"DebugPrint('[' .. StringRequest('T', 'Name?') .. ']')\n", "!!bang\n", "[!bang]\n"},
      // the maximum length cuts the text; 0 or more than 1024 allow 1024 characters
      {"DebugPrint(StringRequest('T', 'x', '', 0, 3))\n", "abcdef\n", "abc\n"},
      {"DebugPrint(StrLen(StringRequest('T', 'x', '', 0, 0)))\n", longAnswer.c_str(), "1024\n"},
      {"DebugPrint(StrLen(StringRequest('T', 'x', '', 0, 5000)))\n", longAnswer.c_str(), "1024\n"},
      // numbers in decimal; what is no number reads as 0; cancelled: empty
      {"DebugPrint(StringRequest('T', 'Age?', '5', 3))\n", "42\n", "42\n"},
      {"DebugPrint(StringRequest('T', 'Age?', '5', 3))\n", "-7x\n", "-7\n"},
      {"DebugPrint(StringRequest('T', 'Age?', '5', 3))\n", "abc\n", "0\n"},
      {"DebugPrint(StringRequest('T', 'Age?', '5', 3))\n", "99999999999\n", "2147483647\n"},
      {"DebugPrint('[' .. StringRequest('T', 'Age?', '5', 3) .. ']')\n", "!cancel\n", "[]\n"},
      // texts are plain data, never formats
      {"DebugPrint(StringRequest('%s%n', '%d%s', '%n'))\n", "%s%n\n", "%s%n\n"},
  });
}

TEST(SystemRequests, FileRequestGivesFullPaths) {
  // In multi-select, a.iff and b.iff are joined to /pics, and the absolute /elsewhere/c.iff keeps
  // only its name, giving /pics/c.iff. A cancelled or empty choice leaves just the empty string at
  // index 0.
  ExpectCases({
      {"DebugPrint(FileRequest('Load', 'txt'))\n", "/data/notes/a.txt\n", "/data/notes/a.txt\n"},
      {"DebugPrint('[' .. FileRequest('Load', 'txt') .. ']')\n", "!cancel\n", "[]\n"},
      {"DebugPrint('[' .. FileRequest('Load', 'txt') .. ']')\n", "\n", "[]\n"},
      // a choice without a file name is no choice
      {"DebugPrint('[' .. FileRequest('Load', 'txt') .. ']')\n", "/data/notes/\n", "[]\n"},
      // a name picked in the drawer the requester starts in
      {"DebugPrint(FileRequest('Save', '', #REQ_SAVEMODE, '/srv/out', 'x.iff'))\n", "y.iff\n", "/srv/out/y.iff\n"},
      {"DebugPrint(FileRequest('Load', '', #REQ_NORMAL, 'T:'))\n", "z\n", "T:z\n"},
      // only one file outside multi-select
      {"DebugPrint(FileRequest('Load', ''))\n", "/d/a\t/d/b\n", "/d/a\n"},
      // multi-select: the paths from 0, the empty string after them
      {"local t = FileRequest('Load', 'iff', #REQ_MULTISELECT, '/pics')\n"
       "DebugPrint(ListItems(t), t[0], t[1], t[2], '[' .. t[3] .. ']', RawGet(t, 4))\n",
       "a.iff\tb.iff\t/elsewhere/c.iff\n", "4 /pics/a.iff /pics/b.iff /pics/c.iff [] Nil\n"},
      {"local t = FileRequest('Load', 'iff', #REQ_MULTISELECT)\nDebugPrint(ListItems(t), '[' .. t[0] .. ']', RawGet(t, 1))\n",
       "!cancel\n", "1 [] Nil\n"},
      {"local t = FileRequest('Load', 'iff', #REQ_MULTISELECT)\nDebugPrint(ListItems(t), '[' .. t[0] .. ']')\n", "\n",
       "1 []\n"},
  });
}

TEST(SystemRequests, TheDrawerAndFileChosenLastAreWhereTheNextRequesterStarts) {
  TempDir dir;
  // The first requester starts in the current directory: the applet's.
  PlayerRun run = RunWithAnswers(dir,
                                 "DebugPrint(FileRequest('1', ''))\n"
                                 "DebugPrint(FileRequest('2', ''))\n"
                                 "DebugPrint(FileRequest('3', '', #REQ_NORMAL, '/given'))\n"
                                 "DebugPrint(FileRequest('4', ''))\n"
                                 "DebugPrint(PathRequest('5'))\n"
                                 "DebugPrint(FileRequest('6', ''))\n"
                                 "DebugPrint(PathRequest('7', #REQ_SAVEMODE, '/other'))\n"
                                 "DebugPrint(PathRequest('8'))\n",
                                 "first.txt\n/music/a.mod\nb.mod\nc.mod\nsub\nd.mod\n!cancel\n!cancel\n");
  // Traced: 1 starts in the applet's directory. 2 is absolute. 3 starts in the given /given. 4 and
  // 5 start where 3 ended. 6 starts in the drawer 5 chose, /given/sub. 7 and 8 are cancelled and
  // print empty lines.
  EXPECT_EQ(run.output, dir.path() + "/first.txt\n/music/a.mod\n/given/b.mod\n/given/c.mod\n/given/sub\n"
                        "/given/sub/d.mod\n\n\n");
  EXPECT_EQ(run.errors, "");
}

TEST(SystemRequests, PathRequestGivesTheDrawer) {
  // A name relative to the given drawer is joined to it: c under /a gives /a/c.
  ExpectCases({
      {"DebugPrint(PathRequest('Where'))\n", "/a/b\n", "/a/b\n"},
      {"DebugPrint(PathRequest('Where', #REQ_SAVEMODE, '/a'))\n", "c\n", "/a/c\n"},
      {"DebugPrint('[' .. PathRequest('Where') .. ']')\n", "!cancel\n", "[]\n"},
  });
}

TEST(SystemRequests, RefusalsAndRequestersThatCannotBeShown) {
  const struct {
    const char* source;
    const char* answers;
    const char* report;
  } cases[] = {
      {"FileRequest('T', '', 3)\n", "", "@_zverror1:req.zvs*Wrong usage/parameters for this command!\nRead the documentation!\n"},
      {"FileRequest('T', '', -1)\n", "", "@_zverror1:req.zvs*Wrong usage/parameters for this command!\nRead the documentation!\n"},
      {"PathRequest('T', #REQ_MULTISELECT)\n", "", "@_zverror1:req.zvs*Wrong usage/parameters for this command!\nRead the documentation!\n"},
      {"StringRequest('T', 'x', '', 1)\n", "", "@_zverror1:req.zvs*Wrong usage/parameters for this command!\nRead the documentation!\n"},
      {"SystemRequest('T', 'x')\n", "", "@_zverror1:req.zvs*Not enough arguments!\n"},
      {"SystemRequest('T', 'x', 'OK')\n", "!fail\n", "@_zverror1:req.zvs*Out of memory!\n"},
      {"StringRequest('T', 'x')\n", "!fail\n", "@_zverror1:req.zvs*Out of memory!\n"},
      {"FileRequest('T', '')\n", "!fail\n", "@_zverror1:req.zvs*Out of memory!\n"},
      {"PathRequest('T')\n", "!fail\n", "@_zverror1:req.zvs*Out of memory!\n"},
  };
  // File modes 3 and -1, multi-select for a drawer and StringRequest mode 1 are reported as wrong
  // usage. The answer '!fail' makes each requester fail, reported as out of memory.
  for (const auto& c : cases) {
    TempDir dir;
    PlayerRun run = RunWithAnswers(dir, c.source, c.answers);
    EXPECT_EQ(run.output, c.report) << c.source;
  }
}

TEST(SystemRequests, AChosenPathLongerThanThePathBufferIsAFailureNotTheDrawer) {
  TempDir dir;
  std::string drawer = "/" + std::string(1000, 'd');
  PlayerRun run = RunWithAnswers(dir, "local p = FileRequest('T', '')\nDebugPrint('got', p)\n",
                                 drawer + "/" + std::string(100, 'f') + "\n");
  // 1001 + 1 + 100 characters are more than the path buffer holds, so the choice fails as out of
  // memory instead of giving the drawer.
  EXPECT_EQ(run.output, "@_zverror1:req.zvs*Out of memory!\n");
  // Just short enough, it is the file's whole path.
  run = RunWithAnswers(dir, "local p = FileRequest('T', '')\nDebugPrint(StrLen(p))\n",
                       drawer + "/" + std::string(1022 - drawer.size(), 'f') + "\n");
  EXPECT_EQ(run.output, "1023\n");
}

TEST(SystemRequests, QuitWhileARequesterIsOpenEndsTheScriptCleanly) {
  const char* sources[] = {
      "DebugPrint('before')\nlocal b = SystemRequest('T', 'x', 'A|B')\nDebugPrint('after', b)\n",
      "DebugPrint('before')\nlocal s = StringRequest('T', 'x')\nDebugPrint('after', s)\n",
      "DebugPrint('before')\nlocal s = StringRequest('T', 'x', '1', 3)\nDebugPrint('after', s)\n",
      "DebugPrint('before')\nlocal f = FileRequest('T', '')\nDebugPrint('after', f)\n",
      "DebugPrint('before')\nlocal f = PathRequest('T')\nDebugPrint('after', f)\n",
  };
  for (const char* source : sources) {
    TempDir dir;
    // The answer '!quit' stops the player while the requester is open: status 0, nothing printed
    // after 'before', and no error text.
    PlayerRun run = RunWithAnswers(dir, source, "!quit\n");
    EXPECT_EQ(run.status, 0) << source;
    EXPECT_EQ(run.output, "before\n") << source;
    EXPECT_EQ(run.errors, "") << source;
  }
}

TEST(SystemRequests, HeadlessRequestersCancelWithOneLineOnStandardError) {
  TempDir dir;
  WriteFileBytes(dir.File("req.zva"),
                 SimpleApplet("DebugPrint(SystemRequest('Ask', 'x', 'A|B'))\n"
                              "DebugPrint('[' .. StringRequest('Name', 'x') .. ']')\n"
                              "DebugPrint('[' .. FileRequest('Load', '') .. ']')\n"
                              "DebugPrint('[' .. PathRequest('Dir') .. ']')\n",
                              "req.zvs"));
  // With ZV_REQUESTER_ANSWERS empty no answers are read and no requester can be shown, so each
  // request is cancelled with one note on standard error.
  PlayerRun run = RunPlayerProgramUntilSignal({dir.File("req.zva"), "-DEBUGDEVICE", "1"}, 0,
                                              {"ZV_REQUESTER_ANSWERS=", "SDL_VIDEODRIVER=dummy"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, "0\n[]\n[]\n[]\n");
  EXPECT_EQ(run.errors,
            "ZorvanePlayer: no requester can be shown here; \"Ask\" cancelled\n"
            "ZorvanePlayer: no requester can be shown here; \"Name\" cancelled\n"
            "ZorvanePlayer: no requester can be shown here; \"Load\" cancelled\n"
            "ZorvanePlayer: no requester can be shown here; \"Dir\" cancelled\n");
}

TEST(SystemRequests, TheErrorReportIsAMessageBoxThatScriptedAnswersAlsoShow) {
  TempDir dir;
  PlayerRun run = [&] {
    WriteFileBytes(dir.File("req.zva"), SimpleApplet("local a = 1\nError('bad')\n", "req.zvs"));
    std::ofstream(dir.File("answers.txt")) << "1\n";
    // Without -DEBUGDEVICE, the error report goes to standard error only, and the answer '1'
    // closes its message box.
    return RunPlayerProgramUntilSignal({dir.File("req.zva")}, 0,
                                       {"ZV_REQUESTER_ANSWERS=" + dir.File("answers.txt"), "SDL_VIDEODRIVER=dummy"});
  }();
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(run.errors, "ZorvanePlayer: bad\nFile: req.zvs (current line: 2 - In function: Error)\n");
}

}  // namespace
