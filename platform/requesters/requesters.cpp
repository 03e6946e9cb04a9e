// The main task's requesters, pumping events while they are open.
#include "platform/requesters/requesters.h"

#include <SDL.h>
#include <poll.h>
#include <SDL_syswm.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/error_codes.h"
#include "platform/locale/messages.h"
#include "platform/requesters/requester_backend.h"
#include "platform/system/pump_pending.h"
#include "platform/system/signals.h"
#include "platform/system/waits.h"
#include "vm/state.h"

static bool DisplayHeadless = false;
static unsigned long DisplayWindow = 0;
int RequesterOpen = 0;

static bool IsHeadlessDriver(const char* driver) {
  return driver != nullptr && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0);
}

void SetRequesterWindow(void* window) {
  DisplayHeadless = window != nullptr && IsHeadlessDriver(SDL_GetCurrentVideoDriver());
  DisplayWindow = 0;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window != nullptr && SDL_GetWindowWMInfo(static_cast<SDL_Window*>(window), &info) &&
      info.subsystem == SDL_SYSWM_X11)
    DisplayWindow = info.info.x11.window;
}

unsigned long RequesterParentWindow() { return DisplayWindow; }

bool HeadlessVideoDriver() { return DisplayHeadless || IsHeadlessDriver(std::getenv("SDL_VIDEODRIVER")); }

// How long one wait for the open requester lasts before events are pumped
// again, where nothing can wake the wait (the system layer is not open, or
// no signal is free for the requester's output).
enum { ZV_REQUESTER_POLL_MS = 10 };

// The pump runs each time: nothing else marks it while a requester is open
// (the window's messages, a lost display server, a break are found by it).
static void PumpOnce(VmThread* L) {
  MarkPumpPending();
  RunEventPump(L);
}
void (*RequesterPump)(VmThread* L) = PumpOnce;

static int OpenRequesters = 0;

bool BeginRequester() {
  if (OpenRequesters > 0) return false;
  OpenRequesters++;
  return true;
}

void EndRequester() {
  if (OpenRequesters > 0) OpenRequesters--;
}

// A message box's text also goes to standard error, whether or not a box
// can be shown, so that a terminal or a log keeps it.
static void WriteMessageLine(const zvRequest* request) {
  std::fprintf(stderr, "%s: %s\n", request->title != nullptr ? request->title : "",
               request->text != nullptr ? request->text : "");
  std::fflush(stderr);
}

// Waits for the answer of a requester that is open. One that pumps events
// keeps the pump running, and is closed when the pump asks the program to
// quit or has taken a close request (the script's handler then answers
// it). The others are closed by a break or a quit that arrives meanwhile:
// the run then ends as it would anywhere else.
//
// Between its looks the wait sleeps until something can have changed: the
// requester's program wrote or ended (its output is watched), the host has
// messages (the event wait's own watch of the X connection), a timer fell
// due, or a break or a quit came. A requester that does not pump events
// sleeps on its output and the main task's signals alone: nobody reads the
// host's messages then, which would wake it again and again.
static void AwaitAnswer(VmThread* L, const zvRequest* request, const zvRequesterBackend* backend,
                        zvPendingRequest* pending) {
  uint32_t breaks = BreakSignalCount();
  uint32_t closes = CloseRequestCount();
  int output = pending->fd;
  int signal = request->pumpsEvents && output >= 0 ? AllocSignal(-1) : -1;
  uint32_t outputMask = 0;
  if (signal >= 0 && WatchDescriptor(output, POLLIN, 1u << signal) == 0) outputMask = 1u << signal;
  bool watched = outputMask != 0 || output < 0;
  bool ended = false;
  int waitMs = 0;
  while (!backend->poll(pending, waitMs)) {
    bool end;
    if (request->pumpsEvents) {
      RequesterPump(L);
      end = vmEngine.QuitFlag != 0 || CloseRequestCount() != closes;
    } else {
      end = pending->staysOpen || BreakSignalCount() != breaks || QuitRequestArrived();
    }
    if (end) {
      backend->close(pending);
      ended = true;
      break;
    }
    waitMs = 0;
    if (!request->pumpsEvents) SleepForDescriptor(pending->fd, ZV_REQUESTER_POLL_MS);
    else if (!watched || WaitForSignals(L, outputMask) == 0) waitMs = ZV_REQUESTER_POLL_MS;
  }
  if (outputMask != 0) UnwatchDescriptor(output);
  if (signal >= 0) FreeSignal(signal);
  // What came while the answer did (a display server that went away with
  // the box, a break) is seen before the script goes on with the answer.
  if (!ended && request->pumpsEvents) RequesterPump(L);
}

