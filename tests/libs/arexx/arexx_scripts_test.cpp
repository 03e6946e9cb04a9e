// The real player with the real "REXX" server (zvrexxd over Regina):
// scripts run from applets with their results and failure codes, ADDRESS
// reaching public ports, the error codes without server or port, and two
// players sending to each other at the same time.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/rexx/rexx_ports.h"
#include "tests/player/support/environment_setting.h"
#include "tests/player/support/player_run.h"
#include "tests/player/support/rexx_peer.h"
#include "tests/player/support/x_display.h"
#include "zv_test_programs.h"

extern char** environ;

namespace {

// Waits, two minutes at most, until a port of that name takes connections.
// (A player the test talks to runs on a std::jthread, joined however the
// test ends.)
bool AwaitPort(const std::string& name) {
  return WaitUntil([&] { return PublicPortExists(name) != 0; }, 120);
}

class ARexxScripts : public ::testing::Test {
 protected:
  void TearDown() override { StopServer(); }

  void StartServer() {
    char* argv[] = {const_cast<char*>(ZV_REXX_SERVER_PATH), nullptr};
    ASSERT_EQ(posix_spawn(&server, ZV_REXX_SERVER_PATH, nullptr, nullptr, argv, environ), 0);
    // The server is up once its port answers connections.
    ASSERT_TRUE(AwaitPort("REXX")) << "step: the REXX server's port";
  }
  void StopServer() {
    if (server <= 0) return;
    kill(server, SIGTERM);
    int status;
    waitpid(server, &status, 0);
    server = 0;
  }

  PlayerLaunch Applet(const std::string& name, const std::string& source) {
    WriteFileBytes(dir.File(name + ".zva"), SimpleApplet(source, name + ".zvs"));
    PlayerLaunch launch;
    launch.args = {dir.File(name + ".zva"), "-DEBUGDEVICE", "1"};
    launch.env = {"XDG_RUNTIME_DIR=" + dir.path()};
    launch.cwd = dir.path();
    return launch;
  }
  PlayerRun Run(const std::string& source) { return LaunchPlayer(Applet("rx", source)); }

  TempDir dir;
  EnvironmentSetting runtime{"XDG_RUNTIME_DIR", dir.path().c_str()};
  pid_t server = 0;
};

TEST_F(ARexxScripts, ScriptsRunInReginaWithTheirResultsAndFailures) {
  StartServer();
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
      {"RunRexxScript('missing.rexx')",
       "@_zverror1:rx.zvs*Rexx interpreter returned an error! (20/1: no script file of that name, nor with .rexx added)\n"},
      {"SendRexxCommand('NOWHERE', 'x')", "@_zverror1:rx.zvs*Port \"NOWHERE\" could not be found!\n"},
  };
  for (const auto& c : cases) {
    PlayerRun run = Run(std::string("DebugPrint(") + c.call + ")\n");
    EXPECT_EQ(run.output, c.output) << c.call;
    EXPECT_EQ(run.errors, "") << c.call;
  }
}

TEST_F(ARexxScripts, WithoutTheServerBoth1256) {
  for (const char* call : {"RunRexxScript('return 1', 1)", "SendRexxCommand('REXX', 'x')"}) {
    PlayerRun run = Run(std::string("DebugPrint(") + call + ")\n");
    EXPECT_EQ(run.output, "@_zverror1:rx.zvs*ARexx server is not running!\n") << call;
  }
}

TEST_F(ARexxScripts, AddressReachesThePortsOfTheTestAndOfThePlayerItself) {
  StartServer();
  RexxTestPort port("TP", [](const zvRexxFrame& f) {
    if (f.text == "bad") return RexxAnswer{5, 0, "", true};
    return RexxAnswer{0, 0, "got " + f.text, true};
  });
  PlayerRun run = Run(
      "CreateRexxPort('APP')\n"
      "DebugPrint(RunRexxScript(\"address 'TP' 'ping'; return rc result\", 1))\n"
      "DebugPrint(RunRexxScript(\"address 'TP' 'bad'; return 'rc' rc\", 1))\n"
      "DebugPrint(RunRexxScript(\"address 'APP' 'to myself'; return rc '[' || result || ']'\", 1))\n");
  EXPECT_EQ(run.output, "0 got ping\nrc 5\n0 []\n");
  EXPECT_EQ(port.handled(), 2);
}

