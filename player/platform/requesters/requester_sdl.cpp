// SDL2 message boxes on the display's window, for message boxes and the
// script's requesters with buttons. SDL shows them modally and returns the
// choice, so they are finished when they start.
#include <SDL.h>

#include <cstring>

#include "player/platform/requesters/requester_backend.h"
#include "player/platform/requesters/requester_text.h"
#include "player/platform/requesters/requesters.h"

enum { ZV_MAX_MESSAGE_BUTTONS = 32 };

static bool SdlServes(const zvRequest* request) {
  // SDL would show its box through a helper of its own even on a headless
  // driver's window, where no user sees it.
  if (RequesterWindow() == nullptr || HeadlessVideoDriver()) return false;
  return request->kind == ZV_REQUEST_MESSAGE || request->kind == ZV_REQUEST_SYSTEM;
}

static bool SdlStart(const zvRequest* request, zvPendingRequest* pending) {
  *pending = zvPendingRequest{};
  pending->kind = request->kind;
  pending->fd = -1;
  int count = CountButtons(request->buttons);
  if (count > ZV_MAX_MESSAGE_BUTTONS) return false;
  std::string labels[ZV_MAX_MESSAGE_BUTTONS];
  const char* item = request->buttons != nullptr ? request->buttons : "";
  for (int i = 0; i < count; i++) {
    const char* bar = std::strchr(item, '|');
    std::string label = bar != nullptr ? std::string(item, size_t(bar - item)) : std::string(item);
    labels[i] = Latin1ToUtf8(label.c_str());
    item = bar != nullptr ? bar + 1 : item + std::strlen(item);
  }
  SDL_MessageBoxButtonData buttons[ZV_MAX_MESSAGE_BUTTONS];
  for (int i = 0; i < count; i++) {
    Uint32 flags = 0;
    if (i == 0) flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
    if (i == count - 1) flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    buttons[i] = SDL_MessageBoxButtonData{flags, ButtonNumber(i, count), labels[i].c_str()};
  }
  std::string title = Latin1ToUtf8(request->title);
  std::string text = Latin1ToUtf8(request->text);
  SDL_MessageBoxData data{SDL_MESSAGEBOX_INFORMATION, static_cast<SDL_Window*>(RequesterWindow()),
                          title.c_str(), text.c_str(), count, buttons, nullptr};
  int chosen = 0;
  if (SDL_ShowMessageBox(&data, &chosen) != 0) return false;
  CancelAnswer(pending);
  pending->answer.status = 1;
  pending->answer.button = chosen >= 0 && chosen < count ? chosen : 0;
  return true;
}

static void SdlClose(zvPendingRequest* pending) { CancelAnswer(pending); }

const zvRequesterBackend SdlRequesters = {"sdl", SdlServes, SdlStart, PollFinished, SdlClose};
