// Translation of SDL's events for the event pump.
#include "platform/input/host_events.h"

#include "platform/display/display_host.h"
#include "platform/display/host_values.h"
#include "platform/display/x11_host.h"
#include "platform/input/event_kinds.h"
#include "platform/input/host_keys.h"
#include "platform/locale/graphic_chars.h"
#include "platform/system/clock.h"
#include "platform/system/host_trace.h"
#include "platform/system/signals.h"
#include "platform/system/system_time.h"
#include "vm/state.h"

// Keys pressed whose release must give the same key id (the character a
// key gave depends on the qualifiers at the press), with the qualifiers of
// the press: a command key let go just before the key still counts. A key
// the player took for itself (command+H, command+Return) is held with key
// id 0 and taken set: neither its press nor its release reaches the script.
struct zvHeldKey {
  SDL_Keycode sym;
  int32_t keyId;
  int32_t qualifier;
  bool taken;
};
enum { ZV_HELD_KEYS = 32 };
static zvHeldKey HeldKeys[ZV_HELD_KEYS];
// A press that waits for the text event that tells its character; the
// text of a taken press is dropped.
static SDL_Keycode PendingSym = SDLK_UNKNOWN;
static int32_t PendingQualifier = 0;
static bool PendingTaken = false;

void ResetHostKeys() {
  for (zvHeldKey& k : HeldKeys) k = zvHeldKey{SDLK_UNKNOWN, 0, 0, false};
  PendingSym = SDLK_UNKNOWN;
  PendingTaken = false;
}

static void HoldKey(SDL_Keycode sym, int32_t keyId, int32_t qualifier, bool taken = false) {
  for (zvHeldKey& k : HeldKeys) {
    if (k.sym == sym || k.sym == SDLK_UNKNOWN) {
      k = zvHeldKey{sym, keyId, qualifier, taken};
      return;
    }
  }
  HeldKeys[0] = zvHeldKey{sym, keyId, qualifier, taken};
}

// The held press of the key, or NULL.
static zvHeldKey* FindHeldKey(SDL_Keycode sym) {
  if (sym == SDLK_UNKNOWN) return nullptr;
  for (zvHeldKey& k : HeldKeys)
    if (k.sym == sym) return &k;
  return nullptr;
}

// The trace's name of an event kind: the window's as the script's labels
// name them, the mouse's and the keyboard's as plain words.
static const char* EventKindName(int32_t type) {
  switch (type) {
    case ZV_EVENT_LEFT_MOUSE: return "leftmouse";
    case ZV_EVENT_RIGHT_MOUSE: return "rightmouse";
    case ZV_EVENT_KEY: return "key";
    case ZV_EVENT_WINDOW_MOVED: return "movewindow";
    case ZV_EVENT_WINDOW_RESIZED: return "sizewindow";
    case ZV_EVENT_INACTIVE: return "inactivewindow";
    case ZV_EVENT_CLOSE: return "closewindow";
    case ZV_EVENT_ACTIVE: return "activewindow";
    case ZV_EVENT_HIDDEN: return "hidewindow";
    case ZV_EVENT_SHOWN: return "showwindow";
    default: return "unknown";
  }
}

static void (*EventSink)(int32_t type, int32_t a, int32_t b, int32_t c) = nullptr;

void SetEventSink(void (*sink)(int32_t type, int32_t a, int32_t b, int32_t c)) { EventSink = sink; }

void QueueHostEvent(int32_t type, int32_t a, int32_t b, int32_t c) {
  if (EventSink != nullptr) EventSink(type, a, b, c);
  TraceHost("event %s %d %d %d\n", EventKindName(type), int(a), int(b), int(c));
}

static int32_t ButtonQualifier() {
  int32_t q = 0;
  if (LeftButtonDown) q |= ZV_QUAL_LEFTBUTTON;
  if (RightButtonDown) q |= ZV_QUAL_RBUTTON;
  return q;
}

static void KeyEvent(int32_t pressed, int32_t qualifier, int32_t keyId, zvPumpPass* pass) {
  if (keyId <= 0 || keyId >= ZV_KEY_STATES) return;
  SetKeyState(keyId, pressed);
  QueueHostEvent(ZV_EVENT_KEY, pressed, qualifier, keyId);
  if (keyId == ZV_KEY_ESC) pass->escapeKey = 1;
}