// A script for the server that ends once the file exists.
std::string WaitForFile(const std::string& path) {
  return "trace off; do until rc = 0; address system 'test -e " + path + "'; end; return 'ok'";
}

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
  std::jthread first([&] { runA = LaunchPlayer(a); });
  ASSERT_TRUE(AwaitPort("PA")) << "step: the player's port PA";
  PlayerRun runB = LaunchPlayer(b);
  first.join();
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
  std::jthread first([&] { runA = LaunchPlayer(a); });
  ASSERT_TRUE(AwaitPort("PA")) << "step: the player's port PA";
  PlayerRun runB = LaunchPlayer(b);
  first.join();
  EXPECT_EQ(runB.output, "OnARexx|play|\"two words\" x|2\nbye\n") << runB.errors;
  EXPECT_EQ(runA.status, 0) << runA.errors;
  EXPECT_EQ(runB.status, 0);
}

// An applet that opens the port and, after setup, answers what arrives there
// with the handler's body answer (m is the message) until "quit" comes,
// which it answers with "bye".
std::string AnsweringApplet(const std::string& port, const std::string& setup, const std::string& answer) {
  return "CreateRexxPort('" + port + "')\n" + setup +
         "done = 0\n"
         "local function heard(m)\n"
         "  if m.command == 'quit' then done = 1 return 'bye' end\n" +
         answer +
         "\nend\n"
         "InstallEventHandler({onarexx = heard})\n"
         "while done == 0 do WaitEvent() end\n";
}

// Waits until fd has bytes to read or was closed; false after two minutes.
bool AwaitReadable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, 120000) == 1;
}

// 1 once the other end closed the connection (with or without bytes left to read).
int HungUp(int fd) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, 0) == 1 && (p.revents & (POLLHUP | POLLERR)) != 0;
}

// Sends text (asking for a result) on a connection kept open and waits for
// the reply, two minutes at most.
zvRexxStep SendOnKept(int fd, const std::string& text, zvRexxFrame* reply) {
  zvRexxFrame message;
  message.action = RXCOMM | RXFF_RESULT;
  message.text = text;
  zvRexxExchange exchange;
  exchange.keep = 1;
  StartExchange(&exchange, fd, message);
  zvRexxStep step = StepExchange(&exchange, reply);
  WaitUntil(
      [&] {
        if (step != ZV_REXX_WAITING) return true;
        pollfd p{fd, ExchangeEvents(&exchange), 0};
        poll(&p, 1, 100);
        step = StepExchange(&exchange, reply);
        return step != ZV_REXX_WAITING;
      },
      120);
  return step;
}

// Reads a whole reply frame from fd a few kilobytes at a time.
zvRexxParse ReadReplySlowly(int fd, zvRexxFrame* reply, size_t* received) {
  std::string got;
  zvRexxParse state = ZV_REXX_NEED_MORE;
  char buffer[4096];
  while (state == ZV_REXX_NEED_MORE && AwaitReadable(fd)) {
    ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) break;
    if (n > 0) got.append(buffer, size_t(n));
    state = ParseRexxFrame(reinterpret_cast<const uint8_t*>(got.data()), got.size(), reply);
  }
  *received = got.size();
  return state;
}

// Every byte of a command line reaches the script's OnARexx handler, and
// every byte of the string it returns goes back.
TEST_F(ARexxScripts, CommandsAndResultsKeepTheirNulBytes) {
  PlayerLaunch a = Applet(
      "nul", AnsweringApplet("PN", "", "return m.command .. '|' .. m.rawargs .. '|' .. m.args .. '|' .. m.argc .. '|a\\0b'"));
  PlayerRun run;
  std::jthread player([&] { run = LaunchPlayer(a); });
  ASSERT_TRUE(AwaitPort("PN")) << "step: the player's port PN";
  int fd = ConnectPublicPort("PN");
  ASSERT_GE(fd, 0) << "the player's port";
  using namespace std::string_literals;
  const struct {
    std::string command;
    std::string reply;
  } cases[] = {
      {"X\0Y tail"s, "X\0Y|tail|tail|1|a\0b"s},
      {"GO a\0b \"c\0 d\""s, "GO|a\0b \"c\0 d\"|a\0b\0c\0 d|2|a\0b"s},
      {"\0"s, "\0|||0|a\0b"s},
  };
  for (const auto& c : cases) {
    zvRexxFrame reply;
    ASSERT_EQ(SendOnKept(fd, c.command, &reply), ZV_REXX_REPLIED) << "the reply to " << c.command;
    EXPECT_EQ(reply.text, c.reply) << c.command;
  }
  zvRexxFrame reply;
  EXPECT_EQ(SendOnKept(fd, "quit", &reply), ZV_REXX_REPLIED) << "the reply to quit";
  close(fd);
  player.join();
  EXPECT_EQ(reply.text, "bye");
  EXPECT_EQ(run.status, 0) << run.errors;
}

