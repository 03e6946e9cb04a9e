// Public ARexx ports over Unix-domain sockets. Every port is a listening
// socket named after the port in the user's private runtime directory
// ($XDG_RUNTIME_DIR/zorvane-rexx, else /tmp/zorvane-rexx-<uid>; owned by
// the user, mode 0700, refused otherwise). A port holds its name by an
// exclusive lock on the file "NAME..lock" beside the socket (no port name
// holds ".."), taken before it looks at the socket and kept for its life: a
// socket left behind is replaced only by the name's new owner, and of two
// programs opening one name at once exactly one gets it. A connection
// carries one message at a time: the sender writes one frame and reads the
// one reply frame before it may send the next one on the same connection.
// After its reply the port keeps the connection and reads the next frame on
// it as a new message, so a sender can keep a connection open between
// messages. A message flagged RXFF_NONRET gets no reply: the port closes its
// connection instead. Either side may close a connection between messages;
// a sender that finds its kept connection closed connects anew. Both sides
// check once per connection that the peer runs as the same user.
//
// A reply never waits for its sender: what the socket does not take at once
// stays with the connection and goes out as the socket takes it, each time
// the port is serviced (PortDescriptors asks for POLLOUT meanwhile). The
// connection reads no next message before its reply is out. A sender that
// takes nothing of its reply for the stall limit (RexxStallLimitMs) loses its
// connection, and so does the one whose reply waited longest when the
// unsent replies of a port pass ZV_REXX_MAX_UNSENT bytes.
#pragma once

#include <poll.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/rexx/rexx_wire.h"

// The runtime directory, made when missing; 0, or -1 when it cannot be made
// or is not the user's own private directory.
int RexxRuntimeDirectory(std::string* directory);
// 1 for a name that can be a port: 1..127 bytes, no NUL, no "/" and no "..".
int RexxPortNameValid(const std::string& name);

// One connection of a port, read as bytes arrive.
struct zvRexxConnection {
  int fd = -1;
  std::string bytes;    // the next message so far
  std::string out;      // the reply, while some of it is not sent yet
  size_t sent = 0;      // how much of out went out
  int64_t movedMs = 0;  // when out last moved (the monotonic clock)
};

// A message taken from a port; answered with ReplyPortMessage, or dropped
// (closed without a reply) with DropPortMessage. After the reply its
// connection goes back to port; with port null the connection ends.
struct zvRexxPort;
struct zvRexxMessage {
  int fd = -1;
  zvRexxFrame frame;
  zvRexxPort* port = nullptr;
};

struct zvRexxPort {
  int listenFd = -1;
  int lockFd = -1;  // the lock that claims the name, held while the port lives
  std::string name;
  std::string path;
  std::string lockPath;
  // connections whose next message is not complete yet, the longest waiting first
  std::vector<zvRexxConnection> pending;
  std::vector<zvRexxMessage*> taken;  // messages not answered yet
  int closing = 0;                    // replies end their connections
  unsigned accepted = 0;              // connections taken from senders so far
  int stallLimitMs = 0;               // RexxStallLimitMs() when opened
};

enum {
  ZV_REXX_MAX_PENDING = 64,
  ZV_REXX_STALL_LIMIT_MS = 10000,  // the stall limit unless ZV_REXX_STALL_MS says otherwise
  ZV_REXX_STALL_MIN_MS = 100,
  ZV_REXX_STALL_MAX_MS = 3600000,
  ZV_REXX_MAX_UNSENT = 4 << 20,  // room for a few replies of the largest size
};

// How long a sender may take nothing of its reply before it loses its
// connection: ZV_REXX_STALL_MS (milliseconds, ZV_REXX_STALL_MIN_MS to
// ZV_REXX_STALL_MAX_MS) when it is set to such a number, else
// ZV_REXX_STALL_LIMIT_MS; read once per process.
int RexxStallLimitMs();
// Parses a ZV_REXX_STALL_MS value (null: unset); the default when it is no
// whole number within the bounds.
int ParseRexxStallLimit(const char* text);

