// The real player with the real "REXX" server (zvrexxd over Regina):
// scripts run from applets with their results and failure codes, ADDRESS
// reaching public ports, the error codes without server or port, and two
// players sending to each other at the same time.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "player/platform/rexx/rexx_ports.h"
#include "tests/player/support/environment_setting.h"
#include "tests/player/support/player_run.h"
#include "tests/player/support/rexx_peer.h"

// environ is declared so posix_spawn hands the server this process's environment, which includes
// the XDG_RUNTIME_DIR that the fixture's runtime member has already pointed at the test's
// directory.
extern char** environ;

namespace {

// Each test gets a fresh directory that the test process, the server and every player launched
// here all use as XDG_RUNTIME_DIR, so their public ports meet there and no two tests share ports.
class ARexxScripts : public ::testing::Test {
 protected:
  // Stopping the server here also covers a test whose assertions failed partway.
  void TearDown() override { StopServer(); }

  void StartServer() {
    char* argv[] = {const_cast<char*>(ZV_REXX_SERVER_PATH), nullptr};
    ASSERT_EQ(posix_spawn(&server, ZV_REXX_SERVER_PATH, nullptr, nullptr, argv, environ), 0);
    // The server is up once its port answers connections.
    for (int i = 0; i < 1000 && !PublicPortExists("REXX"); i++) usleep(10000);
    ASSERT_TRUE(PublicPortExists("REXX"));
  }
  void StopServer() {
    // A pid of 0 means no server was started or it was already stopped; kill(0, ...) would signal
    // the whole process group, so the guard is needed.
    if (server <= 0) return;
    kill(server, SIGTERM);
    int status;
    // Waiting reaps the child before the pid is cleared, so the next test cannot see this server's
    // port.
    waitpid(server, &status, 0);
    server = 0;
  }

  // The applet is written as name.zva with its script named name.zvs, which is why error strings
  // below read "rx.zvs". The cwd is the directory, so relative names such as 'greet.rexx',
  // 'a.sent' and 'b.sent' resolve there.
  PlayerLaunch Applet(const std::string& name, const std::string& source) {
    WriteFileBytes(dir.File(name + ".zva"), SimpleApplet(source, name + ".zvs"));
    PlayerLaunch launch;
    launch.args = {dir.File(name + ".zva"), "-DEBUGDEVICE", "1"};
    launch.env = {"XDG_RUNTIME_DIR=" + dir.path()};
    launch.cwd = dir.path();
    return launch;
  }
  // Every Run uses the applet name "rx".
  PlayerRun Run(const std::string& source) { return LaunchPlayer(Applet("rx", source)); }

