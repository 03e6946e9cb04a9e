// The "arexx" library: the program's public port, commands sent to other
// programs' ports and scripts run by the server of the port "REXX". While
// the program waits for a reply its own port is serviced, so two programs
// can send to each other at the same time. The connection to a port is kept
// open between messages, one per port name.
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>

#include "base/error_codes.h"
#include "libs/arexx/arexx.h"
#include "libs/libraries.h"
#include "player/event_pump.h"
#include "platform/rexx/rexx_ports.h"
#include "platform/system/signals.h"
#include "platform/system/waits.h"
#include "player/runtime.h"
#include "vm/api.h"
#include "vm/state.h"

// A reply that never came whole (the port went away or answered garbage)
// fails as a script failing at level 20 would.
enum { ZV_REXX_LOST_REPLY = 20 };

// A connection kept open to a port between messages.
struct zvKeptConnection {
  std::string port;
  int fd = -1;
};
enum { ZV_REXX_MAX_KEPT = 16 };  // the least recently used one goes beyond that

struct zvRexxState {
  int open = 0;
  int replySignal = -1;  // the reply port's signal
  int portSignal = -1;
  zvRexxPort* RexxPublicPort = nullptr;
  std::vector<int> watched;  // the port's descriptors that raise portSignal
  zvRexxHandler handler = nullptr;
  std::vector<zvKeptConnection> kept;  // the most recently used last
};
static zvRexxState Rexx;

void SetRexxHandler(zvRexxHandler handler) { Rexx.handler = handler; }

// Opens the "library": the runtime directory must be usable.
static int32_t OpenRexxSys() {
  std::string directory;
  if (RexxRuntimeDirectory(&directory) != 0) {
    SetErrorArgText("rexxsyslib.library");
    return ZV_ERR_CANNOT_OPEN;
  }
  Rexx.open = 1;
  return 0;
}

static int32_t MakeReplyPort() {
  if (Rexx.replySignal >= 0) return 0;
  Rexx.replySignal = AllocSignal(-1);
  return Rexx.replySignal < 0 ? ZV_ERR_NO_MESSAGE_PORT : 0;
}

// The port's descriptors change as connections come and go, and so do their
// events: a reply that did not go out whole waits for its socket to take
// more, which wakes the wait like a message does.
static void WatchPort() {
  for (int fd : Rexx.watched) UnwatchDescriptor(fd);
  Rexx.watched.clear();
  if (Rexx.RexxPublicPort == nullptr) return;
  for (const pollfd& p : PortDescriptors(Rexx.RexxPublicPort))
    if (WatchDescriptor(p.fd, p.events, 1u << Rexx.portSignal) == 0) Rexx.watched.push_back(p.fd);
}

// ---- Messages at the program's port ------------------------------------------

zvRexxMessage* GetRexxMessage() {
  if (Rexx.RexxPublicPort == nullptr) return nullptr;
  zvRexxMessage* message = GetPortMessage(Rexx.RexxPublicPort);
  WatchPort();
  return message;
}

const char* RexxMessageCommand(const zvRexxMessage* message, size_t* length) {
  if (length != nullptr) *length = message->frame.text.size();
  return message->frame.text.c_str();
}

void ReplyRexxMessage(zvRexxMessage* message, const std::string& result) {
  ReplyPortMessage(message, 0, 0, &result);
  WatchPort();
}

int32_t ServiceRexxPort(VmThread* L, int callbacksAllowed, int* callbackRan) {
  while (zvRexxMessage* message = GetRexxMessage()) {
    std::string reply;
    int32_t code = ZV_REXX_NO_HANDLER;
    if (callbacksAllowed && Rexx.handler != nullptr) {
      size_t length;
      const char* command = RexxMessageCommand(message, &length);
      code = Rexx.handler(L, command, length, &reply);
    }
    if (code == ZV_REXX_NO_HANDLER) {
      reply.clear();
      code = 0;
    } else if (callbackRan != nullptr) {
      *callbackRan = 1;
    }
    ReplyRexxMessage(message, reply);
    if (code != 0) return code;
  }
  return 0;
}

// ---- Sending -------------------------------------------------------------------

// Drops the connections kept open to the named ports that the ports have
// closed meanwhile (or that carry anything unasked): one look at them all.
static void DropClosedConnections(const std::string& first, const std::string& second) {
  pollfd fds[2];
  nfds_t count = 0;
  for (const zvKeptConnection& k : Rexx.kept)
    if ((k.port == first || k.port == second) && count < 2) fds[count++] = pollfd{k.fd, POLLIN, 0};
  if (count == 0) return;
  int n;
  do {
    n = poll(fds, count, 0);
  } while (n < 0 && errno == EINTR);
  for (nfds_t i = 0; i < count; i++) {
    if (n == 0 || (n > 0 && fds[i].revents == 0)) continue;
    for (size_t j = 0; j < Rexx.kept.size(); j++)
      if (Rexx.kept[j].fd == fds[i].fd) {
        close(fds[i].fd);
        Rexx.kept.erase(Rexx.kept.begin() + long(j));
        break;
      }
  }
}

