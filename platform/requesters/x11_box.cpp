// The player's own box on an X display (x11_box.h). One window, drawn into
// a pixmap of its size and copied to the window whole, so that it never
// shows half a picture. The keyboard acts on the key's press for moves and
// on its release for Return and Escape, and only for a key pressed while
// the box had the focus: the release of a key that was down when the box
// appeared answers nothing.
#include "platform/requesters/x11_box.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <unistd.h>

#include <algorithm>

#include "platform/requesters/requester_text.h"

enum {
  ZV_BOX_MARGIN = 14,
  ZV_BOX_GAP = 12,
  ZV_BOX_BUTTON_PAD = 14,
  ZV_BOX_BUTTON_LEAST = 64,
  ZV_BOX_LEAST_WIDTH = 240,
  ZV_BOX_LIST_LEAST = 160,
  ZV_BOX_LIST_ROWS = 12,  // rows a list shows at once
  ZV_BOX_DOUBLE_CLICK_MS = 400,
};

// The core fonts tried, in order: every X server has "fixed".
static const char* const kBoxFonts[] = {
    "-*-helvetica-medium-r-normal--*-120-*-*-p-*-iso8859-1",
    "-*-*-medium-r-normal--*-120-*-*-*-*-iso8859-1",
    "fixed",
};

struct zvBoxRect {
  int x, y, w, h;
};

enum zvBoxColour { ZV_BOX_BACK, ZV_BOX_INK, ZV_BOX_FACE, ZV_BOX_EDGE, ZV_BOX_MARK, ZV_BOX_MARK_INK, ZV_BOX_LIST, ZV_BOX_COLOURS };

// 0xRRGGBB of each colour: the focused button and the chosen row in the
// mark's colour, with the mark's ink.
static const unsigned long kBoxRgb[ZV_BOX_COLOURS] = {0xD6D6D6, 0x000000, 0xF2F2F2, 0x505050,
                                                      0x2A5DB0, 0xFFFFFF, 0xFFFFFF};

struct zvX11Box {
  Display* display;
  Window window;
  Pixmap back;
  GC gc;
  XFontStruct* font;
  unsigned long colours[ZV_BOX_COLOURS];
  int width, height;
  int lineHeight;
  std::vector<std::string> lines;  // the text, wrapped to the box
  zvBoxRect list;                  // w 0: no list
  int rowHeight, shownRows, firstRow;
  std::vector<zvBoxRect> buttons;
  const zvBoxContent* content;
  zvBoxChoice choice;
  int pressed;       // the button the mouse pressed, or -1
  KeySym keyDown;    // Return or Escape pressed here, or NoSymbol
  int focusTaken;    // the focus was taken once the box was viewable
  Time lastClick;    // of a list row, for a double click
  int lastClickRow;
};

// The box goes on through errors (a focus refused while the window is not
// yet viewable, say): none of its requests is worth ending it for.
static int IgnoreError(Display* display, XErrorEvent* error) {
  (void)display;
  (void)error;
  return 0;
}

// A lost server ends the box as one that could not be shown, without the
// player program's exit handlers (the program is the player's own).
static int LostServer(Display* display) {
  (void)display;
  _exit(2);
}

static int TextWidth(XFontStruct* font, const std::string& text) {
  return XTextWidth(font, text.data(), int(text.size()));
}

// One line of the text as lines at most width wide: cut after the last
// blank that fits, or inside a word wider than the box.
static void WrapLine(XFontStruct* font, const std::string& line, int width, std::vector<std::string>* out) {
  if (line.empty()) {
    out->push_back(line);
    return;
  }
  size_t start = 0;
  while (start < line.size()) {
    size_t end = start, blank = std::string::npos;
    int used = 0;
    while (end < line.size()) {
      int w = XTextWidth(font, &line[end], 1);
      if (used + w > width && end > start) break;
      if (line[end] == ' ') blank = end;
      used += w;
      end++;
    }
    if (end == line.size()) {
      out->push_back(line.substr(start));
      break;
    }
    size_t cut = blank != std::string::npos && blank > start ? blank : end;
    out->push_back(line.substr(start, cut - start));
    start = cut;
    while (start < line.size() && line[start] == ' ') start++;
  }
}

