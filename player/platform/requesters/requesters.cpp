// The main task's requesters, pumping events while they are open.
#include "player/platform/requesters/requesters.h"

#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "player/platform/locale/messages.h"
#include "player/platform/requesters/requester_backend.h"
#include "player/platform/system/waits.h"
#include "vm/state.h"

static void* DisplayWindow = nullptr;
static bool DisplayHeadless = false;
int RequesterOpen = 0;

// SDL's "dummy" and "offscreen" drivers show nothing to a user.
static bool IsHeadlessDriver(const char* driver) {
  return driver != nullptr && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0);
}

void SetRequesterWindow(void* window) {
  DisplayWindow = window;
  // The display is headless only while a window is set; clearing the window also clears the flag.
  DisplayHeadless = window != nullptr && IsHeadlessDriver(SDL_GetCurrentVideoDriver());
}

void* RequesterWindow() { return DisplayWindow; }

// The environment variable is checked too, so a headless run is known even before the display
// opens.
bool HeadlessVideoDriver() { return DisplayHeadless || IsHeadlessDriver(std::getenv("SDL_VIDEODRIVER")); }

// How long one wait for the open requester lasts before events are pumped again.
enum { ZV_REQUESTER_POLL_MS = 10 };

static void PumpOnce(VmThread* L) { RunEventPump(L); }
// This pointer is global and not constant, so the pump can be swapped out; by default it runs the
// event pump once.
void (*RequesterPump)(VmThread* L) = PumpOnce;

static int OpenRequesters = 0;

// Only one requester may be open at a time: a second BeginRequester returns false and does not
// nest.
bool BeginRequester() {
  if (OpenRequesters > 0) return false;
  OpenRequesters++;
  return true;
}

// EndRequester never takes the count below 0.
void EndRequester() {
  if (OpenRequesters > 0) OpenRequesters--;
}

// Shows the request and, when it pumps events, keeps the pump running until
// it is answered, or closes it when the pump asks the program to quit.
static void RunRequest(VmThread* L, zvRequest* request, zvRequestAnswer* answer) {
  // A request with no buttons gets the catalog's OK text, so every request has at least one
  // button.
  if (request->buttons == nullptr) request->buttons = LookupCatalogText(MSG_OK);
  zvPendingRequest pending{};
  const zvRequesterBackend* backend = BeginRequester() ? ChooseRequesterBackend(request) : nullptr;
  if (backend == nullptr) {
    // One is open already: a message box still reaches the user, the others fail.
    if (request->kind == ZV_REQUEST_MESSAGE) HeadlessRequesters.start(request, &pending);
    *answer = zvRequestAnswer{request->kind == ZV_REQUEST_MESSAGE ? 0 : -1, 0, {}, {}, -1};
    return;
  }
  // When a back end cannot start, the next one after it is tried. The loop ends when a start
  // succeeds or no back end is left.
  while (!backend->start(request, &pending)) {
    const zvRequesterBackend* next = NextRequesterBackend(request, backend);
    if (next != nullptr) {
      backend = next;
      continue;
    }
    // A message box that cannot be shown still reaches the user on standard error.
    if (request->kind == ZV_REQUEST_MESSAGE && backend != &HeadlessRequesters)
      HeadlessRequesters.start(request, &pending);
    *answer = zvRequestAnswer{request->kind == ZV_REQUEST_MESSAGE ? 0 : -1, 0, {}, {}, -1};
    // BeginRequester succeeded above, so this failure path must release the requester too.
    EndRequester();
    return;
  }
  // Polls wait 10 ms each, with a pump between them. When the pump sets QuitFlag the request is
  // closed, and the answer is whatever close left behind.
  if (request->pumpsEvents) {
    while (!backend->poll(&pending, ZV_REQUESTER_POLL_MS)) {
      RequesterPump(L);
      if (vmEngine.QuitFlag != 0) {
        backend->close(&pending);
        break;
      }
    }
  } else {
    // Without pumping, each poll blocks until it finishes; a back end that reports staysOpen is
    // closed instead.
    while (!backend->poll(&pending, -1)) {
      if (pending.staysOpen) backend->close(&pending);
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
  // Only an answered box yields a button; a cancel or a failure gives 0.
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
  // -1 means no back end could show the requester. A quit during the wait counts as no choice.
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
  // A mode outside 0..count-1 is treated as a cancel. *chosen is written only when the result is
  // 1.
  if (answer.status != 1 || answer.mode < 0 || answer.mode >= count) return answer.status < 0 ? -1 : 0;
  *chosen = answer.mode;
  return 1;
}

static int SaturateInt(long long value) {
  // Clamps to int32: 5000000000 gives 2147483647.
  return value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : int(value);
}

int RequestTextInput(VmThread* L, const char* title, const char* text, const char* defaultText, int numeric,
                     int maxLength, int invisible, char* out) {
  out[0] = '\0';
  // A maxLength outside 1..ZV_REQUEST_TEXT_SIZE-1 (0, for example) becomes ZV_REQUEST_TEXT_SIZE-1.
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
    // The numeric default is read as decimal: "12abc" gives 12, and "99999999999" is clamped to
    // 2147483647.
    std::snprintf(initial, sizeof initial, "%d", SaturateInt(value));
  } else {
    // A buffer size of limit+1 cuts the default text to at most limit characters.
    std::snprintf(initial, size_t(limit) + 1, "%s", defaultText != nullptr ? defaultText : "");
  }
  request.initial = initial;
  zvRequestAnswer answer;
  RunRequest(L, &request, &answer);
  // 1000 when no back end could show the requester, with out left empty.
  if (answer.status < 0) return 1000;
  // A cancel or a quit returns 0 with out left empty.
  if (answer.status == 0 || vmEngine.QuitFlag != 0) return 0;
  if (numeric) {
    // What cannot be read as a whole number reads as 0, as typing allows no other.
    std::snprintf(out, ZV_REQUEST_TEXT_SIZE, "%d", SaturateInt(std::strtoll(answer.text.c_str(), nullptr, 10)));
  } else {
    // The answer is cut to limit bytes; out must hold limit+1 bytes.
    size_t length = answer.text.size() < size_t(limit) ? answer.text.size() : size_t(limit);
    std::memcpy(out, answer.text.data(), length);
    out[length] = '\0';
  }
  return 0;
}
