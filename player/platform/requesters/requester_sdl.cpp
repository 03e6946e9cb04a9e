// SDL2 message boxes, for message boxes and the script's requesters with
// buttons, shown by the message box program (message_box_program.h) as a
// child process: the player pumps events meanwhile, and a break, a quit or
// a lost display server closes the box. It needs no window of the
// player's, so a report shows after the display has closed, or before it
// opened.
#include <sys/wait.h>

#include <cstdlib>

#include "player/platform/requesters/message_box_program.h"
#include "player/platform/requesters/requester_backend.h"
#include "player/platform/requesters/requester_process.h"
#include "player/platform/requesters/requester_text.h"
#include "player/platform/requesters/requesters.h"

enum { ZV_MAX_MESSAGE_BUTTONS = 32, ZV_MAX_BOX_ARGUMENT = 65536 };

static bool Named(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && value[0] != '\0';
}

static bool SdlServes(const zvRequest* request) {
  if (request->kind != ZV_REQUEST_MESSAGE && request->kind != ZV_REQUEST_SYSTEM) return false;
  // On SDL's headless drivers nobody would see the box; without a display
  // server SDL cannot show one.
  if (MessageBoxProgram() == nullptr || HeadlessVideoDriver()) return false;
  return Named("DISPLAY") || Named("WAYLAND_DISPLAY");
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

static bool SdlStart(const zvRequest* request, zvPendingRequest* pending) {
  *pending = zvPendingRequest{};
  pending->kind = request->kind;
  pending->buttonCount = CountButtons(request->buttons);
  if (pending->buttonCount > ZV_MAX_MESSAGE_BUTTONS) return false;
  std::vector<std::string> args{kMessageBoxName, BoxArgument(request->title), BoxArgument(request->text),
                                BoxArgument(request->buttons)};
  return StartRequesterProcess(MessageBoxProgram(), args, "", pending);
}

static bool SdlPoll(zvPendingRequest* pending, int waitMs) {
  if (pending->finished) return true;
  int status = 0;
  if (!PollRequesterProcess(pending, waitMs, &status)) return false;
  CancelAnswer(pending);
  const char* out = pending->output.c_str();
  char* end = nullptr;
  long chosen = std::strtol(out, &end, 10);
  if (end != out && *end == '\n') {
    pending->answer.status = 1;
    // Closed without a button: the rightmost one.
    pending->answer.button = chosen >= 0 && chosen < pending->buttonCount ? int(chosen) : 0;
  } else if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
    // SDL could not show it (no fonts, too many buttons): the next back end may.
    pending->answer.status = -1;
    pending->notShown = 1;
  }
  return true;
}

static void SdlClose(zvPendingRequest* pending) {
  EndRequesterProcess(pending);
  CancelAnswer(pending);
}

const zvRequesterBackend SdlRequesters = {"sdl", SdlServes, SdlStart, SdlPoll, SdlClose};