static unsigned long BoxPixel(Display* display, Colormap map, unsigned long rgb) {
  XColor colour{};
  colour.red = static_cast<unsigned short>(((rgb >> 16) & 0xFF) * 0x101);
  colour.green = static_cast<unsigned short>(((rgb >> 8) & 0xFF) * 0x101);
  colour.blue = static_cast<unsigned short>((rgb & 0xFF) * 0x101);
  colour.flags = DoRed | DoGreen | DoBlue;
  if (XAllocColor(display, map, &colour)) return colour.pixel;
  int screen = DefaultScreen(display);
  return (rgb & 0x808080) != 0 ? WhitePixel(display, screen) : BlackPixel(display, screen);
}

// Where everything goes, for a screen of that size.
static void LayOut(zvX11Box* box, int screenW, int screenH) {
  const zvBoxContent* c = box->content;
  XFontStruct* font = box->font;
  box->lineHeight = font->ascent + font->descent + 2;
  int wrapWidth = std::max(100, std::min(screenW * 3 / 4, 720) - 2 * ZV_BOX_MARGIN);
  size_t start = 0;
  while (start <= c->text.size()) {
    size_t end = c->text.find('\n', start);
    if (end == std::string::npos) end = c->text.size();
    WrapLine(font, c->text.substr(start, end - start), wrapWidth, &box->lines);
    start = end + 1;
  }
  int buttonH = box->lineHeight + 10;
  int buttonsW = 0;
  for (const std::string& label : c->buttons) {
    int w = std::max(TextWidth(font, label) + 2 * ZV_BOX_BUTTON_PAD, int(ZV_BOX_BUTTON_LEAST));
    box->buttons.push_back(zvBoxRect{0, 0, w, buttonH});
    buttonsW += w;
  }
  buttonsW += ZV_BOX_GAP * int(c->buttons.size() - 1);
  int listW = 0, listH = 0;
  box->rowHeight = box->lineHeight + 4;
  if (!c->rows.empty()) {
    listW = ZV_BOX_LIST_LEAST;
    for (const std::string& row : c->rows) listW = std::max(listW, TextWidth(font, row) + 16);
    box->shownRows = std::min(int(c->rows.size()), int(ZV_BOX_LIST_ROWS));
    listH = box->shownRows * box->rowHeight + 2;
  }
  // The text gives way where the screen is too low for all of it.
  int fixedH = 2 * ZV_BOX_MARGIN + ZV_BOX_GAP + buttonH + (listH > 0 ? listH + ZV_BOX_GAP : 0);
  int roomLines = std::max(1, (screenH - 40 - fixedH) / box->lineHeight);
  if (int(box->lines.size()) > roomLines) {
    box->lines.resize(size_t(roomLines));
    box->lines.back() += " ...";
  }
  int textW = 0;
  for (const std::string& line : box->lines) textW = std::max(textW, TextWidth(font, line));
  int inner = std::max({textW, buttonsW, listW, ZV_BOX_LEAST_WIDTH - 2 * ZV_BOX_MARGIN});
  box->width = inner + 2 * ZV_BOX_MARGIN;
  int y = ZV_BOX_MARGIN + int(box->lines.size()) * box->lineHeight;
  box->list = zvBoxRect{0, 0, 0, 0};
  if (listH > 0) {
    box->list = zvBoxRect{ZV_BOX_MARGIN, y + ZV_BOX_GAP, inner, listH};
    y += ZV_BOX_GAP + listH;
  }
  y += ZV_BOX_GAP;
  int x = (box->width - buttonsW) / 2;
  for (zvBoxRect& r : box->buttons) {
    r.x = x;
    r.y = y;
    x += r.w + ZV_BOX_GAP;
  }
  box->height = y + buttonH + ZV_BOX_MARGIN;
}

static void DrawText(zvX11Box* box, int x, int y, const std::string& text, int colour) {
  XSetForeground(box->display, box->gc, box->colours[colour]);
  XDrawString(box->display, box->back, box->gc, x, y + box->font->ascent, text.data(), int(text.size()));
}

static void Fill(zvX11Box* box, const zvBoxRect& r, int colour) {
  XSetForeground(box->display, box->gc, box->colours[colour]);
  XFillRectangle(box->display, box->back, box->gc, r.x, r.y, unsigned(r.w), unsigned(r.h));
}