static void FlushPendingKey(zvPumpPass* pass) {
  if (PendingSym == SDLK_UNKNOWN) return;
  SDL_Keycode sym = PendingSym;
  PendingSym = SDLK_UNKNOWN;
  if (PendingTaken) {
    PendingTaken = false;
    return;
  }
  if (sym > 0 && sym <= 0xFF && IsGraphicChar(int(sym))) {
    HoldKey(sym, int32_t(sym), PendingQualifier);
    KeyEvent(1, PendingQualifier, int32_t(sym), pass);
  }
}

static int32_t KeyQualifier(const SDL_KeyboardEvent& k) {
  int32_t q = QualifierOfMods(k.keysym.mod) | ButtonQualifier();
  if (k.repeat) q |= ZV_QUAL_REPEAT;
  if (k.keysym.scancode >= SDL_SCANCODE_KP_DIVIDE && k.keysym.scancode <= SDL_SCANCODE_KP_PERIOD)
    q |= ZV_QUAL_NUMERICPAD;
  return q;
}

// The key combinations the player takes for itself: command+H hides the
// display (unless NOHIDE), command+Return switches between window and full
// screen (unless NOMODESWITCH, or while a requester is open).
static bool PlayerTakesKey(SDL_Keycode sym, int32_t qualifier) {
  if ((qualifier & ZV_QUAL_COMMAND) == 0) return false;
  if (sym == 'h' || sym == 'H') return !NoHideKey;
  if (sym == SDLK_RETURN || sym == SDLK_RETURN2) return !NoModeSwitchKey && !RequesterOpen;
  return false;
}

static void KeyDown(const SDL_KeyboardEvent& k, zvPumpPass* pass) {
  int32_t q = KeyQualifier(k);
  SDL_Keycode sym = k.keysym.sym;
  const zvHeldKey* held = FindHeldKey(sym);
  if (PlayerTakesKey(sym, q) && (held == nullptr || held->taken)) {
    // Its action comes with the release; the text the press gives is dropped.
    // (A key the script saw pressed stays the script's until its release.)
    HoldKey(sym, 0, q, true);
    PendingSym = sym;
    PendingTaken = true;
    return;
  }
  int32_t special = SpecialKeyId(sym);
  if (special != 0) {
    HoldKey(sym, special, q);
    KeyEvent(1, q, special, pass);
    return;
  }
  if ((k.keysym.mod & KMOD_CTRL) && sym >= 'a' && sym <= 'z') {
    // A control character: only the break character does something.
    if ((sym & 0x1F) == 3 && CtrlCQuitEnabled == 1) pass->quitRequest = 1;
    return;
  }
  PendingSym = sym;
  PendingQualifier = q;
}

static void KeyUp(const SDL_KeyboardEvent& k, zvPumpPass* pass) {
  int32_t q = KeyQualifier(k);
  SDL_Keycode sym = k.keysym.sym;
  zvHeldKey none{SDLK_UNKNOWN, 0, 0, false};
  zvHeldKey* found = FindHeldKey(sym);
  zvHeldKey press = found != nullptr ? *found : none;
  if (found != nullptr) *found = none;
  // A press the script saw has its release too; one the player took, or
  // one nobody saw, is the player's when it is a combination of its own.
  if (press.taken || (found == nullptr && PlayerTakesKey(sym, q))) {
    if (sym == 'h' || sym == 'H') {
      if (!NoHideKey && !RequesterOpen && !DisplayHidden) {
        QueueHostEvent(ZV_EVENT_HIDDEN, 0, 0, 0);
        pass->hideMark = 1;
      }
    } else if (!NoModeSwitchKey && !RequesterOpen) {
      pass->modeSwitch = 1;
    }
    return;
  }
  int32_t held = press.keyId;
  // A character key is released as the character its press gave; a key
  // whose press gave none (a control character) has no release either.
  int32_t id = SpecialKeyId(sym);
  KeyEvent(0, q, id != 0 ? id : held, pass);
}

