// The "REXX" server's processes: a script ends with its sender, no more
// than the cap run at once, a forwarded message waits no longer than the
// stall limit, and stopping the server ends everything it started. Each
// test starts its own zvrexxd in a runtime folder of its own and looks only
// at that server's descendants, found in /proc by their parent pids.
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/rexx/rexx_ports.h"
#include "tests/player/support/environment_setting.h"
#include "tests/player/support/temp_dir.h"
#include "tests/player/support/x_display.h"
#include "zv_test_programs.h"

extern char** environ;

namespace {

// What /proc says of a live process.
struct ProcessEntry {
  pid_t pid = 0;
  pid_t parent = 0;
  pid_t group = 0;
  unsigned long long start = 0;  // its start time: a pid used again is another process
  std::string name;              // the program's name as /proc gives it
};

// Reads /proc/pid/stat; false for a process that is gone or a zombie.
bool ReadProcess(pid_t pid, ProcessEntry* entry) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(f, line)) return false;
  size_t open = line.find('('), close = line.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open) return false;
  entry->name = line.substr(open + 1, close - open - 1);
  std::istringstream rest(line.substr(close + 2));
  char state = 0;
  rest >> state >> entry->parent >> entry->group;
  std::string skip;
  for (int field = 6; field < 22; field++) rest >> skip;
  rest >> entry->start;
  entry->pid = pid;
  return !rest.fail() && state != 'Z' && state != 'X';
}

// Every live process below root (children, their children, ...).
std::vector<ProcessEntry> Descendants(pid_t root) {
  std::map<pid_t, std::vector<ProcessEntry>> byParent;
  DIR* d = opendir("/proc");
  while (dirent* e = d != nullptr ? readdir(d) : nullptr) {
    ProcessEntry entry;
    if (e->d_name[0] >= '1' && e->d_name[0] <= '9' && ReadProcess(atoi(e->d_name), &entry))
      byParent[entry.parent].push_back(entry);
  }
  if (d != nullptr) closedir(d);
  std::vector<ProcessEntry> found;
  std::vector<pid_t> parents{root};
  while (!parents.empty()) {
    pid_t parent = parents.back();
    parents.pop_back();
    for (const ProcessEntry& child : byParent[parent]) {
      found.push_back(child);
      parents.push_back(child.pid);
    }
  }
  return found;
}

std::vector<ProcessEntry> Children(pid_t parent) {
  std::vector<ProcessEntry> children;
  for (const ProcessEntry& p : Descendants(parent))
    if (p.parent == parent) children.push_back(p);
  return children;
}

// How many of the processes seen before still live (the same pid, started
// at the same time).
int StillAlive(const std::vector<ProcessEntry>& seen) {
  int alive = 0;
  for (const ProcessEntry& p : seen) {
    ProcessEntry now;
    if (ReadProcess(p.pid, &now) && now.start == p.start) alive++;
  }
  return alive;
}

// Kills what still lives of the processes seen before (a failed test's leftovers).
void KillLeftovers(const std::vector<ProcessEntry>& seen) {
  for (const ProcessEntry& p : seen) {
    ProcessEntry now;
    if (ReadProcess(p.pid, &now) && now.start == p.start) kill(p.pid, SIGKILL);
  }
}

// A message for the server: a script text, or for another port.
std::string ScriptFrame(const std::string& script, const std::string& host = "REXX") {
  zvRexxFrame frame;
  frame.action = RXCOMM | RXFF_RESULT | (host == "REXX" ? uint32_t(RXFF_STRING) : 0u);
  frame.host = host;
  frame.text = script;
  return EncodeRexxFrame(frame);
}

// A script that waits in a program it runs (no CPU of its own meanwhile).
const char SleepingScript[] = "trace off; address system 'sleep 1000'; return 'woke'";

class RexxServer : public ::testing::Test {
 protected:
  void TearDown() override {
    for (int fd : senders) close(fd);
    if (server > 0) {
      kill(server, SIGTERM);
      waitpid(server, nullptr, 0);
    }
  }