// A sender that asks for a large result and never reads it holds nothing up:
// the script goes on answering others, replies piling up cost the oldest
// such senders their connections, and a sender that reads slowly still gets
// its whole result.
TEST_F(ARexxScripts, SendersThatDoNotReadTheirResultsNeverHoldTheScriptUp) {
  PlayerLaunch a = Applet("big", AnsweringApplet("PB", "big = 'x'\nfor i = 1, 20 do big = big .. big end\nsteps = 0\n",
                                                 "if m.command == 'big' then return big end\n"
                                                 "steps = steps + 1\n"
                                                 "return 'step ' .. steps"));
  // The stuck senders lose their connections only to the newer replies
  // here, however long a busy machine takes: the stall limit is proven
  // with the ports alone.
  a.env.push_back("ZV_REXX_STALL_MS=3600000");
  PlayerRun run;
  std::jthread player([&] { run = LaunchPlayer(a); });
  ASSERT_TRUE(AwaitPort("PB")) << "step: the player's port PB";
  zvRexxFrame ask;
  ask.action = RXCOMM | RXFF_RESULT;
  ask.text = "big";
  const std::string askBytes = EncodeRexxFrame(ask);
  // More stuck senders than the port keeps replies for, however much the
  // sockets hold.
  const int stuckCount = 2 * (int(ZV_REXX_MAX_UNSENT) / int(ZV_REXX_MAX_TEXT)) + 2;
  std::vector<int> stuck;
  for (int i = 0; i < stuckCount; i++) {
    int fd = ConnectPublicPort("PB");
    ASSERT_GE(fd, 0) << "the player's port";
    stuck.push_back(fd);
    ASSERT_EQ(send(fd, askBytes.data(), askBytes.size(), MSG_NOSIGNAL), ssize_t(askBytes.size()));
    ASSERT_TRUE(AwaitReadable(fd)) << "the start of the reply to stuck sender " << i;
  }
  int other = ConnectPublicPort("PB");
  ASSERT_GE(other, 0);
  for (int i = 1; i <= 10; i++) {
    zvRexxFrame reply;
    ASSERT_EQ(SendOnKept(other, "step", &reply), ZV_REXX_REPLIED) << "the answer to step " << i;
    EXPECT_EQ(reply.text, "step " + std::to_string(i));
  }
  // The last stuck sender still has its connection and its reply on the way;
  // the first one lost it to the newer replies.
  EXPECT_FALSE(HungUp(stuck.back()));
  EXPECT_TRUE(HungUp(stuck.front()));
  // A sender that reads its result a little at a time gets all of it.
  int slow = ConnectPublicPort("PB");
  ASSERT_GE(slow, 0);
  ASSERT_EQ(send(slow, askBytes.data(), askBytes.size(), MSG_NOSIGNAL), ssize_t(askBytes.size()));
  zvRexxFrame result;
  size_t received = 0;
  EXPECT_EQ(ReadReplySlowly(slow, &result, &received), ZV_REXX_COMPLETE) << received << " bytes came";
  EXPECT_TRUE(result.text == std::string(1 << 20, 'x')) << result.text.size() << " bytes of result";
  zvRexxFrame bye;
  EXPECT_EQ(SendOnKept(other, "quit", &bye), ZV_REXX_REPLIED) << "the answer to quit";
  EXPECT_EQ(bye.text, "bye");
  for (int fd : stuck) close(fd);
  close(slow);
  close(other);
  player.join();
  EXPECT_EQ(run.status, 0) << run.errors;
}