  TempDir dir;
  // Members initialise in declaration order, so dir exists before its path is read here.
  EnvironmentSetting runtime{"XDG_RUNTIME_DIR", dir.path().c_str()};
  pid_t server = 0;
};

TEST_F(ARexxScripts, ScriptsRunInReginaWithTheirResultsAndFailures) {
  StartServer();
  // The cases show a bare 'greet' finding greet.rexx in the player's directory. With a second
  // argument of 1, the text is the script itself rather than a file name.
  std::string greet = "parse arg who\nreturn 'hello' who\n";
  WriteFileBytes(dir.File("greet.rexx"), std::vector<uint8_t>(greet.begin(), greet.end()));
  const struct {
    const char* call;  // in the test dialect
    std::string output;
  } cases[] = {
      {"RunRexxScript(\"return 'hi' || 1+1\", 1)", "hi2\n"},
      {"RunRexxScript('greet world')", "hello world\n"},
      {"RunRexxScript('greet.rexx there')", "hello there\n"},
      {"RunRexxScript('return 0', 1)", "0\n"},
      {"RunRexxScript('exit 10', 1)", "@_zverror1:rx.zvs*Rexx interpreter returned an error! (10/0)\n"},
      {"RunRexxScript('x = = (', 1)", "@_zverror1:rx.zvs*Rexx interpreter returned an error! (20/35)\n"},
      {"RunRexxScript('missing.rexx')", "@_zverror1:rx.zvs*Rexx interpreter returned an error! (20/1)\n"},
      {"SendRexxCommand('NOWHERE', 'x')", "@_zverror1:rx.zvs*Port \"NOWHERE\" could not be found!\n"},
  };
  for (const auto& c : cases) {
    PlayerRun run = Run(std::string("DebugPrint(") + c.call + ")\n");
    EXPECT_EQ(run.output, c.output) << c.call;
    // A failing script does not abort the applet: its error comes back as a string that DebugPrint
    // writes to output, so errors stays empty.
    EXPECT_EQ(run.errors, "") << c.call;
  }
}

// No server is started, so RunRexxScript and a send to 'REXX' both fail with the same message.
TEST_F(ARexxScripts, WithoutTheServerBoth1256) {
  for (const char* call : {"RunRexxScript('return 1', 1)", "SendRexxCommand('REXX', 'x')"}) {
    PlayerRun run = Run(std::string("DebugPrint(") + call + ")\n");
    EXPECT_EQ(run.output, "@_zverror1:rx.zvs*ARexx server is not running!\n") << call;
  }
}

TEST_F(ARexxScripts, AddressReachesThePortsOfTheTestAndOfThePlayerItself) {
  StartServer();
  // The test's own port answers 'bad' with rc 5 and anything else with rc 0 and a result string.
  RexxTestPort port("TP", [](const zvRexxFrame& f) {
    if (f.text == "bad") return RexxAnswer{5, 0, "", true};
    return RexxAnswer{0, 0, "got " + f.text, true};
  });
  // The third script addresses the player's own port APP while that player is still inside
  // RunRexxScript. The empty result between the brackets is the answer of a port with no OnARexx
  // handler.
  PlayerRun run = Run(
      "CreateRexxPort('APP')\n"
      "DebugPrint(RunRexxScript(\"address 'TP' 'ping'; return rc result\", 1))\n"
      "DebugPrint(RunRexxScript(\"address 'TP' 'bad'; return 'rc' rc\", 1))\n"
      "DebugPrint(RunRexxScript(\"address 'APP' 'to myself'; return rc '[' || result || ']'\", 1))\n");
  EXPECT_EQ(run.output, "0 got ping\nrc 5\n0 []\n");
  // Only the two messages to TP count; the one to APP is answered by the player.
  EXPECT_EQ(port.handled(), 2);
}

// A script for the server that ends once the file exists.
std::string WaitForFile(const std::string& path) {
  // The script loops on the shell's test -e until it reports 0. The path goes into the shell
  // command without quotes, so it must contain no spaces.
  return "trace off; do until rc = 0; address system 'test -e " + path + "'; end; return 'ok'";
}

// Each player must answer its own port while it is blocked in a script or a send. Without that, A
// would sit waiting for b.sent while B sits waiting for A to answer, and neither file would
// appear.
TEST_F(ARexxScripts, TwoPlayersSendToEachOtherWhileEachWaits) {
  StartServer();
  // A waits in a script until B has sent to it; then A sends to B, which
  // waits in a script of its own until A says it has its answer.
  PlayerLaunch a = Applet("a",
                          "CreateRexxPort('PA')\n"
                          "DebugPrint('A1', RunRexxScript(\"" + WaitForFile(dir.File("b.sent")) + "\", 1))\n"
                          "DebugPrint('A2', SendRexxCommand('PB', 'from A'))\n"
                          "OpenFile(1, 'a.sent', 1006)\nCloseFile(1)\n");
  PlayerLaunch b = Applet("b",
                          "CreateRexxPort('PB')\n"
                          "DebugPrint('B1', SendRexxCommand('PA', 'from B'))\n"
                          "OpenFile(1, 'b.sent', 1006)\nCloseFile(1)\n"
                          "DebugPrint('B2', RunRexxScript(\"" + WaitForFile(dir.File("a.sent")) + "\", 1))\n");
  PlayerRun runA;
  // A runs on its own thread because LaunchPlayer blocks until the player exits. runA is read only
  // after join.
  std::thread first([&] { runA = LaunchPlayer(a); });
  // B is started only once PA exists; otherwise its first send would fail with the port-not-found
  // error.
  for (int i = 0; i < 3000 && !PublicPortExists("PA"); i++) usleep(10000);
  PlayerRun runB = LaunchPlayer(b);
  first.join();
  // The empty text after A2 and B1 is the answer of a port with no OnARexx handler.
  EXPECT_EQ(runA.output, "A1 ok\nA2 \n");
  EXPECT_EQ(runB.output, "B1 \nB2 ok\n");
  EXPECT_EQ(runA.status, 0);
  EXPECT_EQ(runB.status, 0);
  // Both ports are gone with their players.
  EXPECT_FALSE(PublicPortExists("PA"));
  EXPECT_FALSE(PublicPortExists("PB"));
}

// A script's OnARexx handler answers the messages at its port while it
// waits in WaitEvent; the command line reaches it split as the handler
// sees it.
TEST_F(ARexxScripts, AnOnARexxHandlerAnswersWhatArrivesAtItsPort) {
  StartServer();
  // The handler returns the message's fields joined with '|'. The expected output shows that
  // rawargs keeps the quotes and that argc counts "two words" as one argument. 'quit' sets done,
  // which ends the WaitEvent loop, so A exits with status 0 after answering 'bye'.
  PlayerLaunch a = Applet("a",
                          "CreateRexxPort('PA')\n"
                          "done = 0\n"
                          "local function heard(m)\n"
                          "  if m.command == 'quit' then done = 1 return 'bye' end\n"
                          "  return m.action .. '|' .. m.command .. '|' .. m.rawargs .. '|' .. m.argc\n"
                          "end\n"
                          "InstallEventHandler({onarexx = heard})\n"
                          "while done == 0 do WaitEvent() end\n");
  PlayerLaunch b = Applet("b",
                          "DebugPrint(SendRexxCommand('PA', 'play \"two words\" x'))\n"
                          "DebugPrint(SendRexxCommand('PA', 'quit'))\n");
  PlayerRun runA;
  std::thread first([&] { runA = LaunchPlayer(a); });
  for (int i = 0; i < 3000 && !PublicPortExists("PA"); i++) usleep(10000);
  PlayerRun runB = LaunchPlayer(b);
  first.join();
  EXPECT_EQ(runB.output, "OnARexx|play|\"two words\" x|2\nbye\n") << runB.errors;
  EXPECT_EQ(runA.status, 0) << runA.errors;
  EXPECT_EQ(runB.status, 0);
}

TEST_F(ARexxScripts, APlayersPortShrugsOffGarbageAndHalfMessages) {
  StartServer();
  // The player stays inside RunRexxScript until the done file appears, so its port is being served
  // while the bad connections below are made.
  PlayerLaunch launch = Applet("rx",
                               "CreateRexxPort('VICTIM')\n"
                               "DebugPrint(RunRexxScript(\"" + WaitForFile(dir.File("done")) + "\", 1))\n");
  PlayerRun run;
  std::thread player([&] { run = LaunchPlayer(launch); });
  for (int i = 0; i < 3000 && !PublicPortExists("VICTIM"); i++) usleep(10000);
  zvRexxFrame good, reply;
  // RXFF_RESULT asks for a result string along with the rc.
  good.action = RXCOMM | RXFF_RESULT;
  good.text = "still there?";
  std::string frame = EncodeRexxFrame(good);
  std::vector<int> stalled;
  // The three connections carry junk bytes, the first 30 bytes of a valid frame, and a whole frame
  // followed by extra bytes. Each socket is kept open, so the player never sees end of file on any
  // of them.
  for (const std::string& bytes : {std::string("\xff garbage"), frame.substr(0, 30), frame + "tail"}) {
    int fd = ConnectPublicPort("VICTIM");
    ASSERT_GE(fd, 0);
    ASSERT_EQ(send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size()));
    stalled.push_back(fd);
  }
  int fd = ConnectPublicPort("VICTIM");
  ASSERT_GE(fd, 0);
  // The field is preset so the check below proves the reply overwrote it.
  reply.text = "unset";
  EXPECT_EQ(ExchangeBlocking(fd, good, &reply), 0);
  EXPECT_EQ(reply.text, "");  // no OnARexx handler yet: the empty answer
  WriteFileBytes(dir.File("done"), {});
  player.join();
  // The stalled sockets are closed only after the player has exited, so they stay half-finished
  // for its whole life.
  for (int s : stalled) close(s);
  EXPECT_EQ(run.output, "ok\n");
  EXPECT_EQ(run.status, 0);
}

