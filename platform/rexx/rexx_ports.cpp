// Public ports as Unix-domain sockets in the user's private runtime directory.
#include "platform/rexx/rexx_ports.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/error_codes.h"
#include "base/owned_descriptor.h"
#include "platform/system/setting_values.h"

// ---- The runtime directory and socket names ----------------------------------

static int PrivateDirectory(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) {
    if (errno != ENOENT || mkdir(path.c_str(), 0700) != 0) {
      if (errno != EEXIST) return -1;
    }
    if (lstat(path.c_str(), &st) != 0) return -1;
  }
  if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & 07777) != 0700) return -1;
  return 0;
}

int RexxRuntimeDirectory(std::string* directory) {
  const char* xdg = getenv("XDG_RUNTIME_DIR");
  std::string path;
  if (xdg != nullptr && xdg[0] == '/') {
    path = std::string(xdg) + "/zorvane-rexx";
  } else {
    path = "/tmp/zorvane-rexx-" + std::to_string(unsigned(geteuid()));
  }
  if (PrivateDirectory(path) != 0) return -1;
  *directory = path;
  return 0;
}

int RexxPortNameValid(const std::string& name) {
  if (name.empty() || name.size() > ZV_REXX_MAX_NAME) return 0;
  if (name.find('\0') != std::string::npos || name.find('/') != std::string::npos) return 0;
  return name.find("..") == std::string::npos;
}

// The socket's path for a port name. A name too long for a socket address
// is stored under a hash of it.
static int SocketAddress(const std::string& name, sockaddr_un* address, std::string* pathOut) {
  std::string directory;
  if (!RexxPortNameValid(name) || RexxRuntimeDirectory(&directory) != 0) return -1;
  std::string path = directory + "/" + name;
  if (path.size() >= sizeof address->sun_path) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : name) h = (h ^ c) * 1099511628211ull;
    char hashed[24];
    snprintf(hashed, sizeof hashed, "#%016llx", (unsigned long long)h);
    path = directory + "/" + hashed;
    if (path.size() >= sizeof address->sun_path) return -1;
  }
  memset(address, 0, sizeof *address);
  address->sun_family = AF_UNIX;
  memcpy(address->sun_path, path.c_str(), path.size() + 1);
  if (pathOut != nullptr) *pathOut = path;
  return 0;
}

static int PeerIsUs(int fd) {
  ucred cred{};
  socklen_t length = sizeof cred;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0) return 0;
  return cred.uid == geteuid();
}

// ---- Connecting ------------------------------------------------------------------

int ConnectPublicPort(const std::string& name) {
  sockaddr_un address;
  if (SocketAddress(name, &address, nullptr) != 0) return -1;
  zvOwnedDescriptor fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (fd.get() < 0) return -1;
  int r;
  do {
    r = connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address);
  } while (r != 0 && errno == EINTR);
  if (r != 0 || !PeerIsUs(fd.get())) return -1;
  fcntl(fd.get(), F_SETFL, fcntl(fd.get(), F_GETFL) | O_NONBLOCK);
  return fd.release();
}

int PublicPortExists(const std::string& name) {
  int fd = ConnectPublicPort(name);
  if (fd < 0) return 0;
  close(fd);
  return 1;
}

// ---- The port's side ---------------------------------------------------------------