TEST_F(ARexxScripts, APlayersPortShrugsOffGarbageAndHalfMessages) {
  StartServer();
  PlayerLaunch launch = Applet("rx",
                               "CreateRexxPort('VICTIM')\n"
                               "DebugPrint(RunRexxScript(\"" + WaitForFile(dir.File("done")) + "\", 1))\n");
  PlayerRun run;
  std::jthread player([&] { run = LaunchPlayer(launch); });
  ASSERT_TRUE(AwaitPort("VICTIM")) << "step: the player's port VICTIM";
  zvRexxFrame good, reply;
  good.action = RXCOMM | RXFF_RESULT;
  good.text = "still there?";
  std::string frame = EncodeRexxFrame(good);
  std::vector<int> stalled;
  for (const std::string& bytes : {std::string("\xff garbage"), frame.substr(0, 30), frame + "tail"}) {
    int fd = ConnectPublicPort("VICTIM");
    ASSERT_GE(fd, 0);
    ASSERT_EQ(send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size()));
    stalled.push_back(fd);
  }
  int fd = ConnectPublicPort("VICTIM");
  ASSERT_GE(fd, 0);
  reply.text = "unset";
  EXPECT_EQ(ExchangeBlocking(fd, good, &reply), 0);
  EXPECT_EQ(reply.text, "");  // no OnARexx handler yet: the empty answer
  WriteFileBytes(dir.File("done"), {});
  player.join();
  for (int s : stalled) close(s);
  EXPECT_EQ(run.output, "ok\n");
  EXPECT_EQ(run.status, 0);
}

// A break, a hang-up and the commodity's quit (one SIGTERM, which without a
// CloseWindow handler ends the run) each end the wait for a port that never
// answers, and for one that stalls in the middle of its reply: a header
// that promises a result of 1 MiB, a few bytes of it, then nothing. The
// run ends quietly.
TEST_F(ARexxScripts, EndingSignalsEndTheWaitForAPortThatStallsOrNeverAnswers) {
  RexxTestPort rexx("REXX", [](const zvRexxFrame&) { return RexxAnswer{}; });
  zvRexxFrame promise;
  promise.action = RXFF_RESULT;
  promise.text.assign(ZV_REXX_MAX_TEXT, 'x');
  const std::string stalledReply = EncodeRexxFrame(promise).substr(0, ZV_REXX_HEADER_SIZE + 16);
  struct Peer {
    const char* name;
    bool startsReply;
  };
  const Peer peers[] = {{"SILENT", false}, {"STALLING", true}};
  struct Ending {
    const char* name;
    int signal;
  };
  const Ending endings[] = {{"break", SIGINT}, {"hang-up", SIGHUP}, {"quit", SIGTERM}};
  for (const Peer& peer : peers) {
    for (const Ending& ending : endings) {
      std::string what = std::string(peer.name) + ", " + ending.name;
      // A port that takes connections and never reads; the stalling one
      // writes the start of its reply on each.
      std::string path = dir.File(std::string("zorvane-rexx/") + peer.name);
      unlink(path.c_str());
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      memcpy(address.sun_path, path.c_str(), path.size() + 1);
      int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
      ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << what;
      ASSERT_EQ(listen(listener, 8), 0);
      std::vector<int> taken;
      PlayerLaunch launch = Applet("rx", std::string("DebugPrint(SendRexxCommand('") + peer.name +
                                             "', 'x'))\nDebugPrint('not reached')\n");
      launch.signal = ending.signal;
      launch.repeatSignal = false;  // a second quit would be a break
      launch.deadlineSeconds = 60;
      // The signal comes once the player has connected and waits for its reply.
      launch.signalReady = [&] {
        int fd = accept(listener, nullptr, nullptr);
        if (fd >= 0) {
          taken.push_back(fd);
          if (peer.startsReply) {
            EXPECT_EQ(send(fd, stalledReply.data(), stalledReply.size(), MSG_NOSIGNAL), ssize_t(stalledReply.size()));
          }
        }
        return !taken.empty();
      };
      PlayerRun run = LaunchPlayer(launch);
      EXPECT_EQ(run.status, 0) << what << "\n" << run.errors;
      EXPECT_EQ(run.output, "") << what;
      EXPECT_EQ(run.errors, "") << what;
      EXPECT_FALSE(taken.empty()) << what;
      for (int fd : taken) close(fd);
      close(listener);
    }
  }
}

}  // namespace

namespace {

// The server's --help shows its usage and succeeds; any other argument is
// refused with the usage.
TEST(ARexxServer, HelpShowsTheUsage) {
  PlayerLaunch help;
  help.program = ZV_REXX_SERVER_PATH;
  help.args = {"--help"};
  help.deadlineSeconds = 30;
  PlayerRun run = LaunchPlayer(help);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output.rfind("usage: zvrexxd\n", 0), 0u) << run.output;
  EXPECT_EQ(run.errors, "");
  PlayerLaunch wrong = help;
  wrong.args = {"--port"};
  run = LaunchPlayer(wrong);
  EXPECT_EQ(run.status, 20);
  EXPECT_EQ(run.errors.rfind("zvrexxd: unknown argument --port\nusage: zvrexxd\n", 0), 0u) << run.errors;
}

}  // namespace