  // Starts zvrexxd with the extra environment entries.
  void StartServer(const std::vector<std::string>& extra = {}) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; e++) env.push_back(*e);
    for (const std::string& e : extra) env.push_back(e);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(ZV_REXX_SERVER_PATH), nullptr};
    ASSERT_EQ(posix_spawn(&server, ZV_REXX_SERVER_PATH, nullptr, nullptr, argv, envp.data()), 0);
    ASSERT_TRUE(WaitUntil([] { return PublicPortExists("REXX") != 0; }, 120)) << "step: the REXX server's port";
  }

  // Sends the frame on a connection of its own, kept open by the test.
  void Send(const std::string& frame) {
    int fd = ConnectPublicPort("REXX");
    ASSERT_GE(fd, 0) << "the REXX port";
    senders.push_back(fd);
    ASSERT_EQ(send(fd, frame.data(), frame.size(), MSG_NOSIGNAL), ssize_t(frame.size()));
  }

  // Sends a script and waits (two minutes at most) for its reply.
  zvRexxFrame Ask(const std::string& script) {
    zvRexxFrame message, reply;
    message.action = RXCOMM | RXFF_RESULT | RXFF_STRING;
    message.host = "REXX";
    message.text = script;
    reply.result1 = -1;
    int fd = ConnectPublicPort("REXX");
    if (fd < 0 || ExchangeBlocking(fd, message, &reply, 120000) != 0) reply.result1 = -1;
    return reply;
  }

  // Waits until the server runs count children.
  bool AwaitChildren(size_t count) {
    return WaitUntil([&] { return Children(server).size() == count; }, 120);
  }

  TempDir dir;
  EnvironmentSetting runtime{"XDG_RUNTIME_DIR", dir.path().c_str()};
  pid_t server = 0;
  std::vector<int> senders;
};

TEST_F(RexxServer, ScriptsEndWithTheirSenders) {
  StartServer();
  for (int i = 0; i < 5; i++) Send(ScriptFrame("do forever; nop; end"));
  ASSERT_TRUE(AwaitChildren(5)) << "five scripts running";
  std::vector<ProcessEntry> started = Descendants(server);
  for (const ProcessEntry& p : Children(server)) EXPECT_EQ(p.group, p.pid) << "each script leads a process group";
  for (int fd : senders) close(fd);
  senders.clear();
  EXPECT_TRUE(WaitUntil([&] { return StillAlive(started) == 0; }, 120))
      << StillAlive(started) << " processes outlive their senders";
  zvRexxFrame reply = Ask("return 'still serving'");
  EXPECT_EQ(reply.result1, 0);
  EXPECT_EQ(reply.text, "still serving");
}

TEST_F(RexxServer, ProgramsAScriptRunsEndWithItsSender) {
  StartServer();
  Send(ScriptFrame(SleepingScript));
  ASSERT_TRUE(WaitUntil([&] { return Descendants(server).size() >= 2; }, 120)) << "the script runs sleep";
  std::vector<ProcessEntry> started = Descendants(server);
  close(senders.back());
  senders.clear();
  EXPECT_TRUE(WaitUntil([&] { return StillAlive(started) == 0; }, 120))
      << StillAlive(started) << " processes outlive their sender";
}

// README names the cap: 16 scripts at once; the next sender gets 20/3.
TEST_F(RexxServer, AtMostSixteenRunAtOnceAndTheNextSenderIsToldSo) {
  StartServer();
  for (int i = 0; i < 16; i++) Send(ScriptFrame(SleepingScript));
  ASSERT_TRUE(AwaitChildren(16)) << "sixteen scripts running";
  zvRexxFrame refused = Ask("return 'ran'");
  EXPECT_EQ(refused.result1, 20);
  EXPECT_EQ(refused.result2, 3);
  EXPECT_NE(refused.text, "ran");
  // Once one has ended, the next one runs.
  close(senders.back());
  senders.pop_back();
  ASSERT_TRUE(AwaitChildren(15)) << "one script ended with its sender";
  zvRexxFrame ran = Ask("return 'ran'");
  EXPECT_EQ(ran.result1, 0);
  EXPECT_EQ(ran.text, "ran");
}

