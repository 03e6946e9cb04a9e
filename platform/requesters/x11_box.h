// The player's own box on an X display: a text, a row of buttons and, for
// the screen-mode requester, a list to choose a row from. Drawn with
// Xlib's core fonts (Latin-1, the program's own character set), it takes
// the keyboard focus as soon as it is viewable, with a window manager or
// without one, and again on a click; the keyboard moves among its buttons
// and rows as box_choice.h says, the focused button marked. A box that
// belongs to a window is a modal dialog of it: a window manager keeps it
// above that window, and gives it the focus the window is given.
#pragma once

#include <string>
#include <vector>

#include "platform/requesters/box_choice.h"

struct zvBoxContent {
  std::string title;                 // the window's title (UTF-8)
  std::string text;                  // Latin-1, lines end at "\n"
  std::vector<std::string> buttons;  // Latin-1, from the left; at least one
  std::vector<std::string> rows;     // a list's rows (Latin-1); none for a message box
  int row;                           // the row chosen when it opens
  unsigned long parent;              // the X window it belongs to, or 0
};

// Shows the box on the display DISPLAY names until the user answers it:
// 0 with the answer in *choice (a close from the window manager as Escape),
// -1 when it cannot be shown (no server, no font).
int ShowX11Box(const zvBoxContent* content, zvBoxChoice* choice);