TEST_F(ARexxScripts, ABreakEndsTheWaitForAPortThatNeverAnswers) {
  // A fake REXX port answering with a default RexxAnswer lets the player find a server without the
  // real one being started.
  RexxTestPort rexx("REXX", [](const zvRexxFrame&) { return RexxAnswer{}; });
  // A port that takes connections and never reads or answers.
  std::string path = dir.File("zorvane-rexx/SILENT");
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The copy includes the terminating zero, so the path must be shorter than sun_path.
  memcpy(address.sun_path, path.c_str(), path.size() + 1);
  // The listener is non-blocking so accept in signalReady returns at once when the player has not
  // connected yet.
  int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener, 8), 0);
  std::vector<int> taken;
  PlayerLaunch launch = Applet("rx", "DebugPrint(SendRexxCommand('SILENT', 'x'))\nDebugPrint('not reached')\n");
  launch.signal = SIGINT;
  // The break comes once the player has connected and waits for its reply.
  launch.signalReady = [&] {
    int fd = accept(listener, nullptr, nullptr);
    if (fd >= 0) taken.push_back(fd);
    return !taken.empty();
  };
  PlayerRun run = LaunchPlayer(launch);
  // After the break the player exits with status 0 and no output. So neither the send's result nor
  // 'not reached' is printed, and no error is written.
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(run.errors, "");
  EXPECT_FALSE(taken.empty());
  for (int fd : taken) close(fd);
  close(listener);
}

}  // namespace
