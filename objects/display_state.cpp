// The text state set aside while another target than the display is selected.
#include "objects/draw_target.h"
#include "player/broker.h"

// A single saved slot; its active flag keeps a second select from overwriting what the first one
// saved.
zvSavedDisplayState SavedDisplayState;
VmThread* DrawThread = nullptr;

// Only the first call after a restore saves anything. The layers flag is kept for BGPic targets
// and cleared for brush targets. The cursor then goes to 0, 0 and the margins span the target,
// e.g. width 64 gives margins 0 to 63.
void SaveDisplayState(int32_t kind, int32_t width) {
  zvSavedDisplayState& s = SavedDisplayState;
  if (s.active) return;
  s.active = 1;
  s.layersOn = DrawTarget.layersOn;
  if (kind != OBJ_BGPIC) DrawTarget.layersOn = 0;
  // Without a thread only the layers flag is saved.
  if (DrawThread == nullptr) return;
  GetAttributes(DrawThread, {{ZVA_CURSOR_X, &s.cursorX},
                             {ZVA_CURSOR_Y, &s.cursorY},
                             {ZVA_LEFT_MARGIN, &s.leftMargin},
                             {ZVA_RIGHT_MARGIN, &s.rightMargin}});
  SetAttributes(DrawThread, {{ZVA_CURSOR_X, 0},
                             {ZVA_CURSOR_Y, 0},
                             {ZVA_LEFT_MARGIN, 0},
                             {ZVA_RIGHT_MARGIN, width - 1}});
}

// Overwrites the saved text state without changing active, so RestoreDisplayState later applies
// these values.
void SetSavedDisplayState(int32_t cursorX, int32_t cursorY, int32_t left, int32_t right) {
  SavedDisplayState.cursorX = cursorX;
  SavedDisplayState.cursorY = cursorY;
  SavedDisplayState.leftMargin = left;
  SavedDisplayState.rightMargin = right;
}

// Clears active unconditionally, so the next SaveDisplayState saves afresh.
void RestoreDisplayState() {
  zvSavedDisplayState& s = SavedDisplayState;
  s.active = 0;
  DrawTarget.layersOn = s.layersOn;
  if (DrawThread == nullptr) return;
  SetAttributes(DrawThread, {{ZVA_CURSOR_X, s.cursorX},
                             {ZVA_CURSOR_Y, s.cursorY},
                             {ZVA_LEFT_MARGIN, s.leftMargin},
                             {ZVA_RIGHT_MARGIN, s.rightMargin}});
}