// Opens a public port; 0, 1259 when a live port of that name exists (of
// programs opening the same name at once, exactly one gets it), 1255 when
// the socket cannot be made (or the name is no valid port name).
int OpenPublicPort(const std::string& name, zvRexxPort** port);
// Replies to every message that is complete with an empty result, drops
// the rest and removes the port.
void ClosePublicPort(zvRexxPort* port);
// The descriptors of the port to wait on with their events: the listening
// socket and the connections being read (POLLIN), the connections whose
// reply is still going out (POLLOUT).
std::vector<pollfd> PortDescriptors(const zvRexxPort* port);
// Sends what the sockets take of the replies still going out, accepts
// waiting connections and reads what arrived, all without blocking (one
// look at the port's descriptors tells which have anything to do); returns
// the next complete message, or null. Connections from another user,
// malformed messages and senders that stopped taking their reply are
// closed; the port keeps working.
zvRexxMessage* GetPortMessage(zvRexxPort* port);
// Sends the reply (result1, result2 and, when text is given, the result
// string) and frees the message; its connection goes back to the port for
// the next message, and what the socket did not take of the reply goes out
// as GetPortMessage is called. While the port closes, a reply gets what the
// socket takes at once. A message parted from its port (DetachPortMessage)
// is the one exception: its reply is sent before the call returns, waiting
// up to the stall limit for the socket (for a process that serves
// that one message). A message flagged RXFF_NONRET is only closed. A port
// keeps ZV_REXX_MAX_PENDING connections at most: the one waiting longest
// (perhaps one kept idle between messages) is closed to make room.
void ReplyPortMessage(zvRexxMessage* message, int32_t result1, int32_t result2, const std::string* text);
void DropPortMessage(zvRexxMessage* message);
// Parts the message from its port: its connection ends with the reply.
void DetachPortMessage(zvRexxMessage* message);

// Connects to the public port of that name; the descriptor (non-blocking),
// or -1 when no live port of this user has the name.
int ConnectPublicPort(const std::string& name);
// 1 while a live port of that name exists.
int PublicPortExists(const std::string& name);

// 1 while a connection kept open between messages can carry the next one:
// nothing arrived on it and the port did not close it.
int KeptConnectionOpen(int fd);

// The sending side of one message: the frame goes out as the socket takes
// it, then the reply is read as it arrives.
struct zvRexxExchange {
  int fd = -1;
  std::string out;      // bytes still to send
  std::string in;       // reply bytes so far
  int keep = 0;         // the connection stays open after the reply
  int undelivered = 0;  // FAILED before the port could take the message whole
};
enum zvRexxStep { ZV_REXX_WAITING = 0, ZV_REXX_REPLIED = 1, ZV_REXX_FAILED = -1 };
// Starts sending frame on the connected descriptor (owned from now on);
// keep is left as it is.
void StartExchange(zvRexxExchange* exchange, int fd, const zvRexxFrame& frame);
// Sends what the socket takes without blocking and, once the frame is out,
// reads the reply as it comes (a call that finished sending returns WAITING:
// wait for POLLIN). REPLIED fills reply; FAILED when the peer went away or
// answered with garbage. The connection is
// closed, except after a reply with keep set. A FAILED exchange is marked
// undelivered when the port certainly did not act on the message: the
// connection was closed before the whole frame got in, or the port closed it
// with the frame unread (the socket reports a reset then).
zvRexxStep StepExchange(zvRexxExchange* exchange, zvRexxFrame* reply);
// The events the exchange waits for (POLLOUT while sending, POLLIN after).
short ExchangeEvents(const zvRexxExchange* exchange);
void CloseExchange(zvRexxExchange* exchange);
// Sends frame and waits for the reply, blocking (for the companion programs),
// limitMs milliseconds at most (-1: as long as it takes). 0, or -1 when the
// peer went away, answered with garbage or the time was up.
int ExchangeBlocking(int fd, const zvRexxFrame& frame, zvRexxFrame* reply, int limitMs = -1);
