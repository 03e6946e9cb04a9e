// SendRexxCommand round trips beside a bare Unix-socket ping-pong of the
// same bytes, in one run. Ours: the arexx library's command, called in a
// machine as a script calls it, to a public port answered by a second
// thread with the port code the player uses to answer messages (the "REXX"
// port exists, as the command requires). The peer: one connection kept
// open, the same message frame written and the same reply frame read back
// per round trip. A second peer pays what one connection per message
// costs: connect, the same frames, close, against a bare accepting thread.
// The three take turns round trip by round trip; counters are medians:
// ours_us, peer_us and ratio (ours / the kept-open ping-pong), and
// peer_connect_us and ratio_connect (ours / ping-pong with a connection each).
#include <benchmark/benchmark.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <vector>
#include <algorithm>
#include <string>
#include <thread>

#include "libs/libraries.h"
#include "platform/rexx/rexx_ports.h"
#include "player/runtime.h"
#include "vm/api.h"
#include "vm/state.h"

namespace {

const char kCommand[] = "PLAY sound.wav 64";
const char kResult[] = "done";

// A port answered by a thread until stopped.
struct ServedPort {
  zvRexxPort* port = nullptr;
  std::atomic<bool> stop{false};
  std::thread thread;
  explicit ServedPort(const char* name) {
    if (OpenPublicPort(name, &port) != 0) abort();
    thread = std::thread([this] {
      const std::string result = kResult;
      while (!stop) {
        pollfd fds[ZV_REXX_MAX_PENDING + 1];
        nfds_t n = 0;
        for (const pollfd& p : PortDescriptors(port)) fds[n++] = p;
        poll(fds, n, 50);
        while (zvRexxMessage* m = GetPortMessage(port)) ReplyPortMessage(m, 0, 0, &result);
      }
    });
  }
  ~ServedPort() {
    stop = true;
    thread.join();
    ClosePublicPort(port);
  }
};

void ReadExactly(int fd, char* buffer, size_t size) {
  for (size_t got = 0; got < size;) {
    ssize_t n = read(fd, buffer + got, size - got);
    if (n <= 0) abort();
    got += size_t(n);
  }
}

void BM_SendRexxCommand(benchmark::State& state) {
  char dir[] = "/tmp/zvbench-rexx-XXXXXX";
  if (mkdtemp(dir) == nullptr) abort();
  setenv("XDG_RUNTIME_DIR", dir, 1);
  auto rexx = std::make_unique<ServedPort>("REXX");
  auto pong = std::make_unique<ServedPort>("PONG");
  VmThread* L = VmOpen();
  InstallRuntimeHooks();
  VmPushValue(L, VM_GLOBALSINDEX);
  OpenARexxLibrary(L);
  VmSetTop(L, 0);

  // The peer: the same frames over one socket pair kept open.
  zvRexxFrame message, reply;
  message.action = RXCOMM | RXFF_RESULT | RXFF_STRING;
  message.host = "PONG";
  message.text = kCommand;
  reply.action = RXFF_RESULT;
  reply.text = kResult;
  const std::string out = EncodeRexxFrame(message), back = EncodeRexxFrame(reply);
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) abort();
  std::thread echo([&] {
    std::string in(out.size(), '\0');
    for (;;) {
      ssize_t n = read(pair[1], in.data(), 1);
      if (n <= 0) return;
      ReadExactly(pair[1], in.data() + 1, in.size() - 1);
      if (write(pair[1], back.data(), back.size()) != ssize_t(back.size())) return;
    }
  });
  std::string in(back.size(), '\0');

  // The second peer: a connection per round trip, nothing else.
  std::string path = std::string(dir) + "/bare";
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  memcpy(address.sun_path, path.c_str(), path.size() + 1);
  int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener, 64) != 0) abort();
  std::thread acceptor([&] {
    std::string buffer(out.size(), '\0');
    for (;;) {
      int fd = accept(listener, nullptr, nullptr);
      if (fd < 0) return;
      ssize_t n = read(fd, buffer.data(), 1);
      if (n <= 0) {  // the last connection: the end
        close(fd);
        return;
      }
      ReadExactly(fd, buffer.data() + 1, buffer.size() - 1);
      if (write(fd, back.data(), back.size()) != ssize_t(back.size())) abort();
      close(fd);
    }
  });

  // The three take turns, one round trip each, so that the load of the
  // machine falls on all of them alike.
  typedef std::chrono::steady_clock Clock;
  auto send = [&] {
    if (CallScriptCommand(L, "SendRexxCommand", {ScriptString("PONG"), ScriptString(kCommand)}) != 0) abort();
  };
  auto pingPong = [&] {
    if (write(pair[0], out.data(), out.size()) != ssize_t(out.size())) abort();
    ReadExactly(pair[0], in.data(), in.size());
  };
  auto connectPingPong = [&] {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) abort();
    if (write(fd, out.data(), out.size()) != ssize_t(out.size())) abort();
    ReadExactly(fd, in.data(), in.size());
    close(fd);
  };
  send(), pingPong(), connectPingPong();
  std::vector<double> ours, peer, peerConnect;  // microseconds per round trip
  auto us = [](Clock::duration d) { return std::chrono::duration<double>(d).count() * 1e6; };
  for (auto _ : state) {
    auto t0 = Clock::now();
    send();
    auto t1 = Clock::now();
    pingPong();
    auto t2 = Clock::now();
    connectPingPong();
    auto t3 = Clock::now();
    ours.push_back(us(t1 - t0)), peer.push_back(us(t2 - t1)), peerConnect.push_back(us(t3 - t2));
  }
  close(pair[0]);
  echo.join();
  close(pair[1]);
  int last = socket(AF_UNIX, SOCK_STREAM, 0);
  if (connect(last, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) abort();
  close(last);
  acceptor.join();
  close(listener);
  unlink(path.c_str());

  CloseARexxLibrary(L);
  VmClose(L);
  rexx.reset();
  pong.reset();
  rmdir((std::string(dir) + "/zorvane-rexx").c_str());
  rmdir(dir);
  // Medians: the shared machine's load spikes hit single round trips.
  auto median = [](std::vector<double>& v) {
    std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
    return v[v.size() / 2];
  };
  const double o = median(ours), p = median(peer), c = median(peerConnect);
  state.counters["ours_us"] = o;
  state.counters["peer_us"] = p;
  state.counters["ratio"] = o / p;
  state.counters["peer_connect_us"] = c;
  state.counters["ratio_connect"] = o / c;
}
BENCHMARK(BM_SendRexxCommand)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

}  // namespace
