// The input script: its lines, and its events through the real program.
#include <gtest/gtest.h>

#include <SDL.h>

#include <fstream>
#include <sstream>

#include "platform/input/input_script.h"
#include "tests/player/support/player_run.h"
#include "tools/zvpack/applet_writer.h"

namespace {

TEST(InputScript, LinesThatParse) {
  struct Case {
    const char* line;
    zvInputEntry expected;
  } cases[] = {
    {"0 key a down", {0, ZV_INPUT_KEY, 'a', 1, ""}},
    {"15 key ESC up", {15, ZV_INPUT_KEY, 275, 0, ""}},
    {"16 key pagedown down\r", {16, ZV_INPUT_KEY, 284, 1, ""}},
    {"17 key \xc3\xa9 down", {17, ZV_INPUT_KEY, 0xE9, 1, ""}},  // é as UTF-8
    {"18 key \xe9 up", {18, ZV_INPUT_KEY, 0xE9, 0, ""}},        // é as Latin-1
    {"20 text Hello world", {20, ZV_INPUT_TEXT, 0, 0, "Hello world"}},
    {"  30   move -5 400", {30, ZV_INPUT_MOVE, -5, 400, ""}},
    {"40 button right down", {40, ZV_INPUT_BUTTON, SDL_BUTTON_RIGHT, 1, ""}},
    {"41 button middle up", {41, ZV_INPUT_BUTTON, SDL_BUTTON_MIDDLE, 0, ""}},
    {"50 wheel -3", {50, ZV_INPUT_WHEEL, -3, 0, ""}},
    {"2147483647 close", {2147483647, ZV_INPUT_CLOSE, 0, 0, ""}},
  };
  for (const Case& c : cases) {
    zvInputEntry e;
    std::string error;
    // ASSERT rather than EXPECT, so a refused line stops the test before its fields are read, and
    // the parser's own message is printed next to the line.
    ASSERT_TRUE(ParseInputLine(c.line, &e, &error)) << c.line << ": " << error;
    // The cases pin the accepted syntax: leading and repeated blanks, a trailing carriage return,
    // é given as UTF-8 or as one Latin-1 byte (both 0xE9), and 2147483647 as the largest time.
    EXPECT_EQ(e.timeMs, c.expected.timeMs) << c.line;
    EXPECT_EQ(e.kind, c.expected.kind) << c.line;
    EXPECT_EQ(e.a, c.expected.a) << c.line;
    EXPECT_EQ(e.b, c.expected.b) << c.line;
    EXPECT_EQ(e.text, c.expected.text) << c.line;
  }
}

// ParseInputLine returns false for blank and comment lines too, so a caller tells a skipped line
// from a bad one only by whether error is still empty.
TEST(InputScript, LinesThatAreIgnoredOrRefused) {
  struct Case {
    const char* line;
    const char* error;  // empty: ignored without error
  } cases[] = {
    {"", ""}, {"   ", ""}, {"# a comment", ""}, {"  # indented", ""},
    {"key a down", "expected a time in milliseconds"},
    {"-1 close", "expected a time in milliseconds"},
    {"2147483648 close", "expected a time in milliseconds"},
    {"10", "expected an event after the time"},
    {"10 jump", "unknown event \"jump\""},
    {"10 key a", "expected key NAME down|up"},
    {"10 key ab down", "unknown key \"ab\""},
    {"10 key a pressed", "expected key NAME down|up"},
    {"10 text", "expected text CHARS"},
    {"10 move 1", "expected move X Y"},
    {"10 move 1 y", "expected move X Y"},
    {"10 move 1 99999", "expected move X Y"},
    {"10 button left", "expected button left|right|middle down|up"},
    {"10 button back down", "expected button left|right|middle down|up"},
    {"10 wheel", "expected wheel N"},
    {"10 close now", "close takes nothing more"},
  };
  for (const Case& c : cases) {
    zvInputEntry e;
    std::string error;
    // The message must match exactly, since the player quotes it when it stops on a bad line (see
    // the malformed-line test below). It rejects a time of -1 or 2147483648, a move coordinate of
    // 99999 and any extra word after close.
    EXPECT_FALSE(ParseInputLine(c.line, &e, &error)) << c.line;
    EXPECT_EQ(error, c.error) << c.line;
  }
}

// Reads the whole file as text; a missing file gives an empty string, so a trace that was never
// written fails the comparison instead of throwing.
std::string ReadFile(const std::string& path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Builds a 64×48 applet whose compiled script is source. The title and colour are fixed, so the
// traces below differ only by the input events.
std::vector<uint8_t> WaitingApplet(const std::string& source) {
  AppletWriter w;
  w.DisplaySize(64, 48).DisplayColor(0x102030).Title("Input").Script(CompileForTest(source, "in.zvs"));
  return w.Build();
}

// Runs the applet of dir on the virtual clock with the input script's text,
// writing the host trace to dir's trace.txt.
PlayerRun RunWithInput(const TempDir& dir, const std::string& applet, const std::string& input) {
  // The ofstream is a temporary, so the file is closed and flushed at the end of this statement,
  // before the player starts reading it.
  std::ofstream(dir.File("input.txt")) << input;
  // ZV_VIRTUAL_CLOCK makes the script's millisecond times run on the player's virtual clock.
  // ZV_HOST_TRACE makes it record each host event it hands on.
  return RunPlayerProgramUntilSignal(
      {dir.File(applet), "-DEBUGDEVICE", "1"}, 0,
      {"ZV_VIRTUAL_CLOCK=1", "ZV_INPUT_SCRIPT=" + dir.File("input.txt"), "ZV_HOST_TRACE=" + dir.File("trace.txt")});
}

TEST(InputScript, EventsReachTheQueueThroughTheRealProgram) {
  TempDir dir;
  WriteFileBytes(dir.File("in.zva"), WaitingApplet("wait(50)\n"));
  PlayerRun run = RunWithInput(dir, "in.zva",
                               "# clicks, keys and text\n"
                               "10 move 5 6\n"
                               "20 button left down\n"
                               "25 button left up\n"
                               "30 key a down\n"
                               "31 key a up\n"
                               "40 key F11 down\n"
                               "50 text \xc3\xa9!\n"
                               "60 button right down\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(run.errors, "");
  // The move at 10 writes no line of its own; its position 5 6 is carried by every later mouse
  // button event. Each character of a text event becomes a key down and up pair in Latin-1, here
  // 233 for é and 33 for '!', while a plain key event gives just the one transition.
  EXPECT_EQ(ReadFile(dir.File("trace.txt")),
            "video dummy\nopen 64 48 " + std::string("480 360\n") +
                "event leftmouse 5 6 1\n"
                "event leftmouse 5 6 0\n"
                "event key 1 0 97\n"
                "event key 0 0 97\n"
                "event key 1 0 278\n"
                "event key 1 0 233\n"
                "event key 0 0 233\n"
                "event key 1 0 33\n"
                "event key 0 0 33\n"
                "event rightmouse 5 6 1\n");
}

TEST(InputScript, ClosingTheWindowEndsAWaitAtThatTime) {
  TempDir dir;
  // Without the close the script would wait 1000 s and then fail.
  WriteFileBytes(dir.File("in.zva"), WaitingApplet("wait(1000, #SECONDS)\nlocal a = 1 / 0\n"));
  // The division by zero runs only if the wait ends some other way. Status 0 and empty output show
  // that the close at 100 ms ended the program during the wait.
  PlayerRun run = RunWithInput(dir, "in.zva", "100 close\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, "");
  std::string trace = ReadFile(dir.File("trace.txt"));
  EXPECT_NE(trace.find("quit\n"), std::string::npos) << trace;
}

TEST(InputScript, AMalformedLineStopsThePlayerNamingTheLine) {
  TempDir dir;
  WriteFileBytes(dir.File("in.zva"), WaitingApplet("local a = 1 / 0\n"));
  std::ofstream(dir.File("input.txt")) << "10 move 1 2\n\n20 key nosuchkey down\n";
  // No virtual clock or trace is set: the script is checked before the applet starts, so neither
  // is needed.
  PlayerRun run = RunPlayerProgramUntilSignal({dir.File("in.zva"), "-DEBUGDEVICE", "1"}, 0,
                                              {"ZV_INPUT_SCRIPT=" + dir.File("input.txt")});
  EXPECT_EQ(run.status, 10);  // the line is reported on standard error
  EXPECT_EQ(run.output, "");  // the script never ran
  EXPECT_NE(run.errors.find("input.txt, line 3: unknown key \"nosuchkey\": 20 key nosuchkey down"),
            std::string::npos)
      << run.errors;
}

TEST(InputScript, ABusyScriptStillSeesTheWindowClose) {
  TempDir dir;
  // Never waits: only the pump's tick lets the close through.
  WriteFileBytes(dir.File("busy.zva"), WaitingApplet("local n = 0\nwhile 1 do\n  n = n + 1\nend\n"));
  // At time 0 the close is already due, yet the loop never yields on its own; the expected trace
  // shows the window opening and quitting with no other event.
  PlayerRun run = RunWithInput(dir, "busy.zva", "0 close\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(ReadFile(dir.File("trace.txt")), "video dummy\nopen 64 48 480 360\nquit\n");
}

}  // namespace
