// The tray icon on X11: a small window of our own connection, docked
// through the system-tray protocol (a dock request to the owner of
// "_NET_SYSTEM_TRAY_S<screen>", the window then embedded by XEmbed).
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/error_codes.h"
#include "gfx/memory_charge.h"
#include "platform/display/system_tray.h"
#include "platform/display/x11_link.h"

// Sizes are window pixels and times are milliseconds of server time; the last two are protocol
// values: the dock opcode of the tray message and the mapped flag of _XEMBED_INFO.
enum {
  ZV_TRAY_SIZE = 24,              // until the tray gives us a size
  ZV_TRAY_MAX_PICTURE = 256,      // the picture's largest side; a larger window shows it centred
  ZV_TRAY_DOUBLE_CLICK_MS = 500,
  ZV_TRAY_REQUEST_DOCK = 0,
  ZV_XEMBED_MAPPED = 1
};

// The state of the one tray icon, kept in Tray; CloseTrayIcon zeroes it all, so a zero display or
// window means no icon is open.
struct zvX11Tray {
  Display* display;
  // owner is the window that held the tray selection when the icon opened; the dock request goes
  // to it, and its DestroyNotify means the tray has gone.
  Window window, owner;
  Pixmap picture, mask;           // the scaled picture and where it is opaque
  GC gc;
  int32_t width, height;          // the icon window's size, as the server has it
  int32_t pictureWidth, pictureHeight;  // the picture's: the window's, at most ZV_TRAY_MAX_PICTURE
  // Server time of a first click still waiting for its second; 0 means none is waiting.
  Time lastPress;
  // Set to 1 by a double click or by the tray's end, and handed out and cleared by PollTrayIcon.
  int showRequest;
  // A copy owned here and freed in CloseTrayIcon; each RenderPictures scales it again.
  zvTrayPicture source;
};

static zvX11Tray Tray;
// The handler in place before OpenTrayIcon installed OnXError; X error handlers are process-wide,
// so errors of other connections are still passed on to it.
static XErrorHandler PreviousHandler = nullptr;

// Errors on the tray's connection (a tray that vanished between two
// requests) are not fatal; others go to whoever handled them before.
static int OnXError(Display* display, XErrorEvent* error) {
  if (display == Tray.display) return 0;
  return PreviousHandler != nullptr ? PreviousHandler(display, error) : 0;
}

static unsigned long PixelOf(Visual* visual, uint32_t argb) {
  // Without a TrueColor visual the colour becomes black or white by a luma weighted 3, 6 and 1
  // over 10; the grey 0xFF959595 gives (149*3+149*6+149)/10 = 149, so white.
  if (visual->c_class != TrueColor) {
    uint32_t luma = ((argb >> 16 & 0xFF) * 3 + (argb >> 8 & 0xFF) * 6 + (argb & 0xFF)) / 10;
    return luma >= 128 ? WhitePixel(Tray.display, DefaultScreen(Tray.display))
                       : BlackPixel(Tray.display, DefaultScreen(Tray.display));
  }
  // Fits an 8-bit channel into the mask's run of bits: for a 5-bit mask at shift 11, the value 149
  // becomes 149 >> 3 = 18, placed at bit 11.
  auto channel = [](uint32_t value, unsigned long mask) -> unsigned long {
    if (mask == 0) return 0;
    int shift = 0, bits = 0;
    while (!(mask >> shift & 1)) shift++;
    while (mask >> (shift + bits) & 1) bits++;
    return (bits >= 8 ? value << (bits - 8) : value >> (8 - bits)) << shift & mask;
  };
  return channel(argb >> 16 & 0xFF, visual->red_mask) | channel(argb >> 8 & 0xFF, visual->green_mask) |
         channel(argb & 0xFF, visual->blue_mask);
}

