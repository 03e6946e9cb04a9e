// zvrexxd: the server of the public port "REXX". A message whose host is
// "REXX" runs a script in Regina REXX; a message for another host is
// forwarded to that port and its reply passed back. Every message is
// handled in a child process of its own, so a long script never holds up
// the next message and a failing one cannot take the server down. The child
// replies and ends, and the connection with it: a sender that kept it open
// finds it closed and connects anew.
//
// Each child leads a process group of its own, which holds whatever its
// script starts. While it works, a thread of the child watches the sender's
// connection: once the sender has closed it there is nobody left to answer,
// and the whole group is killed; so it is when the server has gone, even
// killed without a word. At most ZV_REXX_MAX_RUNNING children run at
// once; the sender of a message beyond them gets the failure 20/3 (out of
// resources) at once. A forwarded message waits for its port's reply no
// longer than the stall limit (ZV_REXX_STALL_MS). Stopping the server
// ends the groups of the children still running.
//
// Inside a script every host command (ADDRESS name 'command') whose
// environment names a public port goes to that port: rc is the port's
// first result code, RESULT its result string; a port that does not answer
// within the stall limit gives rc 20. Other environments
// (SYSTEM, COMMAND, ...) stay Regina's own.
#define INCL_RXSHV
#define INCL_RXSYSEXIT
#include <rexxsaa.h>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "base/error_codes.h"
#include "platform/rexx/rexx_ports.h"

// Result codes of our own: severity 20 (failure) with the reason as secondary code.
enum { RC_FATAL = 20, ERR_PROGRAM_NOT_FOUND = 1, ERR_NO_RESOURCES = 3, ERR_HOST_NOT_FOUND = 13 };

enum {
  ZV_REXX_MAX_RUNNING = 16,  // messages handled at once (scripts and forwards)
  ZV_REXX_STOP_GRACE_MS = 2000,  // how long stopping waits after SIGTERM before SIGKILL
};

static volatile sig_atomic_t Stopping = 0;
static void OnStop(int) { Stopping = 1; }
static void OnChild(int) {}  // only wakes the wait

static void SetVariable(const char* name, const std::string* value) {
  SHVBLOCK block{};
  block.shvname.strptr = const_cast<char*>(name);
  block.shvname.strlength = strlen(name);
  block.shvnamelen = block.shvname.strlength;
  if (value != nullptr) {
    block.shvcode = RXSHV_SET;
    block.shvvalue.strptr = const_cast<char*>(value->data());
    block.shvvalue.strlength = value->size();
    block.shvvaluelen = value->size();
  } else {
    block.shvcode = RXSHV_DROPV;
  }
  RexxVariablePool(&block);
}

// The exit for host commands: forwards the command to the port its
// environment names.
static LONG APIENTRY HostCommandExit(LONG function, LONG subfunction, PEXIT parameter) {
  if (function != RXCMD || subfunction != RXCMDHST) return RXEXIT_NOT_HANDLED;
  RXCMDHST_PARM* p = reinterpret_cast<RXCMDHST_PARM*>(parameter);
  std::string host(reinterpret_cast<const char*>(p->rxcmd_address), p->rxcmd_addressl);
  int fd = ConnectPublicPort(host);
  if (fd < 0) return RXEXIT_NOT_HANDLED;
  zvRexxFrame message, reply;
  message.action = RXCOMM | RXFF_RESULT;
  message.host = host;
  message.text.assign(p->rxcmd_command.strptr, p->rxcmd_command.strlength);
  if (message.text.size() > ZV_REXX_MAX_TEXT) message.text.resize(ZV_REXX_MAX_TEXT);
  // A port that took the command and never answers holds the script no
  // longer than the stall limit.
  long rc = ExchangeBlocking(fd, message, &reply, RexxStallLimitMs()) == 0 ? reply.result1 : RC_FATAL;
  if (rc == 0 && (reply.action & RXFF_RESULT))
    SetVariable("RESULT", &reply.text);
  else
    SetVariable("RESULT", nullptr);
  p->rxcmd_flags.rxfcerr = rc != 0;
  char text[32];
  int n = snprintf(text, sizeof text, "%ld", rc);
  if (p->rxcmd_retc.strptr == nullptr || p->rxcmd_retc.strlength < size_t(n))
    p->rxcmd_retc.strptr = static_cast<char*>(RexxAllocateMemory(ULONG(n + 1)));
  memcpy(p->rxcmd_retc.strptr, text, size_t(n));
  p->rxcmd_retc.strlength = size_t(n);
  return RXEXIT_HANDLED;
}

// A script's result: a whole number other than 0 is its return code, any
// other text its result string.
static void ScriptResult(const RXSTRING& result, zvRexxFrame* reply) {
  std::string text = result.strptr != nullptr ? std::string(result.strptr, result.strlength) : std::string();
  char* end = nullptr;
  errno = 0;
  long value = text.empty() ? 0 : strtol(text.c_str(), &end, 10);
  if (!text.empty() && errno == 0 && end != nullptr && *end == '\0' && value != 0 && value >= INT32_MIN &&
      value <= INT32_MAX && text.find_first_of(" \t") == std::string::npos) {
    reply->result1 = int32_t(value);
    return;
  }
  reply->action = RXFF_RESULT;
  reply->text = text;
}