// Shows the request with the first back end that can, and waits for its
// answer.
static void RunRequest(VmThread* L, zvRequest* request, zvRequestAnswer* answer) {
  if (request->buttons == nullptr) request->buttons = LookupCatalogText(MSG_OK);
  if (request->kind == ZV_REQUEST_MESSAGE) WriteMessageLine(request);
  // Not shown: a message box has still reached standard error, the others fail.
  *answer = zvRequestAnswer{request->kind == ZV_REQUEST_MESSAGE ? 0 : -1, 0, {}, {}, -1};
  // One is open already (the pump ran a callback that asks).
  if (!BeginRequester()) return;
  zvPendingRequest pending{};
  const zvRequesterBackend* backend = ChooseRequesterBackend(request);
  for (;;) {
    if (backend->start(request, &pending)) AwaitAnswer(L, request, backend, &pending);
    else pending.notShown = 1;
    if (!pending.notShown) break;
    backend = NextRequesterBackend(request, backend);
    if (backend == nullptr) {
      EndRequester();
      return;
    }
  }
  *answer = pending.answer;
  EndRequester();
}

int ShowMessageBox(const char* title, const char* text, const char* buttons) {
  zvRequest request{};
  request.kind = ZV_REQUEST_MESSAGE;
  request.title = title;
  request.text = text;
  request.buttons = buttons;
  zvRequestAnswer answer;
  RunRequest(nullptr, &request, &answer);
  return answer.status == 1 ? answer.button : 0;
}

int RunSystemRequester(VmThread* L, const char* title, const char* text, const char* buttons) {
  zvRequest request{};
  request.kind = ZV_REQUEST_SYSTEM;
  request.title = title;
  request.text = text;
  request.buttons = buttons;
  request.pumpsEvents = 1;
  zvRequestAnswer answer;
  RunRequest(L, &request, &answer);
  if (answer.status < 0) return -1;
  if (vmEngine.QuitFlag != 0) return 0;
  return answer.status == 1 ? answer.button : 0;
}

int RequestScreenMode(const zvScreenModeItem* modes, int count, int initial, int* chosen) {
  zvRequest request{};
  request.kind = ZV_REQUEST_SCREENMODE;
  request.title = "Zorvane";
  request.text = "Please select a screen mode";
  request.modes = modes;
  request.modeCount = count;
  request.initialMode = initial;
  zvRequestAnswer answer;
  RunRequest(nullptr, &request, &answer);
  if (answer.status != 1 || answer.mode < 0 || answer.mode >= count) return answer.status < 0 ? -1 : 0;
  *chosen = answer.mode;
  return 1;
}

static int SaturateInt(long long value) {
  return value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : int(value);
}

int RequestTextInput(VmThread* L, const char* title, const char* text, const char* defaultText, int numeric,
                     int maxLength, int invisible, char* out) {
  out[0] = '\0';
  int limit = maxLength >= 1 && maxLength <= ZV_REQUEST_TEXT_SIZE - 1 ? maxLength : ZV_REQUEST_TEXT_SIZE - 1;
  char initial[ZV_REQUEST_TEXT_SIZE];
  zvRequest request{};
  request.kind = numeric ? ZV_REQUEST_NUMBER : ZV_REQUEST_TEXT;
  request.title = title;
  request.text = text;
  request.maxLength = limit;
  request.invisible = invisible;
  request.pumpsEvents = 1;
  if (numeric) {
    // The default as a number: decimal, 0 when there is none.
    long long value = defaultText != nullptr ? std::strtoll(defaultText, nullptr, 10) : 0;
    std::snprintf(initial, sizeof initial, "%d", SaturateInt(value));
  } else {
    std::snprintf(initial, size_t(limit) + 1, "%s", defaultText != nullptr ? defaultText : "");
  }
  request.initial = initial;
  zvRequestAnswer answer;
  RunRequest(L, &request, &answer);
  if (answer.status < 0) return ZV_ERR_OUT_OF_MEMORY;
  if (answer.status == 0 || vmEngine.QuitFlag != 0) return 0;
  if (numeric) {
    // What cannot be read as a whole number reads as 0, as typing allows no other.
    std::snprintf(out, ZV_REQUEST_TEXT_SIZE, "%d", SaturateInt(std::strtoll(answer.text.c_str(), nullptr, 10)));
  } else {
    size_t length = answer.text.size() < size_t(limit) ? answer.text.size() : size_t(limit);
    std::memcpy(out, answer.text.data(), length);
    out[length] = '\0';
  }
  return 0;
}