// The name is claimed by an exclusive lock on a file beside the socket,
// held for the port's life: of two programs opening the same name at once,
// exactly one gets it. The lock file's name holds "..", which no port name
// does. Returns the lock's descriptor, -2 when a port holds the name, -1
// when the file cannot be used.
static int ClaimPortName(const std::string& lockPath) {
  for (int attempt = 0; attempt < 16; attempt++) {
    zvOwnedDescriptor fd(open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (fd.get() < 0) return -1;
    int r;
    do {
      r = flock(fd.get(), LOCK_EX | LOCK_NB);
    } while (r != 0 && errno == EINTR);
    int held = r != 0 && errno == EWOULDBLOCK;
    if (r != 0 && !held) return -1;
    // A closing port removes its lock file before it lets go of the lock:
    // a lock on a file no longer there claims nothing, the file there now does.
    struct stat mine, there;
    if (fstat(fd.get(), &mine) == 0 && lstat(lockPath.c_str(), &there) == 0 && mine.st_dev == there.st_dev &&
        mine.st_ino == there.st_ino)
      return held ? -2 : fd.release();
  }
  return -1;
}

// Gives up the name: the lock file goes while it is still locked.
static void ReleasePortName(const std::string& lockPath, int lockFd) {
  unlink(lockPath.c_str());
  close(lockFd);
}

int OpenPublicPort(const std::string& name, zvRexxPort** port) {
  sockaddr_un address;
  std::string path;
  if (SocketAddress(name, &address, &path) != 0) return ZV_ERR_NO_MESSAGE_PORT;
  const std::string lockPath = path + "..lock";
  const int claimed = ClaimPortName(lockPath);
  if (claimed == -2) return ZV_ERR_PORT_EXISTS;
  if (claimed < 0) return ZV_ERR_NO_MESSAGE_PORT;
  zvOwnedDescriptor lock(claimed);
  // Only the name's owner looks at the socket: a live one (a program that
  // took no lock) keeps the name, one left behind by a port that ended
  // without removing it answers no connection and is replaced.
  if (PublicPortExists(name)) return ZV_ERR_PORT_EXISTS;
  // From here on a failure gives the name up: the lock file goes while the
  // guard still holds its lock.
  zvOwnedDescriptor fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (fd.get() < 0) {
    unlink(lockPath.c_str());
    return ZV_ERR_NO_MESSAGE_PORT;
  }
  struct stat st;
  if (lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) unlink(path.c_str());
  if (bind(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    int e = errno;
    unlink(lockPath.c_str());
    return e == EADDRINUSE ? ZV_ERR_PORT_EXISTS : ZV_ERR_NO_MESSAGE_PORT;
  }
  if (listen(fd.get(), 64) != 0) {
    unlink(path.c_str());
    unlink(lockPath.c_str());
    return ZV_ERR_NO_MESSAGE_PORT;
  }
  zvRexxPort* p = new zvRexxPort;
  p->listenFd = fd.release();
  p->lockFd = lock.release();
  p->name = name;
  p->path = path;
  p->lockPath = lockPath;
  p->stallLimitMs = RexxStallLimitMs();
  *port = p;
  return 0;
}

std::vector<pollfd> PortDescriptors(const zvRexxPort* port) {
  std::vector<pollfd> fds{{port->listenFd, POLLIN, 0}};
  for (const zvRexxConnection& c : port->pending) fds.push_back({c.fd, short(c.out.empty() ? POLLIN : POLLOUT), 0});
  return fds;
}

int ParseRexxStallLimit(const char* text) {
  int64_t value;
  char instead[40];
  std::snprintf(instead, sizeof instead, "using %d", int(ZV_REXX_STALL_LIMIT_MS));
  if (!ParseWholeSetting("ZV_REXX_STALL_MS", text, ZV_REXX_STALL_MIN_MS, ZV_REXX_STALL_MAX_MS, &value, instead))
    return ZV_REXX_STALL_LIMIT_MS;
  return int(value);
}

int RexxStallLimitMs() {
  static const int limit = ParseRexxStallLimit(std::getenv("ZV_REXX_STALL_MS"));
  return limit;
}

static int64_t NowMs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// Senders that never finish their message, or keep their connections idle,
// cannot shut the port: the connection waiting longest makes room.
static void AddPending(zvRexxPort* port, zvRexxConnection connection) {
  if (port->pending.size() >= ZV_REXX_MAX_PENDING) {
    close(port->pending.front().fd);
    port->pending.erase(port->pending.begin());
  }
  port->pending.push_back(std::move(connection));
}

// Sends what the socket takes of the reply without blocking: 1 when it is
// out whole, 0 while some is left, -1 when the sender went away.
static int SendReply(zvRexxConnection* c) {
  while (c->sent < c->out.size()) {
    ssize_t n = send(c->fd, c->out.data() + c->sent, c->out.size() - c->sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      c->sent += size_t(n);
      c->movedMs = NowMs();
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
    return -1;
  }
  std::string().swap(c->out);
  c->sent = 0;
  return 1;
}

// Replies that do not go out cannot pile up: past the limit, the
// connections whose replies waited longest are closed (never the newest).
static void LimitUnsent(zvRexxPort* port) {
  size_t unsent = 0;
  for (const zvRexxConnection& c : port->pending) unsent += c.out.size() - c.sent;
  for (size_t i = 0; unsent > ZV_REXX_MAX_UNSENT && i + 1 < port->pending.size();) {
    zvRexxConnection& c = port->pending[i];
    if (c.out.empty()) {
      i++;
      continue;
    }
    unsent -= c.out.size() - c.sent;
    close(c.fd);
    port->pending.erase(port->pending.begin() + long(i));
  }
}

static void AcceptConnections(zvRexxPort* port) {
  for (;;) {
    int fd = accept4(port->listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (!PeerIsUs(fd)) {
      close(fd);
      continue;
    }
    port->accepted++;
    AddPending(port, zvRexxConnection{fd, {}, {}, 0, 0});
  }
}

// Reads what arrived on a connection: 1 with a complete message, 0 while
// more is to come, -1 when the connection is to be closed. One read takes
// what is there, up to one byte more than the frame still needs.
static int ReadConnection(zvRexxConnection* c, zvRexxFrame* frame) {
  uint8_t buffer[16384];
  int full = 0;  // the last read got all it asked for: more may be waiting
  for (;;) {
    size_t wanted = 0;
    zvRexxParse state =
        ParseRexxFrame(reinterpret_cast<const uint8_t*>(c->bytes.data()), c->bytes.size(), frame, &wanted);
    if (state == ZV_REXX_MALFORMED) return -1;
    if (state == ZV_REXX_COMPLETE) {
      // Anything after the frame, sent before its reply, is refused too.
      if (!full) return 1;
      ssize_t n = recv(c->fd, buffer, 1, MSG_DONTWAIT | MSG_PEEK);
      return n > 0 ? -1 : 1;
    }
    size_t room = wanted > c->bytes.size() ? wanted - c->bytes.size() + 1 : sizeof buffer;
    if (room > sizeof buffer) room = sizeof buffer;
    ssize_t n = recv(c->fd, buffer, room, MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
    if (n <= 0) return -1;  // the sender went away before its message was whole
    full = size_t(n) == room;
    c->bytes.append(reinterpret_cast<const char*>(buffer), size_t(n));
  }
}

// What one look at the port's descriptors found: the events of each, so
// that only those with something to do cost a system call. Without the look
// every descriptor counts as ready.
struct zvPortReadiness {
  std::vector<pollfd> fds;
  int looked = 0;
  short Events(int fd) const {
    if (!looked) return POLLIN | POLLOUT;
    for (const pollfd& p : fds)
      if (p.fd == fd) return p.revents;
    return POLLIN | POLLOUT;  // a connection accepted since the look
  }
};

static void LookAtPort(const zvRexxPort* port, zvPortReadiness* readiness) {
  readiness->fds = PortDescriptors(port);
  int n;
  do {
    n = poll(readiness->fds.data(), readiness->fds.size(), 0);
  } while (n < 0 && errno == EINTR);
  readiness->looked = n >= 0;
}

zvRexxMessage* GetPortMessage(zvRexxPort* port) {
  zvPortReadiness readiness;
  LookAtPort(port, &readiness);
  if (readiness.Events(port->listenFd) != 0) AcceptConnections(port);
  for (size_t i = 0; i < port->pending.size();) {
    zvRexxConnection& c = port->pending[i];
    const short events = readiness.Events(c.fd);
    zvRexxFrame frame;
    int state = 0;
    if (!c.out.empty()) {
      state = events != 0 ? SendReply(&c) : 0;
      // A sender that stopped taking its reply is given up, not waited for.
      if (state == 0 && NowMs() - c.movedMs >= port->stallLimitMs) state = -1;
      // Its next message is read once the reply is out.
      if (state > 0) state = ReadConnection(&c, &frame);
    } else if (events != 0) {
      state = ReadConnection(&c, &frame);
    }
    if (state == 0) {
      i++;
      continue;
    }
    int fd = c.fd;
    port->pending.erase(port->pending.begin() + long(i));
    if (state < 0) {
      close(fd);
      continue;
    }
    zvRexxMessage* message = new zvRexxMessage;
    message->fd = fd;
    message->frame = std::move(frame);
    message->port = port;
    port->taken.push_back(message);
    return message;
  }
  return nullptr;
}

// 0 when the bytes went out whole, -1 when the sender went away or took
// nothing for the stall limit.
static int SendAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n > 0) {
      done += size_t(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{fd, POLLOUT, 0};
      if (poll(&p, 1, RexxStallLimitMs()) > 0) continue;
    }
    return -1;
  }
  return 0;
}

void ReplyPortMessage(zvRexxMessage* message, int32_t result1, int32_t result2, const std::string* text) {
  if ((message->frame.action & RXFF_NONRET) == 0) {
    zvRexxFrame reply;
    reply.result1 = result1;
    reply.result2 = result2;
    if (text != nullptr && (message->frame.action & RXFF_RESULT) != 0) {
      reply.action = RXFF_RESULT;
      reply.text = text->size() > ZV_REXX_MAX_TEXT ? text->substr(0, ZV_REXX_MAX_TEXT) : *text;
    }
    zvRexxPort* port = message->port;
    zvRexxConnection c{message->fd, {}, EncodeRexxFrame(reply), 0, NowMs()};
    if (port == nullptr) {
      SendAll(c.fd, c.out);
    } else if (SendReply(&c) >= 0 && !port->closing) {
      // The connection waits for the sender's next message once the reply is out.
      AddPending(port, std::move(c));
      message->fd = -1;
      LimitUnsent(port);
    }
  }
  DropPortMessage(message);
}

void DetachPortMessage(zvRexxMessage* message) {
  if (message->port == nullptr) return;
  std::vector<zvRexxMessage*>& taken = message->port->taken;
  for (size_t i = 0; i < taken.size(); i++)
    if (taken[i] == message) {
      taken.erase(taken.begin() + long(i));
      break;
    }
  message->port = nullptr;
}

void DropPortMessage(zvRexxMessage* message) {
  DetachPortMessage(message);
  if (message->fd >= 0) close(message->fd);
  delete message;
}

void ClosePublicPort(zvRexxPort* port) {
  if (port == nullptr) return;
  static const std::string empty;
  port->closing = 1;
  while (zvRexxMessage* m = GetPortMessage(port)) ReplyPortMessage(m, 0, 0, &empty);
  // Messages still out end with their connections when answered.
  for (zvRexxMessage* m : port->taken) m->port = nullptr;
  for (zvRexxConnection& c : port->pending) close(c.fd);
  close(port->listenFd);
  unlink(port->path.c_str());
  ReleasePortName(port->lockPath, port->lockFd);
  delete port;
}

// ---- The sender's side -----------------------------------------------------------

void StartExchange(zvRexxExchange* exchange, int fd, const zvRexxFrame& frame) {
  exchange->fd = fd;
  exchange->out = EncodeRexxFrame(frame);
  exchange->in.clear();
  exchange->undelivered = 0;
}

int KeptConnectionOpen(int fd) {
  pollfd p{fd, POLLIN, 0};
  int n;
  do {
    n = poll(&p, 1, 0);
  } while (n < 0 && errno == EINTR);
  return n == 0;
}

short ExchangeEvents(const zvRexxExchange* exchange) { return exchange->out.empty() ? POLLIN : POLLOUT; }

void CloseExchange(zvRexxExchange* exchange) {
  if (exchange->fd >= 0) close(exchange->fd);
  exchange->fd = -1;
}

zvRexxStep StepExchange(zvRexxExchange* exchange, zvRexxFrame* reply) {
  if (!exchange->out.empty()) {
    while (!exchange->out.empty()) {
      ssize_t n = send(exchange->fd, exchange->out.data(), exchange->out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n > 0) {
        exchange->out.erase(0, size_t(n));
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return ZV_REXX_WAITING;
      exchange->undelivered = 1;  // the port cannot act on half a frame
      CloseExchange(exchange);
      return ZV_REXX_FAILED;
    }
    return ZV_REXX_WAITING;  // sent: the reply is yet to come
  }
  // Bytes after the reply that come in the same read make it garbage; later
  // ones make the kept connection useless (KeptConnectionOpen).
  uint8_t buffer[16384];
  for (;;) {
    size_t wanted = 0;
    zvRexxParse state = ParseRexxFrame(reinterpret_cast<const uint8_t*>(exchange->in.data()), exchange->in.size(),
                                       reply, &wanted);
    if (state == ZV_REXX_COMPLETE && exchange->keep) return ZV_REXX_REPLIED;
    if (state != ZV_REXX_NEED_MORE) {
      CloseExchange(exchange);
      return state == ZV_REXX_COMPLETE ? ZV_REXX_REPLIED : ZV_REXX_FAILED;
    }
    size_t room = wanted > exchange->in.size() ? wanted - exchange->in.size() : sizeof buffer;
    if (room > sizeof buffer) room = sizeof buffer;
    ssize_t n = recv(exchange->fd, buffer, room, MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return ZV_REXX_WAITING;
    if (n <= 0) {
      // A reset: the port closed the connection with bytes of ours unread.
      exchange->undelivered = n < 0 && errno == ECONNRESET && exchange->in.empty();
      CloseExchange(exchange);
      return ZV_REXX_FAILED;
    }
    exchange->in.append(reinterpret_cast<const char*>(buffer), size_t(n));
  }
}

int ExchangeBlocking(int fd, const zvRexxFrame& frame, zvRexxFrame* reply, int limitMs) {
  zvRexxExchange exchange;
  StartExchange(&exchange, fd, frame);
  const int64_t end = NowMs() + limitMs;
  for (;;) {
    zvRexxStep step = StepExchange(&exchange, reply);
    if (step != ZV_REXX_WAITING) return step == ZV_REXX_REPLIED ? 0 : -1;
    int wait = -1;
    if (limitMs >= 0) {
      int64_t left = end - NowMs();
      if (left <= 0) {
        CloseExchange(&exchange);
        return -1;
      }
      wait = int(left);
    }
    pollfd p{exchange.fd, ExchangeEvents(&exchange), 0};
    if (poll(&p, 1, wait) < 0 && errno != EINTR) {
      CloseExchange(&exchange);
      return -1;
    }
  }
}
