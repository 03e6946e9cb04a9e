// Public ARexx ports: the private runtime directory, port names that cannot
// leave it, one message at a time per connection and connections kept open
// between messages, and peers that send garbage, half messages or nothing
// at all while the port keeps serving everyone else.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <new>
#include <string>
#include <vector>

#include "platform/rexx/rexx_ports.h"
#include "tests/player/support/environment_setting.h"
#include "tests/player/support/player_run.h"
#include "tests/player/support/rexx_peer.h"
#include "tests/player/support/temp_dir.h"
#include "tests/player/support/x_display.h"
#include "zv_test_programs.h"

namespace {

class RexxPorts : public ::testing::Test {
 protected:
  TempDir scratch;
  EnvironmentSetting runtime{"XDG_RUNTIME_DIR", scratch.path().c_str()};
  std::string PortsDir() const { return scratch.File("zorvane-rexx"); }

  // A raw connection to the port's socket, past every check of ours.
  int RawConnect(const std::string& name) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string path = PortsDir() + "/" + name;
    memcpy(address.sun_path, path.c_str(), path.size() + 1);
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << path;
    return fd;
  }
  // Sends bytes and reads until the port closes the connection; what came back.
  static std::string SendAndDrain(int fd, const std::string& bytes, bool closeWrite) {
    EXPECT_EQ(send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size()));
    if (closeWrite) shutdown(fd, SHUT_WR);
    std::string got;
    char buffer[256];
    ssize_t n;
    while ((n = recv(fd, buffer, sizeof buffer, 0)) > 0) got.append(buffer, size_t(n));
    close(fd);
    return got;
  }
  // The shell line that has nobody send "hello" to port, looking for ports
  // in runtimeDirectory.
  static std::string SendAsNobody(const std::string& runtimeDirectory, const std::string& port) {
    std::string line = "env XDG_RUNTIME_DIR=" + runtimeDirectory;
    for (const std::string& a : UnprivilegedWrapper()) line += " '" + a + "'";
    return line + " '" + ZV_REXX_SEND_PATH + "' " + port + " hello >/dev/null 2>&1";
  }
  static std::string Send(const std::string& port, const std::string& text, uint32_t flags = RXFF_RESULT,
                          int* status = nullptr) {
    zvRexxFrame message, reply;
    message.action = RXCOMM | flags;
    message.host = port;
    message.text = text;
    int fd = ConnectPublicPort(port);
    EXPECT_GE(fd, 0) << port;
    int s = fd < 0 ? -1 : ExchangeBlocking(fd, message, &reply);
    if (status != nullptr) *status = s;
    return reply.text;
  }
};

RexxAnswer Echo(const zvRexxFrame& f) { return {0, 0, "ok:" + f.text, true}; }

// Sends text on fd, which stays open after the reply; the step it ended in
// and, when it failed, whether the exchange counts the message undelivered.
zvRexxStep KeptSend(int fd, const std::string& text, uint32_t flags, std::string* got, int* undelivered = nullptr) {
  zvRexxFrame message, reply;
  message.action = RXCOMM | flags;
  message.text = text;
  zvRexxExchange exchange;
  exchange.keep = 1;
  StartExchange(&exchange, fd, message);
  zvRexxStep step;
  while ((step = StepExchange(&exchange, &reply)) == ZV_REXX_WAITING) {
    pollfd p{exchange.fd, ExchangeEvents(&exchange), 0};
    poll(&p, 1, 5000);
  }
  if (got != nullptr) *got = reply.text;
  if (undelivered != nullptr) *undelivered = exchange.undelivered;
  return step;
}

