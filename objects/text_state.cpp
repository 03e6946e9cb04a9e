// The shared text state and its start values.
#include "objects/text_state.h"

zvTextStyle TextStyle = InitialTextStyle();
zvTextCursor TextCursor;
zvTabStops TabStops;
zvFont* CurrentFont;

zvTextStyle InitialTextStyle() {
  return {ZV_STYLE_NORMAL, 0xFFFFFF, 0x000000, 0x0093DD, 4, ZV_SHADOW_SOUTHEAST, 2};
}

void ResetTextState() {
  TextStyle = InitialTextStyle();
  TextCursor = {};
  TabStops = {};
}
