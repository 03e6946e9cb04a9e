// The arexx commands inside one machine, against ports served by test
// threads: what goes into a message, what comes back, every error code with
// its text, the program's own port answered while it waits, connections
// kept open to a port between messages, and how an OnARexx handler sees a
// command line.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "libs/arexx/arexx.h"
#include "libs/event/rexx_arguments.h"
#include "libs/libraries.h"
#include "platform/locale/messages.h"
#include "platform/rexx/rexx_ports.h"
#include "tests/libs/support/library_machine.h"
#include "tests/player/support/environment_setting.h"
#include "tests/player/support/rexx_peer.h"
#include "tests/player/support/temp_dir.h"
#include "tests/player/support/x_display.h"

namespace {

class ARexx : public LibraryMachine {
 protected:
  void SetUp() override {
    LibraryMachine::SetUp();
    OpenLibrary("arexx");
  }
  void TearDown() override {
    SetRexxHandler(nullptr);
    CloseARexxLibrary(L);
    LibraryMachine::TearDown();
  }
  // Runs source, which must fail with code; returns the error's message.
  std::string ErrorText(const std::string& source, int32_t code) {
    EXPECT_EQ(RunScript(source), code) << source;
    char buffer[512];
    return FormatErrorText(code, buffer, sizeof buffer);
  }
  std::string Result(const std::string& source) {
    EXPECT_EQ(RunScript(source), 0) << source;
    return GlobalBytes("r").s;
  }