TEST_F(RexxPorts, NamesThatCouldLeaveTheDirectoryAreNoPortNames) {
  const struct {
    std::string name;
    int valid;
  } cases[] = {
      {"REXX", 1}, {"My Port.1", 1}, {std::string(127, 'p'), 1}, {"", 0}, {std::string(128, 'p'), 0},
      {"a/b", 0},  {"..", 0},        {"../x", 0},                 {"x..", 0}, {std::string("a\0b", 3), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(RexxPortNameValid(c.name), c.valid) << c.name;
  zvRexxPort* port = nullptr;
  EXPECT_EQ(OpenPublicPort("../escape", &port), 1255);
  EXPECT_EQ(access(scratch.File("escape").c_str(), F_OK), -1);
}

TEST_F(RexxPorts, TheRuntimeDirectoryIsPrivateAndRefusedOtherwise) {
  std::string dir;
  ASSERT_EQ(RexxRuntimeDirectory(&dir), 0);
  EXPECT_EQ(dir, PortsDir());
  struct stat st;
  ASSERT_EQ(stat(dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // A directory others may enter is not used, nor made private behind the user's back.
  ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
  EXPECT_EQ(RexxRuntimeDirectory(&dir), -1);
  zvRexxPort* port = nullptr;
  EXPECT_EQ(OpenPublicPort("P", &port), 1255);
  ASSERT_EQ(stat(PortsDir().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  // Nor a link to a directory elsewhere.
  ASSERT_EQ(rmdir(PortsDir().c_str()), 0);
  TempDir elsewhere;
  ASSERT_EQ(symlink(elsewhere.path().c_str(), PortsDir().c_str()), 0);
  EXPECT_EQ(RexxRuntimeDirectory(&dir), -1);
  // Without a runtime directory the ports live in one of the user's own in /tmp.
  ASSERT_EQ(unlink(PortsDir().c_str()), 0);
  runtime.Set("relative/dir");
  ASSERT_EQ(RexxRuntimeDirectory(&dir), 0);
  EXPECT_EQ(dir, "/tmp/zorvane-rexx-" + std::to_string(geteuid()));
  rmdir(dir.c_str());  // when nothing else uses it
}

TEST_F(RexxPorts, AnotherUsersDirectoryOrPortIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to hand files to another user";
  RexxTestPort port("P", Echo);
  ASSERT_EQ(Send("P", "x"), "ok:x");
  std::string socketPath = PortsDir() + "/P";
  // Everyone may reach the port's socket, so only our checks stand in the way.
  ASSERT_EQ(chmod(scratch.path().c_str(), 0711), 0);
  ASSERT_EQ(chmod(socketPath.c_str(), 0777), 0);
  // nobody's sender, told to look in this directory.
  std::string line = SendAsNobody(scratch.path(), "P");
  // A directory open to all (anyone could put sockets there) is refused.
  ASSERT_EQ(chmod(PortsDir().c_str(), 0777), 0);
  EXPECT_EQ(system(line.c_str()), 20 << 8);
  // The directory is nobody's own and private, but the port in it is root's:
  // the peer's user is checked, and the port does not answer nobody either.
  ASSERT_EQ(chmod(PortsDir().c_str(), 0700), 0);
  GiveToUnprivilegedUser(PortsDir());
  ASSERT_EQ(lchown(socketPath.c_str(), 0, 0), 0);
  EXPECT_EQ(system(line.c_str()), 20 << 8);
  EXPECT_EQ(port.handled(), 1);
  // Root refuses the directory now that it belongs to another user.
  EXPECT_EQ(ConnectPublicPort("P"), -1);
}

TEST_F(RexxPorts, EveryMessageGetsItsOwnReplyAndNonReturnedOnesNone) {
  RexxTestPort port("ECHO", Echo);
  EXPECT_EQ(Send("ECHO", "first"), "ok:first");
  EXPECT_EQ(Send("ECHO", "second"), "ok:second");
  std::string big(ZV_REXX_MAX_TEXT, 'b');
  EXPECT_EQ(Send("ECHO", big), "ok:" + big.substr(0, ZV_REXX_MAX_TEXT - 3));
  // Without RXFF_RESULT the reply carries no string; with RXFF_NONRET there is no reply.
  EXPECT_EQ(Send("ECHO", "quiet", 0), "");
  int status = 0;
  Send("ECHO", "gone", RXFF_NONRET, &status);
  EXPECT_EQ(status, -1);
  EXPECT_EQ(port.handled(), 5);
  // A second port of the same name is refused while the first one lives.
  zvRexxPort* twin = nullptr;
  EXPECT_EQ(OpenPublicPort("ECHO", &twin), 1259);
}

TEST_F(RexxPorts, AHostilePeerIsRefusedAndThePortKeepsWorking) {
  RexxTestPort port("H", Echo);
  zvRexxFrame good;
  good.action = RXCOMM | RXFF_RESULT;
  good.text = "fine";
  std::string frame = EncodeRexxFrame(good);
  std::string oversized = frame;
  oversized[24] = char(0xFF), oversized[25] = char(0xFF), oversized[26] = char(0xFF), oversized[27] = char(0x7F);
  const struct {
    const char* what;
    std::string bytes;
    bool closeWrite;
  } cases[] = {
      {"garbage", "\x01\x02garbage that is no frame at all", false},
      {"a length over the limit", oversized, false},
      {"bytes after the frame", frame + "more", false},
      {"half a message, then the end", frame.substr(0, frame.size() / 2), true},
      {"half a header, then the end", frame.substr(0, 10), true},
      {"nothing at all", "", true},
  };
  for (const auto& c : cases) EXPECT_EQ(SendAndDrain(RawConnect("H"), c.bytes, c.closeWrite), "") << c.what;
  // Senders that stop halfway and keep their connections open, more of them
  // than the port keeps, do not shut others out.
  std::vector<int> stalled;
  for (int i = 0; i < ZV_REXX_MAX_PENDING + 6; i++) {
    stalled.push_back(RawConnect("H"));
    ASSERT_EQ(send(stalled.back(), frame.data(), 20, MSG_NOSIGNAL), 20);
  }
  EXPECT_EQ(Send("H", "still here"), "ok:still here");
  for (int fd : stalled) close(fd);
  EXPECT_EQ(Send("H", "after"), "ok:after");
  EXPECT_EQ(port.handled(), 2);
}

TEST_F(RexxPorts, APortLeftBehindIsReplacedAndAClosedPortIsGone) {
  {
    RexxTestPort port("OLD", Echo);
  }
  EXPECT_EQ(PublicPortExists("OLD"), 0);
  // A socket file whose program ended without removing it.
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::string path = PortsDir() + "/STALE";
  memcpy(address.sun_path, path.c_str(), path.size() + 1);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  close(fd);
  EXPECT_EQ(PublicPortExists("STALE"), 0);
  RexxTestPort port("STALE", Echo);
  EXPECT_EQ(Send("STALE", "x"), "ok:x");
  // A name too long for a socket address still makes a port.
  std::string longName(127, 'n');
  RexxTestPort longPort(longName, Echo);
  EXPECT_EQ(Send(longName, "y"), "ok:y");
}

int64_t MonotonicNs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// What a forked opener shares with the test: the start line (the openers
// count themselves ready and spin until the start time, each with its own
// offset, so that their opens overlap), a pipe for their result codes, and
// a pipe that holds them, port and all, until its write end is closed.
struct OpenerRace {
  struct Line {
    std::atomic<int> ready{0};
    std::atomic<int64_t> start{0};
  };
  Line* line = nullptr;
  int results[2] = {-1, -1};
  int done[2] = {-1, -1};
  OpenerRace() {
    void* shared = mmap(nullptr, sizeof(Line), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    EXPECT_NE(shared, MAP_FAILED);
    line = new (shared) Line;
    EXPECT_EQ(pipe2(results, O_CLOEXEC) | pipe2(done, O_CLOEXEC), 0);
  }
  ~OpenerRace() {
    CloseAll();
    munmap(line, sizeof(Line));
  }
  void CloseAll() {
    for (int* fd : {&results[0], &results[1], &done[0], &done[1]}) {
      if (*fd >= 0) close(*fd);
      *fd = -1;
    }
  }
  // Lets the openers go once count of them are at the line.
  void Start(int count) {
    while (line->ready.load() < count) sched_yield();
    line->start = MonotonicNs() + 200000;
  }
};

// A forked process that opens the port name offsetNs after the race's
// start, writes its result code and keeps its port until the race is over.
pid_t OpenInChild(const char* name, OpenerRace* race, int64_t offsetNs) {
  pid_t pid = fork();
  if (pid != 0) return pid;
  close(race->results[0]), close(race->done[1]);
  race->line->ready++;
  int64_t start;
  while ((start = race->line->start.load()) == 0) {
  }
  while (MonotonicNs() < start + offsetNs) {
  }
  zvRexxPort* port = nullptr;
  int code = OpenPublicPort(name, &port);
  if (write(race->results[1], &code, sizeof code) != sizeof code) _exit(1);
  char c;
  while (read(race->done[0], &c, 1) > 0) {
  }
  if (code == 0) ClosePublicPort(port);
  _exit(0);
}

TEST_F(RexxPorts, OfTwoProgramsOpeningOneNameAtOnceExactlyOneGetsIt) {
  int bothGotIt = 0, noneGotIt = 0, otherCodes = 0;
  for (int pair = 0; pair < 200; pair++) {
    OpenerRace race;
    // The second starts up to 100 microseconds later: one of the offsets
    // falls into any gap between a check of the name and its claim.
    pid_t a = OpenInChild("SAMEPORT", &race, 0);
    pid_t b = OpenInChild("SAMEPORT", &race, pair % 100 * 1000);
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    race.Start(2);
    int codes[2] = {-1, -1};
    for (int& code : codes) ASSERT_EQ(read(race.results[0], &code, sizeof code), ssize_t(sizeof code));
    int won = (codes[0] == 0) + (codes[1] == 0);
    bothGotIt += won == 2, noneGotIt += won == 0;
    otherCodes += won == 1 && codes[0] + codes[1] != 1259;
    // The port lives while its winner does, and goes with it.
    EXPECT_EQ(PublicPortExists("SAMEPORT"), won > 0 ? 1 : 0) << pair;
    race.CloseAll();
    waitpid(a, nullptr, 0);
    waitpid(b, nullptr, 0);
    EXPECT_EQ(PublicPortExists("SAMEPORT"), 0) << pair;
  }
  EXPECT_EQ(bothGotIt, 0) << "pairs that both got the port";
  EXPECT_EQ(noneGotIt, 0) << "pairs where neither got it";
  EXPECT_EQ(otherCodes, 0) << "pairs where the other got anything but 1259";
  // A port whose program was killed leaves the name free for the next one,
  // and a closed port leaves nothing behind in the directory.
  OpenerRace race;
  pid_t killed = OpenInChild("SAMEPORT", &race, 0);
  race.Start(1);
  int code = -1;
  ASSERT_EQ(read(race.results[0], &code, sizeof code), ssize_t(sizeof code));
  EXPECT_EQ(code, 0);
  kill(killed, SIGKILL);
  waitpid(killed, nullptr, 0);
  {
    RexxTestPort port("SAMEPORT", Echo);
    EXPECT_EQ(Send("SAMEPORT", "x"), "ok:x");
  }
  DIR* d = opendir(PortsDir().c_str());
  ASSERT_NE(d, nullptr);
  std::vector<std::string> left;
  while (dirent* e = readdir(d)) {
    if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) left.push_back(e->d_name);
  }
  closedir(d);
  EXPECT_TRUE(left.empty()) << left.size() << " files, the first " << (left.empty() ? "" : left.front());
}

TEST_F(RexxPorts, AConnectionKeptOpenCarriesMessageAfterMessage) {
  RexxTestPort port("KEPT", Echo);
  int fd = ConnectPublicPort("KEPT");
  ASSERT_GE(fd, 0);
  std::string got;
  for (int i = 0; i < 20; i++) {
    ASSERT_EQ(KeptSend(fd, "m" + std::to_string(i), RXFF_RESULT, &got), ZV_REXX_REPLIED) << i;
    EXPECT_EQ(got, "ok:m" + std::to_string(i));
    EXPECT_TRUE(KeptConnectionOpen(fd)) << i;
  }
  EXPECT_EQ(port.accepted(), 1u);
  // A message that wants no reply ends its connection: the port took it and
  // closed, so the sender cannot count it undelivered.
  int undelivered = -1;
  EXPECT_EQ(KeptSend(fd, "last", RXFF_NONRET, &got, &undelivered), ZV_REXX_FAILED);
  EXPECT_EQ(undelivered, 0);
  EXPECT_EQ(port.handled(), 21);
  EXPECT_EQ(Send("KEPT", "new"), "ok:new");
  EXPECT_EQ(port.accepted(), 2u);
}

TEST_F(RexxPorts, ASenderKnowsWhetherAClosedConnectionTookItsMessage) {
  zvRexxFrame frame;
  frame.action = RXCOMM | RXFF_RESULT;
  frame.text = "x";
  const size_t size = EncodeRexxFrame(frame).size();
  const struct {
    const char* what;
    size_t portReads;  // bytes the port read before it closed, SIZE_MAX: closed before the message
    int undelivered;
  } cases[] = {
      {"closed before the message", SIZE_MAX, 1},
      {"closed with the message unread", 0, 1},
      {"closed with half the message read", size / 2, 1},
      {"closed after reading the message", size, 0},
  };
  for (const auto& c : cases) {
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    if (c.portReads == SIZE_MAX) close(pair[1]);
    zvRexxFrame reply;
    zvRexxExchange exchange;
    exchange.keep = 1;
    StartExchange(&exchange, pair[0], frame);
    zvRexxStep step = StepExchange(&exchange, &reply);
    if (c.portReads != SIZE_MAX) {
      ASSERT_EQ(step, ZV_REXX_WAITING) << c.what;
      std::string buffer(size, '\0');
      if (c.portReads > 0) { ASSERT_EQ(recv(pair[1], buffer.data(), c.portReads, MSG_WAITALL), ssize_t(c.portReads)); }
      close(pair[1]);
      step = StepExchange(&exchange, &reply);
    }
    EXPECT_EQ(step, ZV_REXX_FAILED) << c.what;
    EXPECT_EQ(exchange.undelivered, c.undelivered) << c.what;
    EXPECT_EQ(exchange.fd, -1) << c.what;
  }
}

TEST_F(RexxPorts, IdleKeptConnectionsMakeRoomForNewSenders) {
  RexxTestPort port("FULL", Echo);
  std::vector<int> kept;
  std::string got;
  for (int i = 0; i <= ZV_REXX_MAX_PENDING; i++) {
    kept.push_back(ConnectPublicPort("FULL"));
    ASSERT_GE(kept.back(), 0);
    ASSERT_EQ(KeptSend(kept.back(), "hi", RXFF_RESULT, &got), ZV_REXX_REPLIED) << i;
  }
  // The port keeps ZV_REXX_MAX_PENDING connections: the oldest idle one went
  // when the last sender came; every other one still carries messages.
  EXPECT_FALSE(KeptConnectionOpen(kept[0]));
  for (size_t i = 1; i < kept.size(); i++) EXPECT_TRUE(KeptConnectionOpen(kept[i])) << i;
  EXPECT_EQ(KeptSend(kept[1], "again", RXFF_RESULT, &got), ZV_REXX_REPLIED);
  EXPECT_EQ(got, "ok:again");
  // A sender that did not look finds the closed connection by a failed send:
  // undelivered, so it may send again on a new connection.
  int undelivered = 0;
  EXPECT_EQ(KeptSend(kept[0], "late", RXFF_RESULT, &got, &undelivered), ZV_REXX_FAILED);
  EXPECT_EQ(undelivered, 1);
  for (size_t i = 1; i < kept.size(); i++) close(kept[i]);
  EXPECT_EQ(port.handled(), ZV_REXX_MAX_PENDING + 2);
}

// A port served by the test itself, so that every step is the test's own:
// the next message that arrives (the test fails without one).
zvRexxMessage* NextMessage(zvRexxPort* port, const char* awaited) {
  zvRexxMessage* m = nullptr;
  WaitUntil(
      [&] {
        if ((m = GetPortMessage(port)) != nullptr) return true;
        std::vector<pollfd> fds = PortDescriptors(port);
        poll(fds.data(), fds.size(), 100);
        return (m = GetPortMessage(port)) != nullptr;
      },
      120);
  if (m == nullptr) ADD_FAILURE() << "step: no message came in two minutes: " << awaited;
  return m;
}

// A connection that sent a message asking for a result and then reads nothing.
int StuckSender(const std::string& port, const std::string& text) {
  zvRexxFrame message;
  message.action = RXCOMM | RXFF_RESULT;
  message.text = text;
  std::string bytes = EncodeRexxFrame(message);
  int fd = ConnectPublicPort(port);
  EXPECT_GE(fd, 0) << port;
  EXPECT_EQ(send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size()));
  return fd;
}

// 1 once the port closed the connection (the sender's end reports a hang-up).
int HungUp(int fd) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, 0) == 1 && (p.revents & (POLLHUP | POLLERR)) != 0;
}

// The events the port waits for on the connection, or 0 when it has none.
short PortEventsFor(const zvRexxPort* port, size_t pendingIndex) {
  std::vector<pollfd> fds = PortDescriptors(port);
  return pendingIndex + 1 < fds.size() ? fds[pendingIndex + 1].events : 0;
}

TEST(RexxStallLimit, ZV_REXX_STALL_MSIsReadAsWholeMillisecondsWithinBounds) {
  const struct {
    const char* text;
    int limit;
  } cases[] = {
      {nullptr, ZV_REXX_STALL_LIMIT_MS},
      {"", ZV_REXX_STALL_LIMIT_MS},
      {"600000", 600000},
      {"100", 100},
      {"99", ZV_REXX_STALL_LIMIT_MS},
      {"3600000", 3600000},
      {"3600001", ZV_REXX_STALL_LIMIT_MS},
      {"99999999999999999999", ZV_REXX_STALL_LIMIT_MS},
      {"-5000", ZV_REXX_STALL_LIMIT_MS},
      {" 5000", ZV_REXX_STALL_LIMIT_MS},
      {"5000ms", ZV_REXX_STALL_LIMIT_MS},
      {"5e3", ZV_REXX_STALL_LIMIT_MS},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ParseRexxStallLimit(c.text), c.limit) << (c.text == nullptr ? "unset" : c.text);
}

TEST_F(RexxPorts, AReplyTheSenderDoesNotReadNeverHoldsThePortUp) {
  zvRexxPort* port = nullptr;
  ASSERT_EQ(OpenPublicPort("BIG", &port), 0);
  // The stuck sender keeps its connection however long a busy machine
  // takes over the steps below; the drop is proven with the limit cut.
  port->stallLimitMs = ZV_REXX_STALL_MAX_MS;
  const std::string big(ZV_REXX_MAX_TEXT, 'r');
  int stuck = StuckSender("BIG", "give me everything");
  zvRexxMessage* m = NextMessage(port, "the stuck sender's message");
  ASSERT_NE(m, nullptr);
  ReplyPortMessage(m, 0, 0, &big);
  // The call came back with the reply partly out: the connection is kept,
  // waiting for its socket to take more, and reads nothing meanwhile.
  EXPECT_FALSE(HungUp(stuck));
  ASSERT_EQ(port->pending.size(), 1u);
  EXPECT_EQ(PortEventsFor(port, 0), POLLOUT);
  // Other senders are served meanwhile, message after message.
  int other = ConnectPublicPort("BIG");
  ASSERT_GE(other, 0);
  for (int i = 0; i < 5; i++) {
    zvRexxFrame message, reply;
    message.action = RXCOMM | RXFF_RESULT;
    message.text = "m" + std::to_string(i);
    zvRexxExchange exchange;
    exchange.keep = 1;
    StartExchange(&exchange, other, message);
    zvRexxStep step = StepExchange(&exchange, &reply);
    ASSERT_EQ(step, ZV_REXX_WAITING) << i;
    zvRexxMessage* next = NextMessage(port, "the other sender's message");
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->frame.text, message.text);
    const std::string answer = "a" + std::to_string(i);
    ReplyPortMessage(next, 0, 0, &answer);
    for (int tries = 0; step == ZV_REXX_WAITING && tries < 600; tries++) {
      pollfd p{other, POLLIN, 0};
      poll(&p, 1, 100);
      step = StepExchange(&exchange, &reply);
    }
    ASSERT_EQ(step, ZV_REXX_REPLIED) << i;
    EXPECT_EQ(reply.text, answer);
  }
  EXPECT_FALSE(HungUp(stuck));
  // Once the sender has taken nothing for the limit, the port gives it up
  // when serviced (the limit is cut to nothing here).
  port->stallLimitMs = 0;
  EXPECT_EQ(GetPortMessage(port), nullptr);
  EXPECT_TRUE(HungUp(stuck));
  EXPECT_EQ(PortEventsFor(port, 0), POLLIN);  // the other sender's connection, idle
  close(stuck);
  close(other);
  ClosePublicPort(port);
}

TEST_F(RexxPorts, UnsentRepliesPilingUpCostTheOldestTheirConnections) {
  zvRexxPort* port = nullptr;
  ASSERT_EQ(OpenPublicPort("PILE", &port), 0);
  port->stallLimitMs = ZV_REXX_STALL_MAX_MS;  // no sender is dropped for its pace here
  const std::string big(ZV_REXX_MAX_TEXT, 'p');
  // Far more than the port keeps unsent, however much the sockets hold.
  const int senders = 2 * (int(ZV_REXX_MAX_UNSENT) / int(ZV_REXX_MAX_TEXT)) + 4;
  std::vector<int> stuck;
  for (int i = 0; i < senders; i++) {
    stuck.push_back(StuckSender("PILE", "more"));
    zvRexxMessage* m = NextMessage(port, "a stuck sender's message");
    ASSERT_NE(m, nullptr) << i;
    ReplyPortMessage(m, 0, 0, &big);
    size_t unsent = 0;
    for (const zvRexxConnection& c : port->pending) unsent += c.out.size() - c.sent;
    EXPECT_LE(unsent, size_t(ZV_REXX_MAX_UNSENT)) << i;
  }
  // The first ones went, the newest is kept.
  EXPECT_TRUE(HungUp(stuck.front()));
  EXPECT_FALSE(HungUp(stuck.back()));
  EXPECT_LT(port->pending.size(), size_t(senders));
  for (int fd : stuck) close(fd);
  ClosePublicPort(port);
}

TEST_F(RexxPorts, ASenderThatReadsSlowlyGetsItsWholeReply) {
  zvRexxPort* port = nullptr;
  ASSERT_EQ(OpenPublicPort("SLOW", &port), 0);
  port->stallLimitMs = ZV_REXX_STALL_MAX_MS;  // no sender is dropped for its pace here
  std::string big(ZV_REXX_MAX_TEXT, '\0');
  for (size_t i = 0; i < big.size(); i++) big[i] = char(i * 131 % 251);
  int fd = StuckSender("SLOW", "send it");
  zvRexxMessage* m = NextMessage(port, "the slow sender's message");
  ASSERT_NE(m, nullptr);
  ReplyPortMessage(m, 0, 0, &big);
  // The reader takes a little at a time; each service of the port sends
  // what the socket takes.
  std::string got;
  zvRexxFrame reply;
  zvRexxParse state = ZV_REXX_NEED_MORE;
  char buffer[4096];
  for (int idle = 0; state == ZV_REXX_NEED_MORE && idle < 600;) {
    ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0) {
      got.append(buffer, size_t(n));
      state = ParseRexxFrame(reinterpret_cast<const uint8_t*>(got.data()), got.size(), &reply);
      idle = 0;
    } else {
      ASSERT_TRUE(n < 0 && errno == EAGAIN) << "the port closed after " << got.size() << " bytes";
      idle++;
      pollfd p{fd, POLLIN, 0};
      poll(&p, 1, 100);
    }
    EXPECT_EQ(GetPortMessage(port), nullptr);
  }
  ASSERT_EQ(state, ZV_REXX_COMPLETE) << got.size() << " bytes came";
  EXPECT_TRUE(reply.text == big);
  // The reply is out: the connection carries the next message.
  EXPECT_EQ(PortEventsFor(port, 0), POLLIN);
  zvRexxFrame again;
  again.action = RXCOMM;
  again.text = "again";
  std::string bytes = EncodeRexxFrame(again);
  ASSERT_EQ(send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size()));
  zvRexxMessage* next = NextMessage(port, "the next message on the same connection");
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->frame.text, "again");
  DropPortMessage(next);
  close(fd);
  ClosePublicPort(port);
}

