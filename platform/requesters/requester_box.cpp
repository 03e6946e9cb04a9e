// The player's own boxes, for message boxes, the script's requesters with
// buttons and the screen-mode requester, shown by the message box program
// (message_box_program.h) as a child process: the player pumps events
// meanwhile, and a break, a quit or a lost display server closes the box.
// It needs no window of the player's, so a report shows after the display
// has closed, or before it opened.
#include <sys/wait.h>

#include <cstdlib>

#include "platform/requesters/message_box_program.h"
#include "platform/requesters/requester_backend.h"
#include "platform/requesters/requester_process.h"
#include "platform/requesters/requester_text.h"
#include "platform/requesters/requesters.h"

enum { ZV_MAX_MESSAGE_BUTTONS = 32, ZV_MAX_BOX_ARGUMENT = 65536 };

// The buttons of the screen-mode requester: the first takes the chosen
// row, the rightmost (and Escape) cancels.
static const char kModeButtons[] = "OK|Cancel";

static bool BoxServes(const zvRequest* request) {
  if (request->kind != ZV_REQUEST_MESSAGE && request->kind != ZV_REQUEST_SYSTEM &&
      request->kind != ZV_REQUEST_SCREENMODE)
    return false;
  // On SDL's headless drivers nobody would see the box; the box needs an X
  // display.
  if (MessageBoxProgram() == nullptr || HeadlessVideoDriver()) return false;
  const char* display = std::getenv("DISPLAY");
  return display != nullptr && display[0] != '\0';
}

// An argument of the program, cut to what an argument may hold (at a
// character's start).
static std::string BoxArgument(const char* latin1) {
  std::string utf8 = Latin1ToUtf8(latin1);
  if (utf8.size() <= ZV_MAX_BOX_ARGUMENT) return utf8;
  size_t cut = ZV_MAX_BOX_ARGUMENT;
  while (cut > 0 && (static_cast<unsigned char>(utf8[cut]) & 0xC0) == 0x80) cut--;
  return utf8.substr(0, cut);
}

// The rows of the screen-mode list, each mode's size and depth as the user
// reads them.
static std::string ModeRows(const zvRequest* request) {
  std::string rows;
  for (int i = 0; i < request->modeCount; i++) {
    const zvScreenModeItem& m = request->modes[i];
    if (i > 0) rows += "\n";
    rows += std::to_string(m.width) + " x " + std::to_string(m.height) + ", " + std::to_string(m.depth) + " bit";
  }
  return rows;
}

// The display's window, when there is one, as the last argument: the box
// opens over it.
static void AddParentWindow(std::vector<std::string>* args) {
  if (unsigned long parent = RequesterParentWindow(); parent != 0) args->push_back(std::to_string(parent));
}

static bool BoxStart(const zvRequest* request, zvPendingRequest* pending) {
  *pending = zvPendingRequest{};
  pending->kind = request->kind;
  if (request->kind == ZV_REQUEST_SCREENMODE) {
    if (request->modeCount <= 0) return false;
    pending->buttonCount = request->modeCount;
    pending->initialMode =
        request->initialMode >= 0 && request->initialMode < request->modeCount ? request->initialMode : 0;
    std::vector<std::string> args{kMessageBoxName, BoxArgument(request->title), BoxArgument(request->text),
                                  kModeButtons, ModeRows(request), std::to_string(pending->initialMode)};
    AddParentWindow(&args);
    return StartRequesterProcess(MessageBoxProgram(), args, "", pending);
  }
  pending->buttonCount = CountButtons(request->buttons);
  if (pending->buttonCount > ZV_MAX_MESSAGE_BUTTONS) return false;
  // No buttons is one: "OK".
  const char* buttons = request->buttons != nullptr && request->buttons[0] != '\0' ? request->buttons : "OK";
  std::vector<std::string> args{kMessageBoxName, BoxArgument(request->title), BoxArgument(request->text),
                                BoxArgument(buttons)};
  AddParentWindow(&args);
  return StartRequesterProcess(MessageBoxProgram(), args, "", pending);
}

// The answer from the program's output: a button's number and, for the
// screen-mode list, the chosen row.
static void BoxAnswer(zvPendingRequest* pending) {
  const char* out = pending->output.c_str();
  char* end = nullptr;
  long chosen = std::strtol(out, &end, 10);
  if (pending->kind != ZV_REQUEST_SCREENMODE) {
    if (end == out || *end != '\n') return;
    pending->answer.status = 1;
    pending->answer.button = chosen >= 0 && chosen < pending->buttonCount ? int(chosen) : 0;
    return;
  }
  const char* rowText = end;
  long row = std::strtol(rowText, &end, 10);
  if (end == rowText || *end != '\n') return;
  // OK (button 1) with a row of the list; Cancel (0) cancels.
  if (chosen == 1 && row >= 0 && row < pending->buttonCount) {
    pending->answer.status = 1;
    pending->answer.mode = int(row);
  }
  pending->answer.button = 0;
}

static bool BoxPoll(zvPendingRequest* pending, int waitMs) {
  if (pending->finished) return true;
  int status = 0;
  if (!PollRequesterProcess(pending, waitMs, &status)) return false;
  CancelAnswer(pending);
  if (!pending->output.empty()) {
    BoxAnswer(pending);
  } else if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
    // The box could not be shown (no X server, no font): the next back end may.
    pending->answer.status = -1;
    pending->notShown = 1;
  }
  return true;
}

static void BoxClose(zvPendingRequest* pending) {
  EndRequesterProcess(pending);
  CancelAnswer(pending);
}

const zvRequesterBackend BoxRequesters = {"box", BoxServes, BoxStart, BoxPoll, BoxClose};
