// What the keyboard does in the player's own boxes (message_box_program.h):
// which button has the focus and, in a list box, which row is chosen.
// Tab and Shift+Tab go round the buttons, Left and Right move along them,
// Up, Down, Home and End move the chosen row; Return (or the space bar)
// takes the focused button, Escape the rightmost one.
#pragma once

struct zvBoxChoice {
  int buttons;  // at least 1
  int button;   // the focused one, 0 the leftmost
  int rows;     // 0: no list
  int row;      // the chosen row
};

enum zvBoxKey {
  ZV_BOX_KEY_TAB,
  ZV_BOX_KEY_BACKTAB,
  ZV_BOX_KEY_LEFT,
  ZV_BOX_KEY_RIGHT,
  ZV_BOX_KEY_UP,
  ZV_BOX_KEY_DOWN,
  ZV_BOX_KEY_HOME,
  ZV_BOX_KEY_END,
  ZV_BOX_KEY_RETURN,
  ZV_BOX_KEY_ESCAPE,
};

enum zvBoxAction {
  ZV_BOX_UNCHANGED,  // nothing to draw anew
  ZV_BOX_MOVED,      // the focus or the row moved
  ZV_BOX_CHOSEN,     // the box is answered with choice->button (and choice->row)
};

// The focus on the first button and, in a list, the row given (clamped).
zvBoxChoice StartBoxChoice(int buttons, int rows, int row);
int BoxKey(zvBoxChoice* choice, int key);