TEST_F(RexxPorts, APortTakesNoConnectionFromAnotherUser) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  RexxTestPort port("MINE", Echo);
  ASSERT_EQ(Send("MINE", "x"), "ok:x");
  // nobody reaches root's socket through a link in a private directory of its own.
  ASSERT_EQ(chmod(scratch.path().c_str(), 0711), 0);
  ASSERT_EQ(chmod((PortsDir() + "/MINE").c_str(), 0777), 0);
  TempDir theirs;
  ASSERT_EQ(chmod(theirs.path().c_str(), 0711), 0);
  std::string theirPorts = theirs.File("zorvane-rexx");
  ASSERT_EQ(mkdir(theirPorts.c_str(), 0700), 0);
  ASSERT_EQ(symlink((PortsDir() + "/MINE").c_str(), (theirPorts + "/MINE").c_str()), 0);
  GiveToUnprivilegedUser(theirPorts);
  std::string line = SendAsNobody(theirs.path(), "MINE");
  ASSERT_EQ(chmod(PortsDir().c_str(), 0711), 0);
  EXPECT_EQ(system(line.c_str()), 20 << 8);
  ASSERT_EQ(chmod(PortsDir().c_str(), 0700), 0);
  // The port saw the connection and refused it: it took no second one.
  EXPECT_EQ(Send("MINE", "y"), "ok:y");
  EXPECT_EQ(port.accepted(), 2u);
  EXPECT_EQ(port.handled(), 2);
}

}  // namespace
