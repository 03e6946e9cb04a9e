// InKeyStr: a line typed on the keyboard, echoed at the text cursor as it
// is typed, then printed once as a whole.
//
// Each accepted character is echoed through the formatter. The echo's
// drawing is watched through the text target: with layers on it is a PRINT
// layer, removed again for a backspace and at the end, one removal per
// layer the echo made. With layers off the echo draws straight into the
// target, so the pixels it covers are kept and put back instead.
#include <cstdlib>
#include <cstring>

#include "gfx/position.h"
#include "gfx/raster.h"
#include "libs/text_commands.h"
#include "libs/text_constants.h"
#include "objects/blit_rect.h"
#include "objects/draw_target.h"
#include "objects/text_format.h"
#include "objects/text_state.h"
#include "player/event_pump.h"
#include "player/event_queue.h"
#include "player/platform/input/host_keys.h"
#include "player/platform/locale/graphic_chars.h"
#include "player/platform/system/waits.h"
#include "player/runtime.h"
#include "vm/api.h"
#include "vm/state.h"

namespace {

enum { MAX_TYPED = 1024, OUT_OF_MEMORY = 1000 };

// One echoed character: where the cursor stood before it, how many pictures
// it drew, and (without layers) the target's pixels under its picture.
struct zvEcho {
  int32_t cursorX, cursorY;
  int32_t draws;
  zvBitmap* under;
  int32_t x, y, width, height;
};

struct zvLineInput {
  char typed[MAX_TYPED + 1];
  char stars[MAX_TYPED + 1];
  zvEcho* echoes;      // MAX_TYPED entries
  int32_t count;       // characters typed
  zvEcho* echo;        // the echo being drawn, or null
  bool layers;         // the layer store takes the echoes
  zvTextTarget outer;  // the target the echoes go to in the end
};

zvLineInput* Input;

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

// The bitmap that drawing without layers changes.
zvBitmap* DrawnBitmap() { return DrawTarget.targetBitmap ? DrawTarget.targetBitmap : DisplayBackStore; }

// Keeps the pixels of (x, y, w, h) that the echo is about to cover, clipped
// to the bitmap drawn into. Only the first picture of an echo is kept: the
// formatter draws one picture per text.
void KeepPixelsUnder(zvEcho* e, int32_t x, int32_t y, int32_t w, int32_t h) {
  zvBitmap* source = DrawnBitmap();
  if (e->under || !source) return;
  int32_t x0 = x < 0 ? 0 : x, y0 = y < 0 ? 0 : y;
  int64_t x1 = (int64_t)x + w, y1 = (int64_t)y + h;
  if (x1 > source->Width) x1 = source->Width;
  if (y1 > source->Height) y1 = source->Height;
  if (x1 <= x0 || y1 <= y0) return;
  e->under = AllocScreenBitmap((int32_t)(x1 - x0), (int32_t)(y1 - y0));
  if (!e->under) return;
  e->x = x0;
  e->y = y0;
  e->width = (int32_t)(x1 - x0);
  e->height = (int32_t)(y1 - y0);
  BlitBitmap(source, x0, y0, e->under, 0, 0, e->width, e->height);
}

int WatchingDraw(VmThread* L, int32_t kind, int32_t x, int32_t y, zvTextGraphics* g) {
  zvEcho* e = Input ? Input->echo : nullptr;
  if (e) {
    e->draws++;
    if (!Input->layers) KeepPixelsUnder(e, x, y, g->visibleWidth, g->height);
  }
  if (Input && Input->outer.draw) return Input->outer.draw(L, kind, x, y, g);
  FreeTextGraphics(g);
  return 0;
}

// Takes an echo off the target: its layers (top-most first), or its pixels.
void Unecho(VmThread* L, zvEcho* e, int redraw) {
  if (Input->layers) {
    for (; e->draws > 0; e->draws--) TextLayerHooks.removeTopPrintLayer(L, redraw);
    return;
  }
  const zvBGPic* t = CurrentTarget;
  if (e->under && t)
    BlitRect(e->under, 0, 0, DrawTarget.targetBitmap, e->x, e->y, e->width, e->height, e->width, e->height,
             t->width, t->height, BLIT_BACKSTORE, nullptr, nullptr);
  DisposeBitmap(e->under);
  *e = {};
}

int PrintTyped(VmThread* L, const char* text) {
  return FormatText(L, ZV_TEXT_PRINT_MODE, 0, text, 0, 0, 0, POS_LEFT, 1);
}

// One accepted character: echoed at the cursor, whose place is kept for a
// backspace.
int Type(VmThread* L, int c, int password) {
  zvLineInput* in = Input;
  zvEcho* e = &in->echoes[in->count];
  *e = {};
  e->cursorX = TextCursor.x;
  e->cursorY = TextCursor.y;
  in->typed[in->count] = (char)c;
  in->stars[in->count] = '*';
  in->count++;
  char shown[2] = {password ? '*' : (char)c, 0};
  in->echo = e;
  int error = PrintTyped(L, shown);
  in->echo = nullptr;
  return error;
}

void Backspace(VmThread* L) {
  zvLineInput* in = Input;
  if (in->count == 0) return;
  in->count--;
  in->typed[in->count] = 0;
  in->stars[in->count] = 0;
  zvEcho* e = &in->echoes[in->count];
  Unecho(L, e, 1);
  TextCursor.x = e->cursorX;
  TextCursor.y = e->cursorY;
}

// Reads one batch of queued events; true when the input is complete.
bool ReadKeys(VmThread* L, int32_t filter, int32_t maximum, int password, int* error) {
  bool done = false;
  zvInputEvent ev;
  for (int i = 0; !*error && (i = ReadQueuedEvent(L, i, &ev)) != 0;) {
    if (ev.type != ZV_EVENT_KEY || ev.a == 0) continue;
    int32_t key = ev.c;
    switch (key) {
      case ZV_KEY_BACKSPACE: Backspace(L); continue;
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
    if (maximum != 0 && Input->count >= maximum) continue;
    if (!Accepts(filter, key)) continue;
    if (Input->count >= MAX_TYPED) return true;
    *error = Type(L, key, password);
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
  zvLineInput* in = (zvLineInput*)calloc(1, sizeof(zvLineInput));
  zvEcho* echoes = (zvEcho*)calloc(MAX_TYPED, sizeof(zvEcho));
  if (!in || !echoes) {
    free(in);
    free(echoes);
    return OUT_OF_MEMORY;
  }
  in->echoes = echoes;
  // With layers on, each echo is a PRINT layer and is taken back as one;
  // with layers off the pixels under it are kept and put back.
  in->layers = TextLayerHooks.removeTopPrintLayer != nullptr && DrawTarget.layersOn;
  in->outer = TextTarget;
  int32_t layersWere = DrawTarget.layersOn;
  int32_t startX = TextCursor.x, startY = TextCursor.y;
  // An input started from inside the pump's work runs to its end within
  // this one's wait, whose echo is not being drawn meanwhile.
  zvLineInput* enclosing = Input;
  Input = in;
  TextTarget.draw = WatchingDraw;

  int error = 0;
  for (bool done = false; !done && !error;) {
    PumpEvents(L, nullptr);
    if (vmEngine.QuitFlag) break;
    ExpireQueuedEvents();
    {
      std::lock_guard<std::recursive_mutex> hold(*EventQueue.lock);
      done = ReadKeys(L, filter, maximum, password, &error);
      RemoveQueuedEvents(L, -1, 0);
    }
    if (!done && !error) WaitForSignals(L, 0);
  }

  for (int32_t k = in->count - 1; k >= 0; k--) Unecho(L, &in->echoes[k], 0);
  TextTarget = in->outer;
  Input = enclosing;
  DrawTarget.layersOn = layersWere;
  TextCursor.x = startX;
  TextCursor.y = startY;
  if (!error && in->count > 0) error = PrintTyped(L, password ? in->stars : in->typed);
  if (!error) VmPushStringLen(L, in->typed, (size_t)in->count);
  free(echoes);
  free(in);
  return error ? (VmCommandResult)error : 1;
}