static void FreePictures() {
  if (Tray.picture != 0) XFreePixmap(Tray.display, Tray.picture);
  if (Tray.mask != 0) XFreePixmap(Tray.display, Tray.mask);
  // Zeroed so a second call, like the one at the start of RenderPictures, frees nothing twice.
  Tray.picture = Tray.mask = 0;
}

// The source picture scaled into the picture's size (aspect kept, centred).
// Its client-side images are charged to the memory budget while they exist.
static void RenderPictures() {
  FreePictures();
  Display* d = Tray.display;
  int screen = DefaultScreen(d);
  // The picture is at most ZV_TRAY_MAX_PICTURE on each side: a 300-wide window still gets a
  // 256-wide picture, and Draw centres it.
  int32_t w = Tray.width < ZV_TRAY_MAX_PICTURE ? Tray.width : ZV_TRAY_MAX_PICTURE;
  int32_t h = Tray.height < ZV_TRAY_MAX_PICTURE ? Tray.height : ZV_TRAY_MAX_PICTURE;
  int32_t sw = Tray.source.width, sh = Tray.source.height;
  Tray.pictureWidth = Tray.pictureHeight = 0;
  if (w <= 0 || h <= 0 || sw <= 0 || sh <= 0) return;
  // Fits the source into w by h with its aspect kept: a 48x32 source in 24x24 gives 24x16, and oy
  // = (24-16)/2 = 4 centres it vertically.
  int32_t fw = w, fh = int32_t(int64_t(sh) * w / sw);
  if (fh > h) {
    fh = h;
    fw = int32_t(int64_t(sw) * h / sh);
  }
  if (fw < 1) fw = 1;
  if (fh < 1) fh = 1;
  int32_t ox = (w - fw) / 2, oy = (h - fh) / 2;
  Visual* visual = DefaultVisual(d, screen);
  int depth = DefaultDepth(d, screen);
  XImage* image = XCreateImage(d, visual, unsigned(depth), ZPixmap, 0, nullptr, unsigned(w), unsigned(h), 32, 0);
  XImage* mask = XCreateImage(d, visual, 1, ZPixmap, 0, nullptr, unsigned(w), unsigned(h), 8, 0);
  // Both images together cost their bytes per line times h; when the budget refuses, nothing is
  // allocated and no picture is made, so Draw shows nothing.
  uint64_t charged = 0;
  if (image != nullptr && mask != nullptr) {
    charged = (uint64_t(image->bytes_per_line) + uint64_t(mask->bytes_per_line)) * uint64_t(h);
    if (!ChargeMemory(charged)) charged = 0;
  }
  if (charged != 0) {
    image->data = static_cast<char*>(std::calloc(size_t(image->bytes_per_line) * size_t(h), 1));
    mask->data = static_cast<char*>(std::calloc(size_t(mask->bytes_per_line) * size_t(h), 1));
  }
  if (charged != 0 && image->data != nullptr && mask->data != nullptr) {
    for (int32_t y = 0; y < fh; y++)
      for (int32_t x = 0; x < fw; x++) {
        // Nearest-neighbour sampling: the source row and column come from the target's, scaled by
        // sh/fh and sw/fw.
        uint32_t argb = Tray.source.pixels[size_t(y * sh / fh) * size_t(sw) + size_t(x * sw / fw)];
        // Only a zero alpha counts as transparent; any other alpha paints the pixel fully and
        // marks it opaque in the mask.
        if ((argb >> 24) == 0) continue;
        XPutPixel(image, ox + x, oy + y, PixelOf(visual, argb));
        XPutPixel(mask, ox + x, oy + y, 1);
      }
    Window root = RootWindow(d, screen);
    Tray.picture = XCreatePixmap(d, root, unsigned(w), unsigned(h), unsigned(depth));
    Tray.mask = XCreatePixmap(d, root, unsigned(w), unsigned(h), 1);
    // The mask pixmap has depth 1, so it needs a GC of its own; Tray.gc belongs to the window's
    // depth.
    GC maskGc = XCreateGC(d, Tray.mask, 0, nullptr);
    XPutImage(d, Tray.picture, Tray.gc, image, 0, 0, 0, 0, unsigned(w), unsigned(h));
    XPutImage(d, Tray.mask, maskGc, mask, 0, 0, 0, 0, unsigned(w), unsigned(h));
    XFreeGC(d, maskGc);
    Tray.pictureWidth = w;
    Tray.pictureHeight = h;
  }
  if (image != nullptr) XDestroyImage(image);  // frees the data too
  if (mask != nullptr) XDestroyImage(mask);
  // The charge covers only the client-side images while they exist; the pixmaps on the server are
  // not counted.
  if (charged != 0) ReleaseMemory(charged);
}

