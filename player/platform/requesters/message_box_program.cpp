// The message box program: one SDL message box without a parent window.
#include "player/platform/requesters/message_box_program.h"

#include <SDL.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "player/platform/requesters/requester_backend.h"

enum { ZV_MAX_BOX_BUTTONS = 32 };

static const char* BoxProgram = nullptr;

void SetMessageBoxProgram(const char* path) { BoxProgram = path; }

const char* MessageBoxProgram() { return BoxProgram; }

bool IsMessageBoxStart(int argc, char** argv) {
  return argc == 4 && argv[0] != nullptr && std::strcmp(argv[0], kMessageBoxName) == 0;
}

// SDL may show the box from a child of its own: an end takes the whole
// process group, which the player made for this program alone.
static void EndGroup(int number) {
  (void)number;
  kill(0, SIGKILL);
}

void RunMessageBoxProgram(int argc, char** argv) {
  (void)argc;
  if (getpgrp() == getpid()) {
    struct sigaction action {};
    action.sa_handler = EndGroup;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    // A player that ends without closing the box (killed) takes it along.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
  }
  const char* labels = argv[3];
  int count = CountButtons(labels);
  if (count > ZV_MAX_BOX_BUTTONS) _exit(2);
  std::string names[ZV_MAX_BOX_BUTTONS];
  SDL_MessageBoxButtonData buttons[ZV_MAX_BOX_BUTTONS];
  const char* item = labels;
  for (int i = 0; i < count; i++) {
    const char* bar = std::strchr(item, '|');
    names[i] = bar != nullptr ? std::string(item, size_t(bar - item)) : std::string(item);
    item = bar != nullptr ? bar + 1 : item + std::strlen(item);
    Uint32 flags = 0;
    if (i == 0) flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
    if (i == count - 1) flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    buttons[i] = SDL_MessageBoxButtonData{flags, ButtonNumber(i, count), names[i].c_str()};
  }
  SDL_MessageBoxData data{SDL_MESSAGEBOX_INFORMATION, nullptr, argv[1], argv[2], count, buttons, nullptr};
  int chosen = -1;
  if (SDL_ShowMessageBox(&data, &chosen) != 0) _exit(2);
  std::printf("%d\n", chosen);
  std::fflush(stdout);
  // Nothing of the player was started: nothing to clean up.
  _exit(0);
}