static int FileExists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

static void RunScript(const zvRexxFrame& message, zvRexxFrame* reply) {
  RXSYSEXIT exits[2] = {{const_cast<char*>("ZVHOST"), RXCMD}, {nullptr, RXENDLST}};
  RexxRegisterExitExe("ZVHOST", HostCommandExit, nullptr);
  RXSTRING argument{}, result{};
  SHORT returnCode = 0;
  LONG rc;
  if (message.action & RXFF_STRING) {
    // The text is the script itself.
    RXSTRING instore[2] = {};
    instore[0].strptr = const_cast<char*>(message.text.data());
    instore[0].strlength = message.text.size();
    rc = RexxStart(0, nullptr, "string", instore, nullptr, RXCOMMAND, exits, &returnCode, &result);
    if (instore[1].strptr != nullptr) RexxFreeMemory(instore[1].strptr);
  } else {
    // The first word names the script, relative to the sender's directory;
    // the rest is its argument.
    size_t blank = message.text.find(' ');
    std::string name = message.text.substr(0, blank);
    std::string rest = blank == std::string::npos ? std::string() : message.text.substr(blank + 1);
    if (!name.empty() && name[0] != '/' && !message.directory.empty()) name = message.directory + "/" + name;
    if (!FileExists(name) && FileExists(name + ".rexx")) name += ".rexx";
    if (name.empty() || !FileExists(name)) {
      reply->result1 = RC_FATAL;
      reply->result2 = ERR_PROGRAM_NOT_FOUND;
      return;
    }
    argument.strptr = const_cast<char*>(rest.data());
    argument.strlength = rest.size();
    rc = RexxStart(1, &argument, name.c_str(), nullptr, nullptr, RXCOMMAND, exits, &returnCode, &result);
  }
  if (rc < 0) {
    // A syntax error: its number is the secondary code.
    reply->result1 = RC_FATAL;
    reply->result2 = int32_t(-rc);
  } else if (rc > 0) {
    reply->result1 = RC_FATAL;
    reply->result2 = int32_t(rc);
  } else {
    ScriptResult(result, reply);
  }
  if (result.strptr != nullptr) RexxFreeMemory(result.strptr);
}

// A port that took the message and never answers holds the child no
// longer than a sender may hold a port's reply.
static void Forward(const zvRexxFrame& message, zvRexxFrame* reply) {
  int fd = ConnectPublicPort(message.host);
  if (fd < 0 || ExchangeBlocking(fd, message, reply, RexxStallLimitMs()) != 0) {
    *reply = zvRexxFrame{};
    reply->result1 = RC_FATAL;
    reply->result2 = ERR_HOST_NOT_FOUND;
  }
}

// The read end of a pipe whose write end only the server holds: it hangs
// up when the server has gone, however it ended.
static int ServerLife = -1;