// A port that takes connections and never reads or answers: a message
// forwarded to it fails after the stall limit (20/13), and so does a
// script's ADDRESS command to it (rc 20); either way the process ends.
TEST_F(RexxServer, APortThatNeverAnswersHoldsNothingLongerThanTheStallLimit) {
  StartServer({"ZV_REXX_STALL_MS=300"});
  std::string path = dir.File("zorvane-rexx/SILENT");
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  memcpy(address.sun_path, path.c_str(), path.size() + 1);
  int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener, 8), 0);
  const struct {
    const char* what;
    zvRexxFrame message;
    int32_t result1, result2;
  } cases[] = {
      {"a forwarded message", {RXCOMM | RXFF_RESULT, 0, 0, "SILENT", "", "x"}, 20, 13},
      {"a script's ADDRESS", {RXCOMM | RXFF_RESULT | RXFF_STRING, 0, 0, "REXX", "", "address 'SILENT' 'x'; return rc"},
       20, 0},
  };
  for (const auto& c : cases) {
    zvRexxFrame reply;
    int fd = ConnectPublicPort("REXX");
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ExchangeBlocking(fd, c.message, &reply, 120000), 0) << c.what << ": a reply from the server";
    EXPECT_EQ(reply.result1, c.result1) << c.what;
    EXPECT_EQ(reply.result2, c.result2) << c.what;
    EXPECT_TRUE(AwaitChildren(0)) << c.what << ": the process ended";
  }
  close(listener);
}

// Stopped (SIGTERM) or killed (SIGKILL), the server leaves none of the
// processes it started, nor what their scripts started.
TEST_F(RexxServer, EndingTheServerEndsEveryProcessItStarted) {
  for (int signal : {SIGTERM, SIGKILL}) {
    StartServer();
    Send(ScriptFrame(SleepingScript));
    Send(ScriptFrame("do forever; nop; end"));
    // Both scripts run, one of them with its sleep.
    ASSERT_TRUE(WaitUntil([&] { return Children(server).size() == 2 && Descendants(server).size() >= 3; }, 120))
        << "signal " << signal;
    std::vector<ProcessEntry> started = Descendants(server);
    kill(server, signal);
    int status = -1;
    waitpid(server, &status, 0);
    server = 0;
    if (signal == SIGTERM) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    EXPECT_TRUE(WaitUntil([&] { return StillAlive(started) == 0; }, 120))
        << StillAlive(started) << " processes outlive the server after signal " << signal;
    for (int fd : senders) close(fd);
    senders.clear();
  }
}

// What a script runs that takes no SIGTERM dies with the server all the
// same (SIGKILL after the grace), however the server is stopped.
TEST_F(RexxServer, StoppingTheServerKillsWhatTakesNoSigterm) {
  for (int signal : {SIGTERM, SIGINT}) {
    StartServer();
    Send(ScriptFrame("trace off; address system 'sh -c ''trap \"\" TERM; exec sleep 777'''; return 'woke'"));
    auto sleeping = [&] {
      for (const ProcessEntry& p : Descendants(server))
        if (p.name == "sleep") return true;
      return false;
    };
    ASSERT_TRUE(WaitUntil(sleeping, 120)) << "signal " << signal << ": the script's sleep runs";
    std::vector<ProcessEntry> started = Descendants(server);
    kill(server, signal);
    int status = -1;
    waitpid(server, &status, 0);
    server = 0;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(WaitUntil([&] { return StillAlive(started) == 0; }, 120))
        << StillAlive(started) << " processes outlive the server after signal " << signal;
    KillLeftovers(started);
    for (int fd : senders) close(fd);
    senders.clear();
  }
}

}  // namespace
