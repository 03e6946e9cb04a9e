// The keyboard in the player's own boxes: which button has the focus and
// which row is chosen after a run of keys, and when the box is answered.
#include "platform/requesters/box_choice.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// One table row: a box of buttons with an optional list, the keys pressed in order, and where the
// focus, the row and the last key's answer should end.
struct KeysCase {
  const char* what;
  // With rows 0 there is no list. A start row past the list is held to its last row: 5 rows
  // starting at 9 begin on row 4.
  int buttons, rows, row;  // the box
  std::vector<int> keys;
  int button, chosenRow;  // where the focus and the row end
  int lastAction;         // what the last key did
};

TEST(BoxChoice, KeysMoveTheFocusAndTheRow) {
  const KeysCase cases[] = {
      {"the first button to start", 3, 0, 0, {}, 0, 0, ZV_BOX_UNCHANGED},
      {"Tab to the next", 3, 0, 0, {ZV_BOX_KEY_TAB}, 1, 0, ZV_BOX_MOVED},
      {"Tab round from the last", 3, 0, 0, {ZV_BOX_KEY_TAB, ZV_BOX_KEY_TAB, ZV_BOX_KEY_TAB}, 0, 0, ZV_BOX_MOVED},
      {"Shift+Tab round from the first", 3, 0, 0, {ZV_BOX_KEY_BACKTAB}, 2, 0, ZV_BOX_MOVED},
      {"Right along", 3, 0, 0, {ZV_BOX_KEY_RIGHT, ZV_BOX_KEY_RIGHT}, 2, 0, ZV_BOX_MOVED},
      {"Right stops at the last", 3, 0, 0, {ZV_BOX_KEY_RIGHT, ZV_BOX_KEY_RIGHT, ZV_BOX_KEY_RIGHT}, 2, 0,
       ZV_BOX_UNCHANGED},
      {"Left stops at the first", 3, 0, 0, {ZV_BOX_KEY_LEFT}, 0, 0, ZV_BOX_UNCHANGED},
      {"Return takes the focused", 3, 0, 0, {ZV_BOX_KEY_TAB, ZV_BOX_KEY_RETURN}, 1, 0, ZV_BOX_CHOSEN},
      {"Escape takes the rightmost", 3, 0, 0, {ZV_BOX_KEY_ESCAPE}, 2, 0, ZV_BOX_CHOSEN},
      {"one button: Tab stays", 1, 0, 0, {ZV_BOX_KEY_TAB}, 0, 0, ZV_BOX_UNCHANGED},
      {"no list: Down does nothing", 2, 0, 0, {ZV_BOX_KEY_DOWN}, 0, 0, ZV_BOX_UNCHANGED},
      {"the list starts on its row", 2, 5, 3, {}, 0, 3, ZV_BOX_UNCHANGED},
      {"a row past the list starts on the last", 2, 5, 9, {}, 0, 4, ZV_BOX_UNCHANGED},
      {"Down and Up", 2, 5, 3, {ZV_BOX_KEY_DOWN, ZV_BOX_KEY_UP, ZV_BOX_KEY_UP}, 0, 2, ZV_BOX_MOVED},
      {"Down stops at the last row", 2, 5, 4, {ZV_BOX_KEY_DOWN}, 0, 4, ZV_BOX_UNCHANGED},
      {"Home and End", 2, 5, 2, {ZV_BOX_KEY_END, ZV_BOX_KEY_HOME}, 0, 0, ZV_BOX_MOVED},
      {"the row stays when the focus moves", 2, 5, 2, {ZV_BOX_KEY_TAB, ZV_BOX_KEY_RETURN}, 1, 2, ZV_BOX_CHOSEN},
  };
  // Each case starts a fresh choice, so nothing carries over from one case to the next.
  for (const KeysCase& c : cases) {
    zvBoxChoice choice = StartBoxChoice(c.buttons, c.rows, c.row);
    // An empty key run leaves this initial value, which is why no keys expects ZV_BOX_UNCHANGED.
    int action = ZV_BOX_UNCHANGED;
    // Only the final key's action is kept. For Right three times on 3 buttons, the focus moves to
    // 1, then 2, and the third press stays on 2 and returns ZV_BOX_UNCHANGED.
    for (int key : c.keys) action = BoxKey(&choice, key);
    EXPECT_EQ(choice.button, c.button) << c.what;
    EXPECT_EQ(choice.row, c.chosenRow) << c.what;
    EXPECT_EQ(action, c.lastAction) << c.what;
  }
}

}  // namespace