// Each Latin-1 graphic character of the text is a key: the press that
// waits for it, or a press and a release of its own.
static void TextInput(const char* text, zvPumpPass* pass) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  while (*p) {
    uint32_t cp = *p++;
    if (cp >= 0x80) {
      int more = cp >= 0xF0 ? 3 : cp >= 0xE0 ? 2 : cp >= 0xC0 ? 1 : 0;
      cp &= 0x3F >> more;
      for (int i = 0; i < more && (*p & 0xC0) == 0x80; i++) cp = cp << 6 | (*p++ & 0x3F);
      if (more == 0) cp = 0xFFFD;
    }
    if (cp > 0xFF || !IsGraphicChar(int(cp))) continue;
    if (PendingTaken) break;
    if (PendingSym != SDLK_UNKNOWN) {
      HoldKey(PendingSym, int32_t(cp), PendingQualifier);
      PendingSym = SDLK_UNKNOWN;
      KeyEvent(1, PendingQualifier, int32_t(cp), pass);
    } else {
      KeyEvent(1, ButtonQualifier(), int32_t(cp), pass);
      KeyEvent(0, ButtonQualifier(), int32_t(cp), pass);
    }
  }
  // A key whose text has no Latin-1 character is no key of ours.
  PendingSym = SDLK_UNKNOWN;
  PendingTaken = false;
}

static void MouseButton(const SDL_MouseButtonEvent& b, zvPumpPass* pass) {
  int32_t pressed = b.type == SDL_MOUSEBUTTONDOWN;
  // A click where the server saw it: SDL's own carries the last place it
  // saw, which is stale once the window moved under a pointer that stayed.
  int x = b.x, y = b.y;
  if (b.button == SDL_BUTTON_LEFT || b.button == SDL_BUTTON_RIGHT) X11TakeButtonPlace(&x, &y);
  if (b.button == SDL_BUTTON_LEFT && WindowDragActive()) {
    // The drag strip's release is not the display's (a press means the
    // release went astray: it starts anew).
    if (!pressed) {
      EndWindowDrag(x, y);
      return;
    }
    CancelWindowDrag();
  }
  if (b.button == SDL_BUTTON_LEFT && WindowSizingActive()) {
    // The same for the size gadget.
    if (!pressed) {
      EndWindowSizing(x, y);
      return;
    }
    CancelWindowSizing();
  }
  if (DisplayHidden) {
    // A hidden display gives no mouse events; a button let go still is up.
    if (!pressed && b.button == SDL_BUTTON_LEFT) SetButtonState(15, 0);
    if (!pressed && b.button == SDL_BUTTON_RIGHT) SetButtonState(16, 0);
    return;
  }
  if (pressed && b.button == SDL_BUTTON_LEFT && (StartWindowSizing(x, y) || StartWindowDrag(x, y))) return;
  MouseX = x - DisplayViewX();
  MouseY = y - DisplayViewY();
  // Where the window covers the screen (own screen, backdrop), a click
  // beside the display hits the backdrop, which gives no input: only the
  // release of a button pressed on the display still reaches it.
  if (DisplayComposed() && !PointOnDisplay(MouseX, MouseY)) {
    bool down = b.button == SDL_BUTTON_LEFT ? LeftButtonDown : b.button == SDL_BUTTON_RIGHT ? RightButtonDown : 0;
    if (pressed || !down) return;
  }
  if (b.button == SDL_BUTTON_LEFT) {
    SetButtonState(15, pressed);
    QueueHostEvent(ZV_EVENT_LEFT_MOUSE, MouseX, MouseY, pressed);
    if (pressed) pass->leftPress = 1;
  } else if (b.button == SDL_BUTTON_RIGHT) {
    SetButtonState(16, pressed);
    QueueHostEvent(ZV_EVENT_RIGHT_MOUSE, MouseX, MouseY, pressed);
  }
}

static void MouseMoved(const SDL_MouseMotionEvent& m) {
  if (WindowDragActive()) {
    FollowWindowDrag();
    return;
  }
  if (WindowSizingActive()) {
    FollowWindowSizing();
    return;
  }
  if (DisplayHidden) return;
  MouseX = m.x - DisplayViewX();
  MouseY = m.y - DisplayViewY();
  GetSystemTime(&MouseMoveTime);
  MouseMovedFlag = 1;
}

