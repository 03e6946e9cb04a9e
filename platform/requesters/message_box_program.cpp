// The message box program: the player's own box (x11_box.h), alone in a
// process group the player made for it.
#include "platform/requesters/message_box_program.h"

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/requesters/requester_backend.h"
#include "platform/requesters/requester_text.h"
#include "platform/requesters/x11_box.h"

enum { ZV_MAX_BOX_BUTTONS = 32, ZV_MAX_BOX_ROWS = 4096 };

static const char* BoxProgram = nullptr;

void SetMessageBoxProgram(const char* path) { BoxProgram = path; }

const char* MessageBoxProgram() { return BoxProgram; }

bool IsMessageBoxStart(int argc, char** argv) {
  return argc >= 4 && argc <= 7 && argv[0] != nullptr && std::strcmp(argv[0], kMessageBoxName) == 0;
}

// An end takes the whole process group, which the player made for this
// program alone.
static void EndGroup(int number) {
  (void)number;
  kill(0, SIGKILL);
}

// The items of a list between the separators, as Latin-1.
static std::vector<std::string> Items(const char* utf8, char separator) {
  std::vector<std::string> items;
  const char* item = utf8;
  for (;;) {
    const char* end = std::strchr(item, separator);
    size_t length = end != nullptr ? size_t(end - item) : std::strlen(item);
    items.push_back(Utf8ToLatin1(std::string(item, length)));
    if (end == nullptr) break;
    item = end + 1;
  }
  return items;
}

void RunMessageBoxProgram(int argc, char** argv) {
  if (getpgrp() == getpid()) {
    struct sigaction action {};
    action.sa_handler = EndGroup;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    // A player that ends without closing the box (killed) takes it along.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
  }
  zvBoxContent content{};
  content.title = argv[1];
  content.text = Utf8ToLatin1(argv[2]);
  content.buttons = Items(argv[3], '|');
  if (content.buttons.size() > ZV_MAX_BOX_BUTTONS) _exit(2);
  // A list box has two arguments more than a message box, and either may
  // name the window it belongs to.
  bool list = argc >= 6;
  if (argc == 5 || argc == 7) content.parent = std::strtoul(argv[argc - 1], nullptr, 10);
  if (list) {
    content.rows = Items(argv[4], '\n');
    content.row = std::atoi(argv[5]);
    if (content.rows.size() > ZV_MAX_BOX_ROWS) _exit(2);
  }
  zvBoxChoice choice{};
  if (ShowX11Box(&content, &choice) != 0) _exit(2);
  int number = ButtonNumber(choice.button, choice.buttons);
  if (list) {
    std::printf("%d %d\n", number, choice.row);
  } else {
    std::printf("%d\n", number);
  }
  std::fflush(stdout);
  // Nothing of the player was started: nothing to clean up.
  _exit(0);
}