// A connection to the port: the one kept open to it (*reused set; the
// caller dropped the closed ones just before), else a new one; -1 when the
// port does not exist. The caller owns it until it gives it back.
static int TakeConnection(const std::string& port, int* reused) {
  *reused = 0;
  for (size_t i = 0; i < Rexx.kept.size(); i++) {
    if (Rexx.kept[i].port != port) continue;
    int fd = Rexx.kept[i].fd;
    Rexx.kept.erase(Rexx.kept.begin() + long(i));
    *reused = 1;
    return fd;
  }
  return ConnectPublicPort(port);
}

// Keeps the connection open for the next message to the port. (A message
// sent while another one to the same port waited made a second connection:
// one is enough.)
static void GiveBackConnection(const std::string& port, int fd) {
  for (const zvKeptConnection& k : Rexx.kept)
    if (k.port == port) {
      close(fd);
      return;
    }
  if (Rexx.kept.size() >= ZV_REXX_MAX_KEPT) {
    close(Rexx.kept.front().fd);
    Rexx.kept.erase(Rexx.kept.begin());
  }
  Rexx.kept.push_back(zvKeptConnection{port, fd});
}

static void CloseKeptConnections() {
  for (const zvKeptConnection& k : Rexx.kept) close(k.fd);
  Rexx.kept.clear();
}

// Whether the server of "REXX" runs: the connection kept open to it is still
// open (the caller dropped the closed ones), or a new one can be made.
static int RexxServerRunning() {
  int reused;
  int fd = TakeConnection("REXX", &reused);
  if (fd < 0) return 0;
  GiveBackConnection("REXX", fd);
  return 1;
}

// Waits until the exchange's descriptor or the program's port is ready, or
// something else wakes the main task; returns the signals that came.
static uint32_t WaitForReply(VmThread* L, const zvRexxExchange* exchange, uint32_t replyMask, uint32_t portMask) {
  WatchDescriptor(exchange->fd, ExchangeEvents(exchange), replyMask);
  uint32_t got = WaitForSignals(L, replyMask | portMask);
  UnwatchDescriptor(exchange->fd);
  if (got != 0) return got;
  // The system layer is not running (a machine without the player around
  // it): wait on the descriptors alone.
  std::vector<pollfd> fds{{exchange->fd, ExchangeEvents(exchange), 0}};
  if (Rexx.RexxPublicPort != nullptr)
    for (const pollfd& p : PortDescriptors(Rexx.RexxPublicPort)) fds.push_back(p);
  if (poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) return replyMask;
  for (size_t i = 1; i < fds.size(); i++)
    if (fds[i].revents != 0) got |= portMask;
  return got | (fds[0].revents != 0 ? replyMask : 0);
}

// Sends the message and waits for its reply, servicing the program's own
// port meanwhile. A message sent on a kept connection that the port closed
// before taking it goes once more on a new connection. REPLIED leaves the
// connection kept; ZV_ERR_USER_ABORT in *code when the run's end (a break, a
// quit) ended the wait.
static zvRexxStep Exchange(VmThread* L, const std::string& portName, int fd, int reused, const zvRexxFrame& message,
                           zvRexxFrame* reply, int32_t* code) {
  zvRexxExchange exchange;
  exchange.keep = 1;
  StartExchange(&exchange, fd, message);
  uint32_t replyMask = 1u << Rexx.replySignal;
  uint32_t portMask = Rexx.portSignal >= 0 ? 1u << Rexx.portSignal : 0;
  for (;;) {
    zvRexxStep step = StepExchange(&exchange, reply);
    if (step == ZV_REXX_FAILED && exchange.undelivered && reused) {
      reused = 0;
      fd = ConnectPublicPort(portName);
      if (fd < 0) return step;
      StartExchange(&exchange, fd, message);
      continue;
    }
    if (step == ZV_REXX_REPLIED) GiveBackConnection(portName, exchange.fd);
    if (step != ZV_REXX_WAITING) return step;
    // The run is ending: a break, or a close request that ends it (the
    // commodity's quit or the close gadget without a CloseWindow handler)
    // ends the wait as well, however the port stalls, even when part of the
    // reply came with it. A close request that the script's handler takes
    // waits for the script, as in every other wait.
    if (vmEngine.QuitFlag != 0) {
      CloseExchange(&exchange);
      *code = ZV_ERR_USER_ABORT;
      return ZV_REXX_FAILED;
    }
    uint32_t got = WaitForReply(L, &exchange, replyMask, portMask);
    if (got & portMask) {
      int ran = 0;
      int32_t e = ServiceRexxPort(L, *code == 0, &ran);
      if (e != 0 && *code == 0) *code = e;
    }
    if ((got & (replyMask | portMask)) == 0 && vmEngine.QuitFlag == 0) PumpEvents(L, nullptr);
  }
}