// Watches the sender's connection and the server while the child works:
// once the sender closed its connection, or the server is gone, the child's
// process group (the child and all its script started) is killed. Ends
// when stop becomes readable.
static void WatchSender(int sender, int stop) {
  for (;;) {
    pollfd p[3] = {{sender, 0, 0}, {stop, POLLIN, 0}, {ServerLife, 0, 0}};
    if (poll(p, 3, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (p[1].revents != 0) return;
    if ((p[0].revents | p[2].revents) & (POLLHUP | POLLERR)) kill(0, SIGKILL);
  }
}

static void Handle(zvRexxMessage* message) {
  int stop[2];
  std::thread watcher;
  if (pipe2(stop, O_CLOEXEC) == 0) watcher = std::thread(WatchSender, message->fd, stop[0]);
  zvRexxFrame reply;
  if (message->frame.host.empty() || message->frame.host == "REXX")
    RunScript(message->frame, &reply);
  else
    Forward(message->frame, &reply);
  fflush(stdout);
  if (watcher.joinable()) {
    (void)!write(stop[1], "", 1);
    watcher.join();
  }
  ReplyPortMessage(message, reply.result1, reply.result2, (reply.action & RXFF_RESULT) ? &reply.text : nullptr);
}

// The child that handles one message: a process group of its own, ended
// with the server by its watcher (a death signal of the child alone would
// leave what its script started).
static void RunChild(zvRexxPort* port, zvRexxMessage* message, const sigset_t& mask, int lifeWriter) {
  setpgid(0, 0);
  close(lifeWriter);
  signal(SIGCHLD, SIG_DFL);
  signal(SIGINT, SIG_DFL);
  signal(SIGTERM, SIG_DFL);
  sigprocmask(SIG_SETMASK, &mask, nullptr);
  for (const pollfd& d : PortDescriptors(port)) close(d.fd);
  close(port->lockFd);  // the name stays the server's alone
  port->pending.clear();
  DetachPortMessage(message);  // the connection ends with this process
  Handle(message);
  _exit(0);
}

// Takes the children that ended out of running.
static void ReapChildren(std::vector<pid_t>* running) {
  pid_t pid;
  int status;
  while ((pid = waitpid(-1, &status, WNOHANG)) > 0) std::erase(*running, pid);
}

// Keeps of groups those that still have a live member. A zombie is none:
// what was started and died may wait a while for its new parent to reap
// it. /proc tells; without it, any member counts (kill(-group, 0)).
static void KeepLivingGroups(std::vector<pid_t>* groups) {
  DIR* proc = opendir("/proc");
  if (proc == nullptr) {
    std::erase_if(*groups, [](pid_t group) { return kill(-group, 0) != 0 && errno != EPERM; });
    return;
  }
  std::vector<pid_t> living;
  while (dirent* e = readdir(proc)) {
    if (e->d_name[0] < '1' || e->d_name[0] > '9') continue;
    char path[300], stat[512];
    snprintf(path, sizeof path, "/proc/%s/stat", e->d_name);
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    ssize_t n = read(fd, stat, sizeof stat - 1);
    close(fd);
    if (n <= 0) continue;
    stat[n] = '\0';
    const char* name = strrchr(stat, ')');  // the program's name may hold anything
    char state;
    int parent, group;
    if (name != nullptr && sscanf(name + 1, " %c %d %d", &state, &parent, &group) == 3 && state != 'Z' &&
        state != 'X')
      living.push_back(group);
  }
  closedir(proc);
  std::erase_if(*groups, [&](pid_t group) { return std::find(living.begin(), living.end(), group) == living.end(); });
}

// Ends the process groups of the children still running: SIGTERM, then
// SIGKILL for every group that still has a member after a grace (a child
// that ended leaves in its group what its script started, perhaps deaf to
// SIGTERM).
static void EndChildren(std::vector<pid_t>* running, const sigset_t& mask) {
  std::vector<pid_t> groups = *running;  // each child leads a group of its own
  for (pid_t group : groups) kill(-group, SIGTERM);
  for (int waited = 0;; waited += 50) {
    ReapChildren(running);
    KeepLivingGroups(&groups);
    if (groups.empty() || waited >= ZV_REXX_STOP_GRACE_MS) break;
    timespec step{0, 50 * 1000000};
    ppoll(nullptr, 0, &step, &mask);
  }
  for (pid_t group : groups) kill(-group, SIGKILL);
  for (pid_t pid : *running) waitpid(pid, nullptr, 0);
  running->clear();
}

static const char Usage[] =
    "usage: zvrexxd\n"
    "Serves the ARexx port \"REXX\" until it is stopped (SIGINT, SIGTERM): runs\n"
    "scripts in Regina REXX, 16 at once at most, and passes messages for other\n"
    "ports on to them.\n";

int main(int argc, char** argv) {
  if (argc == 2 && (strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0)) {
    fputs(Usage, stdout);
    return 0;
  }
  if (argc > 1) {
    fprintf(stderr, "zvrexxd: unknown argument %s\n%s", argv[1], Usage);
    return 20;
  }
  // The signals are taken only inside the wait, so none falls between a
  // check and the wait.
  sigset_t blocked, open;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGINT);
  sigaddset(&blocked, SIGTERM);
  sigaddset(&blocked, SIGCHLD);
  sigprocmask(SIG_BLOCK, &blocked, &open);
  struct sigaction stop {};
  stop.sa_handler = OnStop;
  sigaction(SIGINT, &stop, nullptr);
  sigaction(SIGTERM, &stop, nullptr);
  struct sigaction child {};
  child.sa_handler = OnChild;
  sigaction(SIGCHLD, &child, nullptr);
  signal(SIGPIPE, SIG_IGN);
  int life[2];
  if (pipe2(life, O_CLOEXEC) != 0) {
    fprintf(stderr, "zvrexxd: cannot make a pipe\n");
    return 20;
  }
  ServerLife = life[0];
  zvRexxPort* port = nullptr;
  int code = OpenPublicPort("REXX", &port);
  if (code != 0) {
    fprintf(stderr, "zvrexxd: %s\n",
            code == ZV_ERR_PORT_EXISTS ? "the port REXX is served already" : "cannot make the port REXX (runtime directory?)");
    return 20;
  }
  std::vector<pid_t> running;
  while (!Stopping) {
    std::vector<pollfd> p = PortDescriptors(port);
    ppoll(p.data(), p.size(), nullptr, &open);
    ReapChildren(&running);
    if (Stopping) break;
    while (zvRexxMessage* message = GetPortMessage(port)) {
      if (running.size() >= ZV_REXX_MAX_RUNNING) {
        ReplyPortMessage(message, RC_FATAL, ERR_NO_RESOURCES, nullptr);
        continue;
      }
      pid_t pid = fork();
      if (pid == 0) RunChild(port, message, open, life[1]);
      if (pid < 0) {
        ReplyPortMessage(message, RC_FATAL, ERR_NO_RESOURCES, nullptr);
      } else {
        setpgid(pid, pid);
        running.push_back(pid);
        DropPortMessage(message);  // the child answers
      }
    }
  }
  ClosePublicPort(port);
  EndChildren(&running, open);
  return 0;
}