static void WindowEvent(VmThread* thread, const SDL_WindowEvent& w, zvPumpPass* pass) {
  switch (w.event) {
    case SDL_WINDOWEVENT_CLOSE:
      pass->closeRequest = 1;
      if (CloseWindowHandled) QueueHostEvent(ZV_EVENT_CLOSE, 0, 0, 0);
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED: QueueHostEvent(ZV_EVENT_ACTIVE, 0, 0, 0); break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      QueueHostEvent(ZV_EVENT_INACTIVE, 0, 0, 0);
      ReleaseAllKeys();
      break;
    case SDL_WINDOWEVENT_SIZE_CHANGED: {
      const zvBitmap* picture = DisplayPicture();
      if (DisplayComposed() || picture == nullptr) break;
      if (w.data1 == picture->Width && w.data2 == picture->Height) {
        WindowResizedByProgram = 0;  // the player's own change, or none
        break;
      }
      QueueHostEvent(ZV_EVENT_WINDOW_RESIZED, 0, 0, 0);
      pass->resizeMark = 1;
      pass->resizeWidth = w.data1;
      pass->resizeHeight = w.data2;
      break;
    }
    case SDL_WINDOWEVENT_MOVED:
      if (!pass->resizeMark) QueueHostEvent(ZV_EVENT_WINDOW_MOVED, 0, 0, 0);
      ReadWindowGeometry();
      break;
    case SDL_WINDOWEVENT_EXPOSED:
      if (!pass->resizeMark) RedrawDisplay(thread);
      break;
    case SDL_WINDOWEVENT_MINIMIZED:
      // The user hid the display through the desktop.
      if (!DisplayHidden && !pass->hideMark) {
        QueueHostEvent(ZV_EVENT_HIDDEN, 0, 0, 0);
        pass->hideMark = 1;
      }
      break;
    case SDL_WINDOWEVENT_RESTORED:
      if (DisplayHidden && !pass->showMark) {
        QueueHostEvent(ZV_EVENT_SHOWN, 0, 0, 0);
        pass->showMark = 1;
      }
      break;
    default: return;
  }
}

void TranslateHostEvent(VmThread* thread, const SDL_Event* e, zvPumpPass* pass) {
  if (e->type != SDL_TEXTINPUT) FlushPendingKey(pass);
  switch (e->type) {
    case SDL_KEYDOWN: KeyDown(e->key, pass); break;
    case SDL_KEYUP: KeyUp(e->key, pass); break;
    case SDL_TEXTINPUT: TextInput(e->text.text, pass); break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: MouseButton(e->button, pass); break;
    case SDL_MOUSEMOTION: MouseMoved(e->motion); break;
    case SDL_MOUSEWHEEL: TraceHost("wheel %d\n", int(e->wheel.y)); break;
    case SDL_WINDOWEVENT: WindowEvent(thread, e->window, pass); break;
    case SDL_QUIT: pass->closeRequest = 1; break;
    case SDL_SYSWMEVENT: NoteWindowSystemEvent(e->syswm.msg); break;
    default: return;
  }
  pass->mainMessages++;
}

int FinishPumpPass(VmThread* thread, zvPumpPass* pass) {
  FlushPendingKey(pass);
  if (pass->mainMessages > 0) {
    if (pass->hideMark) SetDisplayHidden(thread, 1);
    else if (pass->showMark) SetDisplayHidden(thread, 0);
    // A click or an Esc that came whole in this call ends the program as
    // well as a button still held or an Esc that was the last key.
    if ((LeftButtonDown || pass->leftPress) && LeftMouseQuitEnabled) pass->quitRequest = 1;
    if (pass->escapeKey && EscapeQuitEnabled) pass->quitRequest = 1;
    const zvBitmap* picture = DisplayPicture();
    if (pass->modeSwitch && picture != nullptr)
      SwitchDisplayMode(thread, picture->Width, picture->Height, !OwnScreenOpen, 1);
    if (pass->resizeMark) {
      WindowGeometry.width = pass->resizeWidth + WindowGeometry.horizontal;
      WindowGeometry.height = pass->resizeHeight + WindowGeometry.vertical;
      if (ResizeDisplayHook != nullptr) ResizeDisplayHook(thread, pass->resizeWidth, pass->resizeHeight, 0, 0);
      else if (ResizeMainWindow(thread, pass->resizeWidth, pass->resizeHeight, 0) == 0) PresentDisplay(1);
    }
  }
  if (pass->closeRequest) NoteCloseRequest();
  if (pass->closeRequest && !CloseWindowHandled) pass->quitRequest = 1;
  if (pass->quitRequest) {
    vmEngine.QuitFlag = 1;
    TraceHost("quit\n");
  }
  return vmEngine.QuitFlag != 0;
}
