// A public ARexx port served by a thread of the test: it answers every
// message with what the responder returns, so tests can see what a sender
// put into its message, what comes back and how many connections it took.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "platform/rexx/rexx_ports.h"

struct RexxAnswer {
  int32_t result1 = 0;
  int32_t result2 = 0;
  std::string text;
  bool reply = true;  // false: close the connection without a reply
  bool keep = true;   // false: close the connection after the reply
};

class RexxTestPort {
 public:
  using Responder = std::function<RexxAnswer(const zvRexxFrame&)>;
  // Opens the port (the test fails when it cannot) and serves it until destroyed.
  RexxTestPort(const std::string& name, Responder responder);
  ~RexxTestPort();
  // How many messages were taken so far (counted before each answer goes out).
  int handled() const { return handled_.load(); }
  // How many connections the port took so far (counted before each answer goes out).
  unsigned accepted() const { return accepted_.load(); }

 private:
  void Serve();
  zvRexxPort* port_ = nullptr;
  Responder responder_;
  std::atomic<bool> stop_{false};
  std::atomic<int> handled_{0};
  std::atomic<unsigned> accepted_{0};
  std::thread thread_;
};
