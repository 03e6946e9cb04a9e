// Fuzz target: any bytes as what a peer sends to a public ARexx port. The
// bytes go through a real port's socket (the reader the player uses) and
// through the frame parser in pieces of every size chosen by byte 0. A
// message the port takes must be exactly the bytes sent (encoding it again
// gives them back) and must get its reply, after which the port keeps the
// connection until the sender ends it; bytes the parser refuses or
// leaves unfinished must give no message; the pieces must end in the same
// state as the whole.
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz/fuzz_files.h"
#include "platform/rexx/rexx_ports.h"

static zvRexxPort* Port = nullptr;
static char Directory[] = "/tmp/zvfuzz-rexx-XXXXXX";

static void RemovePort() {
  ClosePublicPort(Port);
  rmdir((std::string(Directory) + "/zorvane-rexx").c_str());
  rmdir(Directory);
}

static bool OpenPort() {
  if (Port != nullptr) return true;
  if (mkdtemp(Directory) == nullptr) return false;
  setenv("XDG_RUNTIME_DIR", Directory, 1);
  if (OpenPublicPort("FUZZ", &Port) != 0) return false;
  atexit(RemovePort);
  return true;
}

static zvRexxParse ParseInPieces(const uint8_t* data, size_t size, size_t piece) {
  std::string got;
  zvRexxParse state = ZV_REXX_NEED_MORE;
  for (size_t at = 0; at < size && state == ZV_REXX_NEED_MORE; at += piece) {
    got.append(reinterpret_cast<const char*>(data) + at, at + piece < size ? piece : size - at);
    zvRexxFrame frame;
    state = ParseRexxFrame(reinterpret_cast<const uint8_t*>(got.data()), got.size(), &frame);
  }
  return state;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || !OpenPort()) return 0;
  size_t piece = size_t(data[0]) + 1;
  data++, size--;
  zvRexxFrame whole;
  zvRexxParse state = ParseRexxFrame(data, size, &whole);
  // In pieces the parser reaches the whole's verdict, except that a
  // complete frame followed by more bytes is complete at its own end.
  zvRexxParse pieces = ParseInPieces(data, size, piece);
  if (pieces != state && !(state == ZV_REXX_MALFORMED && pieces == ZV_REXX_COMPLETE))
    FuzzFail("pieces and whole disagree");
  if (state == ZV_REXX_COMPLETE &&
      EncodeRexxFrame(whole) != std::string(reinterpret_cast<const char*>(data), size))
    FuzzFail("a frame that does not encode to its bytes");

  int fd = ConnectPublicPort("FUZZ");
  if (fd < 0) FuzzFail("the port went away");
  size_t sent = 0;
  while (sent < size) {
    ssize_t n = send(fd, data + sent, size - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += size_t(n);
  }
  shutdown(fd, SHUT_WR);
  zvRexxMessage* message = GetPortMessage(Port);
  if (PortDescriptors(Port).size() != 1) FuzzFail("a connection left pending");
  if ((message != nullptr) != (state == ZV_REXX_COMPLETE)) FuzzFail("the port and the parser disagree");
  if (message != nullptr) {
    if (EncodeRexxFrame(message->frame) != EncodeRexxFrame(whole)) FuzzFail("the port read other bytes");
    std::string result = "r";
    uint32_t action = message->frame.action;
    ReplyPortMessage(message, 0, 0, &result);
    // The reply frame, or the end of the connection for a message that asked for none.
    std::string reply;
    char buffer[256];
    zvRexxFrame answer;
    zvRexxParse replied = ZV_REXX_NEED_MORE;
    ssize_t n;
    while (replied == ZV_REXX_NEED_MORE && (n = recv(fd, buffer, sizeof buffer, 0)) > 0) {
      reply.append(buffer, size_t(n));
      replied = ParseRexxFrame(reinterpret_cast<const uint8_t*>(reply.data()), reply.size(), &answer);
    }
    if (action & RXFF_NONRET) {
      if (!reply.empty()) FuzzFail("a reply to a message that asked for none");
    } else if (replied != ZV_REXX_COMPLETE || answer.text != ((action & RXFF_RESULT) ? "r" : "")) {
      FuzzFail("a wrong reply");
    }
    // The port kept the connection for a next message and closes it on the sender's end.
    if (GetPortMessage(Port) != nullptr || PortDescriptors(Port).size() != 1)
      FuzzFail("a connection left after its sender ended");
  }
  close(fd);
  return 0;
}