static void Draw() {
  if (Tray.picture == 0) return;
  int32_t x = (Tray.width - Tray.pictureWidth) / 2, y = (Tray.height - Tray.pictureHeight) / 2;
  // The mask limits drawing to opaque pixels so the tray's background shows through; its origin
  // must match the copy's target, and both are reset afterwards so other uses of the GC are not
  // clipped.
  XSetClipMask(Tray.display, Tray.gc, Tray.mask);
  XSetClipOrigin(Tray.display, Tray.gc, x, y);
  XCopyArea(Tray.display, Tray.picture, Tray.window, Tray.gc, 0, 0, unsigned(Tray.pictureWidth),
            unsigned(Tray.pictureHeight), x, y);
  XSetClipMask(Tray.display, Tray.gc, None);
  XSetClipOrigin(Tray.display, Tray.gc, 0, 0);
}

// The icon window's size as the server has it: a configure event may be
// anyone's (a synthetic one says whatever its sender likes). False when
// the window is gone.
static bool ReadWindowSize(int32_t* width, int32_t* height) {
  Window root;
  int x, y;
  unsigned w = 0, h = 0, border, depth;
  if (XGetGeometry(Tray.display, Tray.window, &root, &x, &y, &w, &h, &border, &depth) == 0) return false;
  *width = int32_t(w > 0x7FFF ? 0x7FFF : w);
  *height = int32_t(h > 0x7FFF ? 0x7FFF : h);
  return true;
}

static void NameWindow(const char* label) {
  Display* d = Tray.display;
  Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
  // _NET_WM_NAME carries the label as UTF-8; WM_NAME and WM_ICON_NAME below carry it as a
  // converted ICCCM text property.
  XChangeProperty(d, Tray.window, XInternAtom(d, "_NET_WM_NAME", False), utf8, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(label), int(std::strlen(label)));
  XTextProperty text{};
  char* list[1] = {const_cast<char*>(label)};
  // A negative result is a failed conversion; a positive one counts characters that could not be
  // converted, and the names are still set.
  if (Xutf8TextListToTextProperty(d, list, 1, XStdICCTextStyle, &text) >= Success) {
    XSetWMName(d, Tray.window, &text);
    XSetWMIconName(d, Tray.window, &text);
    XFree(text.value);
  }
  XClassHint hint{const_cast<char*>("zorvaneplayer"), const_cast<char*>("ZorvanePlayer")};
  XSetClassHint(d, Tray.window, &hint);
}

// True when the tray draws its icons in a visual of another depth than
// ours (an ARGB tray): our window then cannot borrow its background.
static bool TrayVisualDiffers() {
  Display* d = Tray.display;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  bool differs = false;
  // Only a single 32-bit visual ID is accepted; any other answer leaves the result false, so
  // ParentRelative is used.
  if (XGetWindowProperty(d, Tray.owner, XInternAtom(d, "_NET_SYSTEM_TRAY_VISUAL", False), 0, 1, False, XA_VISUALID,
                         &type, &format, &count, &after, &data) == Success &&
      data != nullptr && type == XA_VISUALID && format == 32 && count == 1) {
    XVisualInfo wanted{};
    wanted.visualid = VisualID(*reinterpret_cast<unsigned long*>(data));
    int found = 0;
    XVisualInfo* info = XGetVisualInfo(d, VisualIDMask, &wanted, &found);
    // Only the depth matters: ParentRelative borrows the parent's background, which needs the
    // parent's depth.
    differs = info != nullptr && found > 0 && info->depth != DefaultDepth(d, DefaultScreen(d));
    if (info != nullptr) XFree(info);
  }
  if (data != nullptr) XFree(data);
  return differs;
}