static void Edge(zvX11Box* box, const zvBoxRect& r, int thickness) {
  XSetForeground(box->display, box->gc, box->colours[ZV_BOX_EDGE]);
  for (int i = 0; i < thickness; i++)
    XDrawRectangle(box->display, box->back, box->gc, r.x + i, r.y + i, unsigned(r.w - 1 - 2 * i),
                   unsigned(r.h - 1 - 2 * i));
}

static void Draw(zvX11Box* box) {
  Fill(box, zvBoxRect{0, 0, box->width, box->height}, ZV_BOX_BACK);
  for (size_t i = 0; i < box->lines.size(); i++)
    DrawText(box, ZV_BOX_MARGIN, ZV_BOX_MARGIN + int(i) * box->lineHeight, box->lines[i], ZV_BOX_INK);
  if (box->list.w > 0) {
    Fill(box, box->list, ZV_BOX_LIST);
    Edge(box, box->list, 1);
    for (int n = 0; n < box->shownRows; n++) {
      int row = box->firstRow + n;
      zvBoxRect r{box->list.x + 1, box->list.y + 1 + n * box->rowHeight, box->list.w - 2, box->rowHeight};
      bool chosen = row == box->choice.row;
      if (chosen) Fill(box, r, ZV_BOX_MARK);
      DrawText(box, r.x + 7, r.y + 2, box->content->rows[size_t(row)], chosen ? ZV_BOX_MARK_INK : ZV_BOX_INK);
    }
  }
  for (size_t i = 0; i < box->buttons.size(); i++) {
    const zvBoxRect& r = box->buttons[i];
    bool focused = int(i) == box->choice.button;
    bool down = int(i) == box->pressed;
    Fill(box, r, focused ? ZV_BOX_MARK : ZV_BOX_FACE);
    Edge(box, r, focused || down ? 2 : 1);
    const std::string& label = box->content->buttons[i];
    int tx = r.x + (r.w - TextWidth(box->font, label)) / 2 + (down ? 1 : 0);
    int ty = r.y + (r.h - box->lineHeight) / 2 + 1 + (down ? 1 : 0);
    DrawText(box, tx, ty, label, focused ? ZV_BOX_MARK_INK : ZV_BOX_INK);
  }
  XCopyArea(box->display, box->back, box->window, box->gc, 0, 0, unsigned(box->width), unsigned(box->height), 0, 0);
  XFlush(box->display);
}

// The chosen row in sight.
static void ScrollToRow(zvX11Box* box) {
  if (box->list.w == 0) return;
  if (box->choice.row < box->firstRow) box->firstRow = box->choice.row;
  if (box->choice.row >= box->firstRow + box->shownRows) box->firstRow = box->choice.row - box->shownRows + 1;
}

static Atom BoxAtom(Display* display, const char* name) { return XInternAtom(display, name, False); }

// Raises the box and gives it the keyboard: directly, which is all there
// is without a window manager, and by asking a window manager to activate
// it, which one that manages the focus itself needs.
static void TakeFocus(zvX11Box* box, Time time) {
  Display* display = box->display;
  XRaiseWindow(display, box->window);
  XSetInputFocus(display, box->window, RevertToParent, time);
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = box->window;
  e.xclient.message_type = BoxAtom(display, "_NET_ACTIVE_WINDOW");
  e.xclient.format = 32;
  e.xclient.data.l[0] = 1;  // from an application
  e.xclient.data.l[1] = long(time);
  XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  XFlush(display);
}

