/*
 * Serves a public port on a thread of its own: Serve polls the port in 10 ms slices, passes each
 * message's frame to the responder, then replies to or drops the message as the answer says. The
 * destructor stops and joins the thread before closing the port, so Serve never works on a closed
 * port.
 */
#include "tests/player/support/rexx_peer.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <vector>

RexxTestPort::RexxTestPort(const std::string& name, Responder responder) : responder_(std::move(responder)) {
  int code = OpenPublicPort(name, &port_);
  EXPECT_EQ(code, 0) << name;
  if (code == 0) thread_ = std::thread([this] { Serve(); });
}

RexxTestPort::~RexxTestPort() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  ClosePublicPort(port_);
}

void RexxTestPort::Serve() {
  while (!stop_) {
    std::vector<pollfd> fds = PortDescriptors(port_);
    poll(fds.data(), fds.size(), 10);  // a short slice, so that stop_ is seen
    accepted_ = port_->accepted;
    while (zvRexxMessage* message = GetPortMessage(port_)) {
      RexxAnswer answer = responder_(message->frame);
      accepted_ = port_->accepted;
      handled_++;  // before the sender can see the answer
      if (!answer.keep) DetachPortMessage(message);
      if (answer.reply)
        ReplyPortMessage(message, answer.result1, answer.result2, &answer.text);
      else
        DropPortMessage(message);
    }
  }
}