int OpenTrayIcon(const char* displayName, const char* label, const zvTrayPicture* picture) {
  // Any earlier icon is closed first, so each call starts from a zeroed Tray.
  CloseTrayIcon();
  Display* d = XOpenDisplay(displayName);
  if (d == nullptr) return 1;
  Tray.display = d;
  WatchX11Connection(d);
  // Installed after Tray.display is set, so errors on this connection are already recognised and
  // ignored.
  PreviousHandler = XSetErrorHandler(OnXError);
  int screen = DefaultScreen(d);
  char selection[40];
  // The tray selection is per screen, for example _NET_SYSTEM_TRAY_S0 on screen 0.
  std::snprintf(selection, sizeof selection, "_NET_SYSTEM_TRAY_S%d", screen);
  Tray.owner = XGetSelectionOwner(d, XInternAtom(d, selection, False));
  if (Tray.owner == None) {
    CloseTrayIcon();
    return 1;
  }
  // Told when the tray goes away: the display must not stay hidden then.
  XSelectInput(d, Tray.owner, StructureNotifyMask);
  Tray.width = Tray.height = ZV_TRAY_SIZE;
  XSetWindowAttributes attributes{};
  unsigned long background = CWBackPixmap;
  attributes.background_pixmap = ParentRelative;
  if (TrayVisualDiffers()) {
    background = CWBackPixel;
    attributes.background_pixel = PixelOf(DefaultVisual(d, screen), 0xFF959595u);
  }
  // Expose drives Draw, ButtonPress the double click, and StructureNotify the ConfigureNotify that
  // tells of a resize by the tray.
  attributes.event_mask = ExposureMask | ButtonPressMask | StructureNotifyMask;
  Tray.window = XCreateWindow(d, RootWindow(d, screen), 0, 0, ZV_TRAY_SIZE, ZV_TRAY_SIZE, 0, CopyFromParent,
                              InputOutput, CopyFromParent, background | CWEventMask, &attributes);
  Tray.gc = XCreateGC(d, Tray.window, 0, nullptr);
  NameWindow(label);
  // XEmbed version 0, with the mapped flag so that the embedder maps the icon.
  unsigned long info[2] = {0, ZV_XEMBED_MAPPED};
  Atom embedInfo = XInternAtom(d, "_XEMBED_INFO", False);
  XChangeProperty(d, Tray.window, embedInfo, embedInfo, 32, PropModeReplace, reinterpret_cast<unsigned char*>(info), 2);
  // pixels starts as null so that CloseTrayIcon's free does nothing if malloc fails.
  Tray.source = zvTrayPicture{picture->width, picture->height, nullptr};
  size_t pixels = size_t(picture->width) * size_t(picture->height);
  Tray.source.pixels = static_cast<uint32_t*>(std::malloc(pixels * sizeof(uint32_t)));
  if (Tray.source.pixels == nullptr) {
    CloseTrayIcon();
    return ZV_ERR_OUT_OF_MEMORY;
  }
  std::memcpy(Tray.source.pixels, picture->pixels, pixels * sizeof(uint32_t));
  // Rendered at the default size; the first ConfigureNotify with another size renders it again.
  RenderPictures();

  XEvent dock{};
  dock.xclient.type = ClientMessage;
  dock.xclient.window = Tray.owner;
  dock.xclient.message_type = XInternAtom(d, "_NET_SYSTEM_TRAY_OPCODE", False);
  dock.xclient.format = 32;
  // l[0] holds the time, l[1] the opcode and l[2] the window to dock.
  dock.xclient.data.l[0] = CurrentTime;
  dock.xclient.data.l[1] = ZV_TRAY_REQUEST_DOCK;
  dock.xclient.data.l[2] = long(Tray.window);
  XSendEvent(d, Tray.owner, False, NoEventMask, &dock);
  // Pushes the window and the dock request to the server before returning.
  XSync(d, False);
  return 0;
}