static void SetProperties(zvX11Box* box, int x, int y) {
  Display* display = box->display;
  Window window = box->window;
  std::string latin1 = Utf8ToLatin1(box->content->title);
  char* name = latin1.data();
  XTextProperty title{};
  XStringListToTextProperty(&name, 1, &title);
  XSizeHints* size = XAllocSizeHints();
  size->flags = PPosition | PSize | PMinSize | PMaxSize;
  size->x = x;
  size->y = y;
  size->width = size->min_width = size->max_width = box->width;
  size->height = size->min_height = size->max_height = box->height;
  XWMHints* hints = XAllocWMHints();
  hints->flags = InputHint | StateHint;
  hints->input = True;
  hints->initial_state = NormalState;
  XClassHint* kind = XAllocClassHint();
  char className[] = "ZorvanePlayer", instance[] = "zorvaneplayer-box";
  kind->res_name = instance;
  kind->res_class = className;
  XSetWMProperties(display, window, &title, &title, nullptr, 0, size, hints, kind);
  XFree(title.value);
  XFree(size);
  XFree(hints);
  XFree(kind);
  Atom utf8 = BoxAtom(display, "UTF8_STRING");
  const std::string& utf8Title = box->content->title;
  XChangeProperty(display, window, BoxAtom(display, "_NET_WM_NAME"), utf8, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(utf8Title.data()), int(utf8Title.size()));
  Atom dialog = BoxAtom(display, "_NET_WM_WINDOW_TYPE_DIALOG");
  XChangeProperty(display, window, BoxAtom(display, "_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&dialog), 1);
  if (box->content->parent != 0) {
    XSetTransientForHint(display, window, Window(box->content->parent));
    Atom modal = BoxAtom(display, "_NET_WM_STATE_MODAL");
    XChangeProperty(display, window, BoxAtom(display, "_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&modal), 1);
  }
  long pid = long(getpid());
  XChangeProperty(display, window, BoxAtom(display, "_NET_WM_PID"), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&pid), 1);
  Atom close = BoxAtom(display, "WM_DELETE_WINDOW");
  XSetWMProtocols(display, window, &close, 1);
}

static int KeyOf(KeySym sym, unsigned int state) {
  switch (sym) {
    case XK_Tab: return state & ShiftMask ? ZV_BOX_KEY_BACKTAB : ZV_BOX_KEY_TAB;
    case XK_ISO_Left_Tab: return ZV_BOX_KEY_BACKTAB;
    case XK_Left:
    case XK_KP_Left: return ZV_BOX_KEY_LEFT;
    case XK_Right:
    case XK_KP_Right: return ZV_BOX_KEY_RIGHT;
    case XK_Up:
    case XK_KP_Up: return ZV_BOX_KEY_UP;
    case XK_Down:
    case XK_KP_Down: return ZV_BOX_KEY_DOWN;
    case XK_Home:
    case XK_KP_Home: return ZV_BOX_KEY_HOME;
    case XK_End:
    case XK_KP_End: return ZV_BOX_KEY_END;
    case XK_Return:
    case XK_KP_Enter:
    case XK_space: return ZV_BOX_KEY_RETURN;
    case XK_Escape: return ZV_BOX_KEY_ESCAPE;
    default: return -1;
  }
}

static bool Inside(const zvBoxRect& r, int x, int y) { return x >= r.x && y >= r.y && x < r.x + r.w && y < r.y + r.h; }

// One event; true once the box is answered.
static bool HandleEvent(zvX11Box* box, XEvent* e) {
  switch (e->type) {
    case Expose:
      if (e->xexpose.count == 0) Draw(box);
      // The first picture is the sign that the box is viewable, as is its
      // first visibility.
      [[fallthrough]];
    case VisibilityNotify:
      if (!box->focusTaken) {
        box->focusTaken = 1;
        TakeFocus(box, CurrentTime);
      }
      return false;
    case KeyPress: {
      KeySym sym = XLookupKeysym(&e->xkey, 0);
      int key = KeyOf(sym, e->xkey.state);
      if (key == ZV_BOX_KEY_RETURN || key == ZV_BOX_KEY_ESCAPE) {
        box->keyDown = sym;
        return false;
      }
      if (key >= 0 && BoxKey(&box->choice, key) == ZV_BOX_MOVED) {
        ScrollToRow(box);
        Draw(box);
      }
      return false;
    }
    case KeyRelease: {
      KeySym sym = XLookupKeysym(&e->xkey, 0);
      if (sym == NoSymbol || sym != box->keyDown) return false;
      box->keyDown = NoSymbol;
      return BoxKey(&box->choice, KeyOf(sym, e->xkey.state)) == ZV_BOX_CHOSEN;
    }
    case ButtonPress: {
      TakeFocus(box, e->xbutton.time);
      int x = e->xbutton.x, y = e->xbutton.y;
      if (e->xbutton.button == Button4 || e->xbutton.button == Button5) {
        if (BoxKey(&box->choice, e->xbutton.button == Button4 ? ZV_BOX_KEY_UP : ZV_BOX_KEY_DOWN) == ZV_BOX_MOVED) {
          ScrollToRow(box);
          Draw(box);
        }
        return false;
      }
      if (e->xbutton.button != Button1) return false;
      for (size_t i = 0; i < box->buttons.size(); i++)
        if (Inside(box->buttons[i], x, y)) {
          box->pressed = int(i);
          box->choice.button = int(i);
          Draw(box);
          return false;
        }
      if (box->list.w > 0 && Inside(box->list, x, y)) {
        int row = box->firstRow + (y - box->list.y - 1) / box->rowHeight;
        if (row < 0 || row >= box->choice.rows) return false;
        bool twice = row == box->lastClickRow && e->xbutton.time - box->lastClick < ZV_BOX_DOUBLE_CLICK_MS;
        box->choice.row = row;
        box->lastClick = e->xbutton.time;
        box->lastClickRow = row;
        Draw(box);
        // A double click takes the row with the first button.
        if (twice) box->choice.button = 0;
        return twice;
      }
      return false;
    }
    case ButtonRelease: {
      if (e->xbutton.button != Button1 || box->pressed < 0) return false;
      int pressed = box->pressed;
      box->pressed = -1;
      if (Inside(box->buttons[size_t(pressed)], e->xbutton.x, e->xbutton.y)) {
        box->choice.button = pressed;
        return true;
      }
      Draw(box);
      return false;
    }
    case ClientMessage:
      if (e->xclient.format == 32 && Atom(e->xclient.data.l[0]) == BoxAtom(box->display, "WM_DELETE_WINDOW"))
        return BoxKey(&box->choice, ZV_BOX_KEY_ESCAPE) == ZV_BOX_CHOSEN;
      return false;
    default:
      return false;
  }
}

int ShowX11Box(const zvBoxContent* content, zvBoxChoice* choice) {
  if (content->buttons.empty()) return -1;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return -1;
  XSetErrorHandler(IgnoreError);
  XSetIOErrorHandler(LostServer);
  zvX11Box box{};
  box.display = display;
  box.content = content;
  box.pressed = -1;
  box.lastClickRow = -1;
  box.keyDown = NoSymbol;
  for (const char* name : kBoxFonts)
    if ((box.font = XLoadQueryFont(display, name)) != nullptr) break;
  if (box.font == nullptr) {
    XCloseDisplay(display);
    return -1;
  }
  box.choice = StartBoxChoice(int(content->buttons.size()), int(content->rows.size()), content->row);
  int screen = DefaultScreen(display);
  int screenW = DisplayWidth(display, screen), screenH = DisplayHeight(display, screen);
  LayOut(&box, screenW, screenH);
  ScrollToRow(&box);
  Colormap map = DefaultColormap(display, screen);
  for (int i = 0; i < ZV_BOX_COLOURS; i++) box.colours[i] = BoxPixel(display, map, kBoxRgb[i]);
  int x = std::max(0, (screenW - box.width) / 2), y = std::max(0, (screenH - box.height) / 2);
  XSetWindowAttributes attributes{};
  attributes.background_pixel = box.colours[ZV_BOX_BACK];
  attributes.event_mask = ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                          StructureNotifyMask | VisibilityChangeMask;
  box.window = XCreateWindow(display, RootWindow(display, screen), x, y, unsigned(box.width), unsigned(box.height), 0,
                             CopyFromParent, InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &attributes);
  box.back = XCreatePixmap(display, box.window, unsigned(box.width), unsigned(box.height),
                           unsigned(DefaultDepth(display, screen)));
  box.gc = XCreateGC(display, box.window, 0, nullptr);
  XSetFont(display, box.gc, box.font->fid);
  SetProperties(&box, x, y);
  XMapRaised(display, box.window);
  XEvent e;
  do {
    XNextEvent(display, &e);
  } while (!HandleEvent(&box, &e));
  *choice = box.choice;
  XFreeGC(display, box.gc);
  XFreePixmap(display, box.back);
  XDestroyWindow(display, box.window);
  XFreeFont(display, box.font);
  XCloseDisplay(display);
  return 0;
}
