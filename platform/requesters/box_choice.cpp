// The keyboard in the player's own boxes.
#include "platform/requesters/box_choice.h"

// The result is only meaningful when low <= high.
static int Clamp(int value, int low, int high) { return value < low ? low : value > high ? high : value; }

// The button count is raised to at least 1 so the modulo in BoxKey never divides by zero. The row
// is clamped into the list, or 0 when there is no list.
zvBoxChoice StartBoxChoice(int buttons, int rows, int row) {
  zvBoxChoice choice{};
  choice.buttons = buttons < 1 ? 1 : buttons;
  choice.rows = rows < 0 ? 0 : rows;
  choice.row = choice.rows > 0 ? Clamp(row, 0, choice.rows - 1) : 0;
  return choice;
}

static int MoveButton(zvBoxChoice* choice, int button) {
  if (button == choice->button) return ZV_BOX_UNCHANGED;
  choice->button = button;
  return ZV_BOX_MOVED;
}

static int MoveRow(zvBoxChoice* choice, int row) {
  if (choice->rows == 0) return ZV_BOX_UNCHANGED;
  row = Clamp(row, 0, choice->rows - 1);
  if (row == choice->row) return ZV_BOX_UNCHANGED;
  choice->row = row;
  return ZV_BOX_MOVED;
}

int BoxKey(zvBoxChoice* choice, int key) {
  int count = choice->buttons;
  switch (key) {
    // Tab wraps round: with 3 buttons, Tab from button 2 goes to 0. Backtab adds count first, so
    // from 0 it goes to (0+3-1)%3 = 2 and never below zero.
    case ZV_BOX_KEY_TAB: return MoveButton(choice, (choice->button + 1) % count);
    case ZV_BOX_KEY_BACKTAB: return MoveButton(choice, (choice->button + count - 1) % count);
    // Left and Right stop at the ends instead of wrapping.
    case ZV_BOX_KEY_LEFT: return MoveButton(choice, Clamp(choice->button - 1, 0, count - 1));
    case ZV_BOX_KEY_RIGHT: return MoveButton(choice, Clamp(choice->button + 1, 0, count - 1));
    case ZV_BOX_KEY_UP: return MoveRow(choice, choice->row - 1);
    case ZV_BOX_KEY_DOWN: return MoveRow(choice, choice->row + 1);
    case ZV_BOX_KEY_HOME: return MoveRow(choice, 0);
    // With no list, MoveRow returns before clamping, so rows-1 = -1 is never stored.
    case ZV_BOX_KEY_END: return MoveRow(choice, choice->rows - 1);
    case ZV_BOX_KEY_RETURN: return ZV_BOX_CHOSEN;
    // Escape focuses the rightmost button, which ButtonNumber maps to 0.
    case ZV_BOX_KEY_ESCAPE: choice->button = count - 1; return ZV_BOX_CHOSEN;
    default: return ZV_BOX_UNCHANGED;
  }
}