static int32_t SendRexxMessage(VmThread* L, const std::string& portName, const char* text, size_t length,
                               int stringFlag) {
  int32_t code = Rexx.open ? 0 : OpenRexxSys();
  if (code == 0) code = MakeReplyPort();
  if (code != 0) return code;
  int fd, reused;
  DropClosedConnections("REXX", portName);
  if (portName == "REXX") {
    fd = TakeConnection(portName, &reused);
    if (fd < 0) return ZV_ERR_NO_REXX_SERVER;
  } else {
    if (!RexxServerRunning()) return ZV_ERR_NO_REXX_SERVER;
    fd = TakeConnection(portName, &reused);
    if (fd < 0) {
      SetErrorArgText(portName.c_str());
      return ZV_ERR_PORT_NOT_FOUND;
    }
  }
  if (length > ZV_REXX_MAX_TEXT) {
    GiveBackConnection(portName, fd);
    return ZV_ERR_OUT_OF_MEMORY;
  }
  zvRexxFrame message;
  message.action = RXCOMM | RXFF_RESULT | (stringFlag ? uint32_t(RXFF_STRING) : 0u);
  message.host = portName;
  char directory[PATH_MAX];
  if (getcwd(directory, sizeof directory) != nullptr && strlen(directory) <= ZV_REXX_MAX_DIRECTORY)
    message.directory = directory;
  message.text.assign(text, length);

  // code: a break, or the first error of the program's own handler.
  zvRexxFrame reply;
  zvRexxStep step = Exchange(L, portName, fd, reused, message, &reply, &code);
  if (code != 0) return code;
  int32_t result1 = step == ZV_REXX_REPLIED ? reply.result1 : int32_t(ZV_REXX_LOST_REPLY);
  int32_t result2 = step == ZV_REXX_REPLIED ? reply.result2 : 0;
  if (result1 != 0) {
    // The "REXX" server's failure 20/1: the script file is not there.
    bool missing = portName == "REXX" && result1 == 20 && result2 == 1;
    char codes[96];
    snprintf(codes, sizeof codes, "%ld/%ld%s", long(result1), long(result2),
             missing ? ": no script file of that name, nor with .rexx added" : "");
    SetErrorArgText(codes);
    return ZV_ERR_REXX_ERROR;
  }
  if (reply.action & RXFF_RESULT)
    VmPushStringLen(L, reply.text.data(), reply.text.size());
  else
    VmPushString(L, "");
  return 1;
}

// ---- Commands --------------------------------------------------------------------

static VmCommandResult CreateRexxPort(VmThread* L) {
  CheckArgCount(L, 1, 1);
  size_t length;
  const char* name = CheckStringArg(L, 1, &length);
  if (length > ZV_REXX_MAX_NAME) return ZV_ERR_WRONG_USAGE;
  int32_t code = Rexx.open ? 0 : OpenRexxSys();
  if (code == 0) code = MakeReplyPort();
  if (code != 0) return code;
  std::string portName(name, length);
  if (Rexx.RexxPublicPort != nullptr || !RexxPortNameValid(portName)) return ZV_ERR_WRONG_USAGE;
  if (Rexx.portSignal < 0) Rexx.portSignal = AllocSignal(-1);
  if (Rexx.portSignal < 0) return ZV_ERR_NO_MESSAGE_PORT;
  code = OpenPublicPort(portName, &Rexx.RexxPublicPort);
  if (code == ZV_ERR_PORT_EXISTS) SetErrorArgText(portName.c_str());
  if (code != 0) return code;
  AddWaitSource(1u << Rexx.portSignal);
  WatchPort();
  return 0;
}

static VmCommandResult SendRexxCommand(VmThread* L) {
  CheckArgCount(L, 2, 2);
  size_t portLength, length;
  const char* port = CheckStringArg(L, 1, &portLength);
  const char* command = CheckStringArg(L, 2, &length);
  return SendRexxMessage(L, std::string(port, portLength), command, length, 1);
}

static VmCommandResult RunRexxScript(VmThread* L) {
  CheckArgCount(L, 1, 2);
  size_t length;
  const char* script = CheckStringArg(L, 1, &length);
  int32_t flag = GetOptionalIntArg(L, 2, 0);
  return SendRexxMessage(L, "REXX", script, length, flag != 0);
}

static const zvCommandEntry ARexxCommands[] = {
    {"CreateRexxPort", CreateRexxPort},
    {"SendRexxCommand", SendRexxCommand},
    {"RunRexxScript", RunRexxScript},
    {nullptr, nullptr},
};

int OpenARexxLibrary(VmThread* L) {
  RegisterLibrary(L, nullptr, ARexxCommands, 0);
  RegisterCommandTable(ARexxCommands, "arexx");
  return 0;
}

void CloseARexxLibrary(VmThread* L) {
  (void)L;
  CloseKeptConnections();
  for (int fd : Rexx.watched) UnwatchDescriptor(fd);
  if (Rexx.RexxPublicPort != nullptr) ClosePublicPort(Rexx.RexxPublicPort);
  if (Rexx.portSignal >= 0) {
    RemoveWaitSource(1u << Rexx.portSignal);
    FreeSignal(Rexx.portSignal);
  }
  if (Rexx.replySignal >= 0) FreeSignal(Rexx.replySignal);
  zvRexxHandler handler = Rexx.handler;
  Rexx = zvRexxState{};
  Rexx.handler = handler;
}
