// zvrexxd: the server of the public port "REXX". A message whose host is
// "REXX" runs a script in Regina REXX; a message for another host is
// forwarded to that port and its reply passed back. Every message is
// handled in a child process of its own, so a long script never holds up
// the next message and a failing one cannot take the server down. The child
// replies and ends, and the connection with it: a sender that kept it open
// finds it closed and connects anew.
//
// Inside a script every host command (ADDRESS name 'command') whose
// environment names a public port goes to that port: rc is the port's
// first result code, RESULT its result string. Other environments
// (SYSTEM, COMMAND, ...) stay Regina's own.
#define INCL_RXSHV
#define INCL_RXSYSEXIT
#include <rexxsaa.h>
#include <poll.h>
#include <sys/prctl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "player/platform/rexx/rexx_ports.h"

// Result codes of our own: severity 20 (failure) with the reason as secondary code.
enum { RC_FATAL = 20, ERR_PROGRAM_NOT_FOUND = 1, ERR_HOST_NOT_FOUND = 13 };

static volatile sig_atomic_t Stopping = 0;
static void OnStop(int) { Stopping = 1; }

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
  long rc = ExchangeBlocking(fd, message, &reply) == 0 ? reply.result1 : RC_FATAL;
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

static void Forward(const zvRexxFrame& message, zvRexxFrame* reply) {
  int fd = ConnectPublicPort(message.host);
  if (fd < 0 || ExchangeBlocking(fd, message, reply) != 0) {
    *reply = zvRexxFrame{};
    reply->result1 = RC_FATAL;
    reply->result2 = ERR_HOST_NOT_FOUND;
  }
}

static void Handle(zvRexxMessage* message) {
  zvRexxFrame reply;
  if (message->frame.host.empty() || message->frame.host == "REXX")
    RunScript(message->frame, &reply);
  else
    Forward(message->frame, &reply);
  fflush(stdout);
  ReplyPortMessage(message, reply.result1, reply.result2, (reply.action & RXFF_RESULT) ? &reply.text : nullptr);
}

static const char Usage[] = "usage: zvrexxd\nServes the ARexx port \"REXX\" until it is stopped (SIGINT, SIGTERM).\n";

int main(int argc, char** argv) {
  if (argc == 2 && (strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0)) {
    fputs(Usage, stdout);
    return 0;
  }
  if (argc > 1) {
    fprintf(stderr, "zvrexxd: unknown argument %s\n%s", argv[1], Usage);
    return 20;
  }
  struct sigaction stop {};
  stop.sa_handler = OnStop;
  sigaction(SIGINT, &stop, nullptr);
  sigaction(SIGTERM, &stop, nullptr);
  signal(SIGPIPE, SIG_IGN);
  signal(SIGCHLD, SIG_IGN);  // children are reaped by the system
  zvRexxPort* port = nullptr;
  int code = OpenPublicPort("REXX", &port);
  if (code != 0) {
    fprintf(stderr, "zvrexxd: %s\n",
            code == 1259 ? "the port REXX is served already" : "cannot make the port REXX (runtime directory?)");
    return 20;
  }
  while (!Stopping) {
    std::vector<pollfd> p = PortDescriptors(port);
    if (poll(p.data(), p.size(), -1) < 0) continue;
    while (zvRexxMessage* message = GetPortMessage(port)) {
      pid_t child = fork();
      if (child == 0) {
        signal(SIGCHLD, SIG_DFL);
        // A script still running when the server stops ends with it.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() == 1) _exit(0);
        for (const pollfd& d : PortDescriptors(port)) close(d.fd);
        port->pending.clear();
        DetachPortMessage(message);  // the connection ends with this process
        Handle(message);
        _exit(0);
      }
      if (child < 0) {
        ReplyPortMessage(message, RC_FATAL, 3, nullptr);  // out of resources
      } else {
        DropPortMessage(message);  // the child answers
      }
    }
  }
  ClosePublicPort(port);
  return 0;
}