  TempDir scratch;
  EnvironmentSetting runtime{"XDG_RUNTIME_DIR", scratch.path().c_str()};
};

// A port that remembers the last message and answers as told.
struct Recorder {
  std::mutex lock;
  zvRexxFrame last;
  RexxAnswer answer{0, 0, "answer", true};
  RexxTestPort::Responder Responder() {
    return [this](const zvRexxFrame& f) {
      std::lock_guard<std::mutex> hold(lock);
      last = f;
      RexxAnswer a = answer;
      if (a.text == "echo") a.text = "got " + f.text;
      return a;
    };
  }
};

TEST_F(ARexx, CreateRexxPortRefusesWrongNamesASecondPortAndATakenName) {
  RexxTestPort taken("TAKEN", [](const zvRexxFrame&) { return RexxAnswer{}; });
  EXPECT_EQ(ErrorText("CreateRexxPort('" + std::string(128, 'x') + "')", 1055),
            "Wrong usage/parameters for this command!\nRead the documentation!");
  EXPECT_EQ(RunScript("CreateRexxPort('a/b')"), 1055);
  EXPECT_EQ(RunScript("CreateRexxPort('..')"), 1055);
  EXPECT_EQ(ErrorText("CreateRexxPort('TAKEN')", 1259), "There is already a port with the name TAKEN!");
  EXPECT_EQ(RunScript("CreateRexxPort('" + std::string(127, 'x') + "')"), 0);
  EXPECT_TRUE(PublicPortExists(std::string(127, 'x')));
  EXPECT_EQ(RunScript("CreateRexxPort('OTHER')"), 1055);
  EXPECT_EQ(RunScript("CreateRexxPort('" + std::string(127, 'x') + "')"), 1055);
  CloseARexxLibrary(L);
  EXPECT_FALSE(PublicPortExists(std::string(127, 'x')));
}

TEST_F(ARexx, WithoutTheServerOrThePortNothingIsSent) {
  EXPECT_EQ(ErrorText("r = RunRexxScript('say 1', 1)", 1256), "ARexx server is not running!");
  Recorder other;
  RexxTestPort port("OTHER", other.Responder());
  EXPECT_EQ(RunScript("r = SendRexxCommand('OTHER', 'x')"), 1256);
  Recorder server;
  RexxTestPort rexx("REXX", server.Responder());
  EXPECT_EQ(ErrorText("r = SendRexxCommand('NOWHERE', 'x')", 1274), "Port \"NOWHERE\" could not be found!");
  EXPECT_EQ(RunScript("r = SendRexxCommand('../OTHER', 'x')"), 1274);
  EXPECT_EQ(port.handled(), 0);
  EXPECT_EQ(rexx.handled(), 0);
  // A runtime directory that is not private: the library cannot open.
  ASSERT_EQ(chmod(scratch.File("zorvane-rexx").c_str(), 0750), 0);
  CloseARexxLibrary(L);
  EXPECT_EQ(ErrorText("r = SendRexxCommand('OTHER', 'x')", 1025), "Cannot open rexxsyslib.library !");
  ASSERT_EQ(chmod(scratch.File("zorvane-rexx").c_str(), 0700), 0);
}

TEST_F(ARexx, MessagesCarryTheirFlagsAndTheResultComesBack) {
  Recorder server, host;
  server.answer.text = "echo";
  host.answer.text = "echo";
  RexxTestPort rexx("REXX", server.Responder());
  RexxTestPort port("HOST", host.Responder());
  EXPECT_EQ(Result("r = SendRexxCommand('HOST', 'PLAY \"a b\"')"), "got PLAY \"a b\"");
  EXPECT_EQ(host.last.action, uint32_t(RXCOMM | RXFF_RESULT | RXFF_STRING));
  EXPECT_EQ(host.last.host, "HOST");
  EXPECT_EQ(Result("r = RunRexxScript('script.rexx arg')"), "got script.rexx arg");
  EXPECT_EQ(server.last.action, uint32_t(RXCOMM | RXFF_RESULT));
  char cwd[PATH_MAX];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  EXPECT_EQ(server.last.directory, cwd);
  EXPECT_EQ(Result("r = RunRexxScript('return 1', 1)"), "got return 1");
  EXPECT_EQ(server.last.action, uint32_t(RXCOMM | RXFF_RESULT | RXFF_STRING));
  // Every byte of a command travels, NULs too, and the result likewise.
  EXPECT_EQ(Result("r = SendRexxCommand('HOST', 'a\\0b')"), std::string("got a\0b", 7));
  // A reply without a result string gives the empty string.
  host.answer = {0, 0, "", true};
  EXPECT_EQ(Result("r = SendRexxCommand('HOST', 'x')"), "");
}

TEST_F(ARexx, FailuresOfThePeerBecome1257WithBothCodes) {
  Recorder server;
  RexxTestPort rexx("REXX", server.Responder());
  const struct {
    RexxAnswer answer;
    const char* shown;
  } cases[] = {
      {{10, 0, "", true}, "Rexx interpreter returned an error! (10/0)"},
      {{20, 48, "ignored", true}, "Rexx interpreter returned an error! (20/48)"},
      {{-5, -1, "", true}, "Rexx interpreter returned an error! (-5/-1)"},
      // The port took the message and went away without a reply.
      {{0, 0, "", false}, "Rexx interpreter returned an error! (20/0)"},
  };
  for (const auto& c : cases) {
    {
      std::lock_guard<std::mutex> hold(server.lock);
      server.answer = c.answer;
    }
    EXPECT_EQ(ErrorText("r = RunRexxScript('exit 10', 1)", 1257), c.shown);
  }
}

int32_t Shout(VmThread*, const char* command, size_t length, std::string* reply) {
  *reply = std::string(command, length);
  for (char& c : *reply) c = char(toupper(c));
  return std::string(command, length) == "fail" ? 1234 : 0;
}

TEST_F(ARexx, TheProgramsOwnPortIsAnsweredWhileItWaits) {
  Recorder server;
  RexxTestPort rexx("REXX", server.Responder());
  ASSERT_EQ(RunScript("CreateRexxPort('ME')"), 0);
  // Without a handler every message is answered with the empty string.
  EXPECT_EQ(Result("r = SendRexxCommand('ME', 'hello')"), "");
  SetRexxHandler(Shout);
  EXPECT_EQ(Result("r = SendRexxCommand('ME', 'hello')"), "HELLO");
  // The handler's error is the command's, after its message was answered.
  EXPECT_EQ(RunScript("r = SendRexxCommand('ME', 'fail')"), 1234);
  EXPECT_EQ(Result("r = SendRexxCommand('ME', 'again')"), "AGAIN");
}

// Sends text with flags to port from another thread while the test services
// the program's port; returns what the sender got back (status -1: no reply).
std::string SendFromThread(VmThread* L, const std::string& text, uint32_t flags, int callbacks, int* ran,
                           int* status) {
  std::atomic<bool> done{false};
  zvRexxFrame reply;
  std::thread sender([&] {
    zvRexxFrame message;
    message.action = RXCOMM | flags;
    message.text = text;
    int fd = ConnectPublicPort("ME");
    *status = fd < 0 ? -2 : ExchangeBlocking(fd, message, &reply);
    done = true;
  });
  *ran = 0;
  while (!done) EXPECT_EQ(ServiceRexxPort(L, callbacks, ran), 0);
  sender.join();
  return reply.text;
}

TEST_F(ARexx, ServiceRexxPortAnswersByHandlerOrEmptyAndDeletesNonReturnedMessages) {
  ASSERT_EQ(RunScript("CreateRexxPort('ME')"), 0);
  SetRexxHandler(Shout);
  int ran = 0, status = 0;
  EXPECT_EQ(SendFromThread(L, "abc", RXFF_RESULT, 1, &ran, &status), "ABC");
  EXPECT_EQ(status, 0);
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(SendFromThread(L, "abc", RXFF_RESULT, 0, &ran, &status), "");
  EXPECT_EQ(status, 0);
  EXPECT_EQ(ran, 0);
  SendFromThread(L, "abc", RXFF_NONRET, 1, &ran, &status);
  EXPECT_EQ(status, -1);  // closed, no reply
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(GetRexxMessage(), nullptr);
}

TEST_F(ARexx, OneConnectionPerPortCarriesEveryMessage) {
  Recorder server, host;
  host.answer.text = "echo";
  RexxTestPort rexx("REXX", server.Responder());
  RexxTestPort port("HOST", host.Responder());
  for (int i = 0; i < 10; i++) {
    std::string n = std::to_string(i);
    EXPECT_EQ(Result("r = SendRexxCommand('HOST', 'n" + n + "')"), "got n" + n);
    EXPECT_EQ(Result("r = RunRexxScript('s" + n + "', 1)"), "answer");
  }
  EXPECT_EQ(port.accepted(), 1u);
  EXPECT_EQ(rexx.accepted(), 1u);  // the same connection tells that the server runs
  EXPECT_EQ(port.handled(), 10);
  EXPECT_EQ(rexx.handled(), 10);
}

TEST_F(ARexx, APortThatClosedTheConnectionIsReachedOnANewOne) {
  Recorder server, host;
  host.answer = {0, 0, "echo", true, false};  // every reply ends its connection, as the server's do
  RexxTestPort rexx("REXX", server.Responder());
  RexxTestPort port("HOST", host.Responder());
  for (int i = 0; i < 5; i++) EXPECT_EQ(Result("r = SendRexxCommand('HOST', 'x')"), "got x") << i;
  EXPECT_EQ(port.accepted(), 5u);
  EXPECT_EQ(port.handled(), 5);
  // A port that kept the connection but had to close it to make room for
  // more senders than it keeps.
  RexxTestPort busy("BUSY", host.Responder());
  {
    std::lock_guard<std::mutex> hold(host.lock);
    host.answer.keep = true;
  }
  EXPECT_EQ(Result("r = SendRexxCommand('BUSY', 'a')"), "got a");
  std::vector<int> others;
  for (int i = 0; i < ZV_REXX_MAX_PENDING; i++) others.push_back(ConnectPublicPort("BUSY"));
  ASSERT_TRUE(WaitUntil([&] { return busy.accepted() >= 1u + ZV_REXX_MAX_PENDING; }, 120))
      << "step: the port taking the other connections (" << busy.accepted() << " taken)";
  ASSERT_EQ(busy.accepted(), 1u + ZV_REXX_MAX_PENDING);
  EXPECT_EQ(Result("r = SendRexxCommand('BUSY', 'b')"), "got b");
  EXPECT_EQ(busy.accepted(), 2u + ZV_REXX_MAX_PENDING);
  EXPECT_EQ(busy.handled(), 2);
  for (int fd : others) close(fd);
}

// The name's next owner is reached on a new connection, a name nobody owns
// any more is 1274, and the end of the library closes every connection it
// kept: the descriptors open before the first message are all that is left.
TEST_F(ARexx, APortReplacedOrGoneIsFoundOnTheNextSendAndNothingStaysOpen) {
  auto openDescriptors = [] {
    int count = 0;
    for (int fd = 0; fd < 4096; fd++) count += fcntl(fd, F_GETFD) != -1;
    return count;
  };
  Recorder server, first, second;
  first.answer.text = "first";
  second.answer.text = "second";
  RexxTestPort rexx("REXX", server.Responder());
  const int before = openDescriptors();
  for (Recorder* owner : {&first, &second, &first}) {
    RexxTestPort port("HOST", owner->Responder());
    for (int i = 0; i < 3; i++) EXPECT_EQ(Result("r = SendRexxCommand('HOST', 'x')"), owner->answer.text) << i;
    EXPECT_EQ(port.accepted(), 1u) << owner->answer.text;
  }
  EXPECT_EQ(ErrorText("r = SendRexxCommand('HOST', 'x')", 1274), "Port \"HOST\" could not be found!");
  EXPECT_EQ(Result("r = RunRexxScript('s', 1)"), "answer");
  EXPECT_EQ(rexx.accepted(), 1u);
  CloseARexxLibrary(L);
  // The port's own end goes once its thread has seen the connection end.
  EXPECT_TRUE(WaitUntil([&] { return openDescriptors() == before; }, 120)) << openDescriptors() << " open, " << before
                                                                         << " before";
  OpenLibrary("arexx");
}

TEST_F(ARexx, AMessageThePortDidNotReadGoesAgainOnANewConnection) {
  Recorder server;
  RexxTestPort rexx("REXX", server.Responder());
  // A port of the test's own making: it answers the first message, then
  // closes that connection as soon as the next message arrives on it, unread,
  // and answers that message when it comes again on a new connection.
  std::string dir;
  ASSERT_EQ(RexxRuntimeDirectory(&dir), 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::string path = dir + "/RACE";
  memcpy(address.sun_path, path.c_str(), path.size() + 1);
  int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener, 4), 0);
  std::atomic<int> messages{0};
  std::thread peer([&] {
    zvRexxFrame answer;
    answer.action = RXFF_RESULT;
    answer.text = "seen";
    const std::string reply = EncodeRexxFrame(answer);
    auto answerOne = [&](int fd) {
      std::string in;
      char buffer[4096];
      zvRexxFrame frame;
      while (ParseRexxFrame(reinterpret_cast<const uint8_t*>(in.data()), in.size(), &frame) == ZV_REXX_NEED_MORE) {
        ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) return;
        in.append(buffer, size_t(n));
      }
      messages++;
      send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
    };
    int first = accept(listener, nullptr, nullptr);
    answerOne(first);
    pollfd p{first, POLLIN, 0};
    poll(&p, 1, 120000);  // the second message's arrival
    close(first);         // the second message unread
    int second = accept(listener, nullptr, nullptr);
    answerOne(second);
    close(second);
  });
  EXPECT_EQ(Result("r = SendRexxCommand('RACE', 'one')"), "seen");
  EXPECT_EQ(Result("r = SendRexxCommand('RACE', 'two')"), "seen");
  peer.join();
  EXPECT_EQ(messages.load(), 2);
  close(listener);
  unlink(path.c_str());
}

TEST(RexxArguments, ACommandLineIsSplitAsOnARexxShowsIt) {
  const struct {
    std::string line;
    std::string command, rawargs, args;
    int argc;
  } cases[] = {
      {"PLAY a \"b c\" d", "PLAY", "a \"b c\" d", std::string("a\0b c\0d", 7), 3},
      {"QUIT", "QUIT", "", "", 0},
      {"", "", "", "", 0},
      {"X ", "X", "", "", 1},
      {"A  b", "A", " b", std::string("\0b", 2), 2},
      {"OPEN \"my file", "OPEN", "\"my file", "my file", 1},
      {"SAY \"\"", "SAY", "\"\"", "", 1},
  };
  for (const auto& c : cases) {
    zvRexxArguments a = SplitRexxArguments(c.line.data(), c.line.size());
    EXPECT_EQ(a.command, c.command) << c.line;
    EXPECT_EQ(a.rawargs, c.rawargs) << c.line;
    EXPECT_EQ(a.args, c.args) << c.line;
    EXPECT_EQ(a.argc, c.argc) << c.line;
  }
}

}  // namespace
