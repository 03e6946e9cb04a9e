// Without any requester to show: the request is cancelled, and one line on
// standard error says so (a message box's text is there already).
#include <cstdio>

#include "platform/requesters/requester_backend.h"

static bool HeadlessServes(const zvRequest* request) {
  (void)request;
  return true;
}

static const char* Text(const char* text) { return text != nullptr ? text : ""; }

static bool HeadlessStart(const zvRequest* request, zvPendingRequest* pending) {
  *pending = zvPendingRequest{};
  pending->kind = request->kind;
  pending->fd = -1;
  CancelAnswer(pending);
  if (request->kind == ZV_REQUEST_MESSAGE) return true;
  if (request->kind == ZV_REQUEST_SCREENMODE)
    std::fprintf(stderr,
                 "ZorvanePlayer: no requester can be shown here; the screen-mode requester \"%s\" cancelled "
                 "(-BESTFIT or -MODEID choose a mode without it)\n",
                 Text(request->title));
  else
    std::fprintf(stderr, "ZorvanePlayer: no requester can be shown here; \"%s\" cancelled\n", Text(request->title));
  std::fflush(stderr);
  return true;
}

static void HeadlessClose(zvPendingRequest* pending) { CancelAnswer(pending); }

const zvRequesterBackend HeadlessRequesters = {"headless", HeadlessServes, HeadlessStart, PollFinished,
                                               HeadlessClose};