int TrayIconOpen() { return Tray.window != 0; }

unsigned long TrayIconWindow() { return Tray.window; }

int PollTrayIcon() {
  if (Tray.display == nullptr) return 0;
  while (XPending(Tray.display) > 0) {
    XEvent e;
    XNextEvent(Tray.display, &e);
    switch (e.type) {
      case Expose:
        // A count of 0 marks the last exposure of a series, so each series draws only once.
        if (e.xexpose.window == Tray.window && e.xexpose.count == 0) Draw();
        break;
      case ConfigureNotify: {
        int32_t w, h;
        if (e.xconfigure.window != Tray.window || !ReadWindowSize(&w, &h)) break;
        // The size is read from the server rather than the event, so a synthetic event cannot set
        // it; an unchanged size skips the re-rendering.
        if (w == Tray.width && h == Tray.height) break;
        Tray.width = w;
        Tray.height = h;
        RenderPictures();
        // Clearing repaints the background first, since the old picture may reach outside the new
        // one's area.
        XClearWindow(Tray.display, Tray.window);
        Draw();
        break;
      }
      case ButtonPress:
        if (e.xbutton.window != Tray.window || e.xbutton.button != Button1) break;
        // A second left press within 500 ms of the first is a double click, for example presses at
        // 1000 and 1400 ms; the wait then resets, so a third press starts a new pair.
        if (Tray.lastPress != 0 && e.xbutton.time - Tray.lastPress <= ZV_TRAY_DOUBLE_CLICK_MS) {
          Tray.showRequest = 1;
          Tray.lastPress = 0;
        } else {
          // A press time of 0 would read as no waiting press, so it is stored as 1.
          Tray.lastPress = e.xbutton.time != 0 ? e.xbutton.time : 1;
        }
        break;
      case DestroyNotify:
        // The tray's end also asks for the display, since nothing else could then bring it back.
        if (e.xdestroywindow.window == Tray.owner) Tray.showRequest = 1;
        break;
      default: break;
    }
  }
  // The request is reported once and then cleared; it covers all events drained in this call.
  int request = Tray.showRequest;
  Tray.showRequest = 0;
  return request;
}

// For polling the connection's socket in the caller's loop; -1 when no icon is open.
int TrayIconConnection() { return Tray.display != nullptr ? ConnectionNumber(Tray.display) : -1; }

int TrayIconPending() {
  if (Tray.display == nullptr) return 0;
  // XPending also flushes the output buffer, so requests made earlier reach the server.
  return Tray.showRequest || XPending(Tray.display) > 0;
}

void CloseTrayIcon() {
  Display* d = Tray.display;
  if (d == nullptr) return;
  FreePictures();
  if (Tray.gc != nullptr) XFreeGC(d, Tray.gc);
  if (Tray.window != 0) XDestroyWindow(d, Tray.window);
  std::free(Tray.source.pixels);
  // Syncing while Tray.display is still set lets errors from the freeing requests reach OnXError,
  // which ignores them.
  XSync(d, False);
  ForgetX11Connection(d);
  XCloseDisplay(d);
  // Hand errors back, unless someone replaced our handler meanwhile.
  XErrorHandler current = XSetErrorHandler(PreviousHandler);
  // If another handler replaced OnXError meanwhile, that handler is put back, so only ours is
  // removed.
  if (current != OnXError) XSetErrorHandler(current);
  PreviousHandler = nullptr;
  // Zeroing makes TrayIconOpen return 0 and TrayIconConnection return -1 again.
  Tray = zvX11Tray{};
}
