// InKeyStr: a line typed on the keyboard, echoed at the text cursor as it
// is typed, then printed once as a whole.
//
// Layers are on for the whole input, so each accepted character's echo is
// a PRINT layer of its own. A backspace takes the top-most PRINT layer back
// with a redraw; at the end one PRINT layer per echo goes without a redraw,
// the layers flag is put back, and the line is printed once from where the
// input began. A character whose echo drew nothing (a space: print mode
// trims trailing spaces) made no layer, so none is taken back for it; the
// layers the script made before stay.
#include <cstdlib>
#include <cstring>

#include "base/error_codes.h"
#include "base/owned_memory.h"
#include "gfx/position.h"
#include "libs/text/text_commands.h"
#include "libs/text/text_constants.h"
#include "objects/draw_target.h"
#include "objects/store.h"
#include "objects/text_format.h"
#include "objects/text_state.h"
#include "player/event_pump.h"
#include "player/event_queue.h"
#include "platform/input/host_keys.h"
#include "platform/locale/graphic_chars.h"
#include "platform/system/waits.h"
#include "player/runtime.h"
#include "vm/api.h"
#include "vm/state.h"

namespace {

enum { MAX_TYPED = 1024 };

// Where the cursor stood before a typed character, and whether its echo
// made a layer.
struct zvTypedPlace {
  int32_t x, y;
  bool layered;
};

struct zvLineInput {
  char typed[MAX_TYPED + 1];
  char stars[MAX_TYPED + 1];
  zvTypedPlace* places;  // MAX_TYPED entries
  int32_t count;          // characters typed
};

bool IsLetter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(int c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(int c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool Accepts(int32_t filter, int c) {
  switch (filter) {
    case INPUT_ALL: return c == ' ' || IsGraphicChar(c);
    case INPUT_ALPHANUMERICAL: return c == ' ' || IsLetter(c) || IsDigit(c);
    case INPUT_ALPHABETICAL: return c == ' ' || IsLetter(c);
    case INPUT_NUMERICAL: return IsDigit(c);
    case INPUT_HEXNUMERICAL: return IsHexDigit(c);
    default: return false;
  }
}

void RemoveTopPrintLayer(VmThread* L, int redraw) {
  if (TextLayerHooks.removeTopPrintLayer) TextLayerHooks.removeTopPrintLayer(L, redraw);
}

int32_t LayerCount() { return CurrentTarget ? CurrentTarget->layers.count : 0; }

int PrintTyped(VmThread* L, const char* text) {
  return FormatText(L, ZV_TEXT_PRINT_MODE, 0, text, 0, 0, 0, POS_LEFT, 1);
}

// One accepted character: echoed at the cursor, whose place is kept for a
// backspace.
int Type(VmThread* L, zvLineInput* in, int c, int password) {
  zvTypedPlace* place = &in->places[in->count];
  *place = {TextCursor.x, TextCursor.y, false};
  in->typed[in->count] = (char)c;
  in->stars[in->count] = '*';
  in->count++;
  char shown[2] = {password ? '*' : (char)c, 0};
  int32_t layersBefore = LayerCount();
  int error = PrintTyped(L, shown);
  place->layered = LayerCount() > layersBefore;
  return error;
}

void Backspace(VmThread* L, zvLineInput* in) {
  if (in->count == 0) return;
  in->count--;
  in->typed[in->count] = 0;
  in->stars[in->count] = 0;
  const zvTypedPlace& place = in->places[in->count];
  if (place.layered) RemoveTopPrintLayer(L, 1);
  TextCursor.x = place.x;
  TextCursor.y = place.y;
}

// Reads one batch of queued events; true when the input is complete.
bool ReadKeys(VmThread* L, zvLineInput* in, int32_t filter, int32_t maximum, int password, int* error) {
  bool done = false;
  zvInputEvent ev;
  for (int i = 0; !*error && (i = ReadQueuedEvent(L, i, &ev)) != 0;) {
    if (ev.type != ZV_EVENT_KEY || ev.a == 0) continue;
    int32_t key = ev.c;
    switch (key) {
      case ZV_KEY_BACKSPACE: Backspace(L, in); continue;
      case ZV_KEY_ENTER:
      case ZV_KEY_RETURN:
        TextCursor.x = TextCursor.leftMargin;
        TextCursor.y += CurrentFont ? CurrentFont->height : 0;
        done = true;
        continue;
      case ZV_KEY_TAB:
      case ZV_KEY_SPACE: key = ' '; break;
      default: break;
    }
    if (key < 0 || key > 255) continue;
    if (maximum != 0 && in->count >= maximum) continue;
    if (!Accepts(filter, key)) continue;
    if (in->count >= MAX_TYPED) return true;
    *error = Type(L, in, key, password);
  }
  return done;
}

}  // namespace

VmCommandResult TextInKeyStr(VmThread* L) {
  CheckArgCount(L, 1, 3);
  int32_t filter = CheckIntArg(L, 1);
  int32_t maximum = GetOptionalIntArg(L, 2, 0);
  int password = GetOptionalIntArg(L, 3, 0) != 0;
  int32_t refused = DisplayTargetRefusal(false);
  if (refused) return refused;
  zvOwnedMemory<zvLineInput> input((zvLineInput*)calloc(1, sizeof(zvLineInput)));
  zvOwnedMemory<zvTypedPlace> places((zvTypedPlace*)calloc(MAX_TYPED, sizeof(zvTypedPlace)));
  zvLineInput* in = input.get();
  if (!in || !places) return ZV_ERR_OUT_OF_MEMORY;
  in->places = places.get();
  int32_t layersWere = DrawTarget.layersOn;
  DrawTarget.layersOn = 1;
  int32_t startX = TextCursor.x, startY = TextCursor.y;

  int error = 0;
  for (bool done = false; !done && !error;) {
    PumpEvents(L, nullptr);
    if (vmEngine.QuitFlag) break;
    ExpireQueuedEvents();
    {
      std::lock_guard<std::recursive_mutex> hold(*EventQueue.lock);
      done = ReadKeys(L, in, filter, maximum, password, &error);
      RemoveQueuedEvents(L, -1, 0);
    }
    if (!done && !error) WaitForSignals(L, 0);
  }

  for (int32_t k = 0; k < in->count; k++)
    if (in->places[k].layered) RemoveTopPrintLayer(L, 0);
  DrawTarget.layersOn = layersWere;
  TextCursor.x = startX;
  TextCursor.y = startY;
  if (!error && in->count > 0) error = PrintTyped(L, password ? in->stars : in->typed);
  if (!error) VmPushStringLen(L, in->typed, (size_t)in->count);
  return error ? (VmCommandResult)error : 1;
}
