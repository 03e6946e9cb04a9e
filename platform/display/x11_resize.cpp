// The player's own resizes of its X window, and what the server paints into
// a window whose size changed before the player has drawn it.
//
// A resize the player makes moves and resizes the window in one request,
// and the window's background is then the new picture itself (forget
// gravity): the server, or the window manager that carries the request
// out, paints the whole window with it as the size changes. So the window
// never shows white, black or the old picture at the new size, whenever
// the manager gets to it. Between the player's resizes the window keeps its
// old content at the top left while the user drags its size (north-west
// gravity), new strips in the display's colour until the new frame comes.
#include <X11/Xutil.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "gfx/argb.h"
#include "platform/display/x11_host.h"
#include "platform/display/x11_link.h"

// How long a window manager is given to carry out the request.
enum { ZV_RESIZE_WAIT_STEPS = 250, ZV_RESIZE_WAIT_STEP_US = 2000 };

// Whether a pixel value of the window's visual is 0xRRGGBB: a true-colour
// visual of 8 bits a channel, red highest, or such a direct-colour one (SDL
// fills the colour map of those with even ramps).
static bool PlainTrueColour(Display* d, Window w, XWindowAttributes* a) {
  if (XGetWindowAttributes(d, w, a) == 0 || a->visual == nullptr) return false;
  const Visual* v = a->visual;
  return (v->c_class == TrueColor || v->c_class == DirectColor) && v->red_mask == 0xFF0000 && v->green_mask == 0xFF00 && v->blue_mask == 0xFF &&
         (a->depth == 24 || a->depth == 32);
}

// The picture as an image of the window's depth over the picture's bytes,
// which *argb holds (freed by the caller); NULL when it cannot be.
static XImage* PictureImage(Display* d, const XWindowAttributes& a, const zvBitmap* picture, uint8_t** argb) {
  int32_t width = picture->Width, height = picture->Height;
  *argb = ReadBitmapARGB(picture, width, height);
  if (*argb == nullptr) return nullptr;
  // Opaque, whatever the picture's alpha bytes say (a 32-bit visual reads them).
  for (size_t i = 0; i < size_t(width) * size_t(height); i++) (*argb)[i * 4] = 0xFF;
  XImage* image = XCreateImage(d, a.visual, unsigned(a.depth), ZPixmap, 0, reinterpret_cast<char*>(*argb),
                               unsigned(width), unsigned(height), 32, width * 4);
  if (image == nullptr) {
    FreeARGB(*argb);
    *argb = nullptr;
    return nullptr;
  }
  // The words are stored high byte first: A, R, G, B.
  image->byte_order = MSBFirst;
  return image;
}

// Puts the picture into the drawable with its top left corner at x, y.
static bool PutPicture(Display* d, Drawable to, GC gc, const XWindowAttributes& a, const zvBitmap* picture,
                       int32_t x, int32_t y) {
  uint8_t* argb = nullptr;
  XImage* image = PictureImage(d, a, picture, &argb);
  if (image == nullptr) return false;
  XPutImage(d, to, gc, image, 0, 0, x, y, unsigned(picture->Width), unsigned(picture->Height));
  image->data = nullptr;  // ours, freed below
  XDestroyImage(image);
  FreeARGB(argb);
  return true;
}

// The picture as a pixmap of the window's depth; None when it cannot be.
static Pixmap PictureAsPixmap(Display* d, Window w, const XWindowAttributes& a, const zvBitmap* picture) {
  Pixmap pixmap = XCreatePixmap(d, w, unsigned(picture->Width), unsigned(picture->Height), unsigned(a.depth));
  GC gc = XCreateGC(d, pixmap, 0, nullptr);
  bool put = PutPicture(d, pixmap, gc, a, picture, 0, 0);
  XFreeGC(d, gc);
  if (!put) {
    XFreePixmap(d, pixmap);
    return None;
  }
  return pixmap;
}

// A colour 0xRRGGBB as a pixel of a plain true-colour visual (opaque on a
// 32-bit one).
static unsigned long PlainPixel(const XWindowAttributes& a, uint32_t colour) {
  unsigned long pixel = colour & 0xFFFFFF;
  if (a.depth == 32) pixel |= 0xFF000000ul;
  return pixel;
}

bool X11SetWindowPicture(SDL_Window* window, uint32_t colour, const zvBitmap* back, SDL_Rect backArea,
                         const zvBitmap* picture, int32_t x, int32_t y) {
  zvX11Link link;
  if (window == nullptr || picture == nullptr || !OpenX11Link(window, &link)) return false;
  Display* d = link.display;
  Window w = link.window;
  XWindowAttributes a{};
  if (!PlainTrueColour(d, w, &a) || a.width < 1 || a.height < 1) {
    CloseX11Link(&link);
    return false;
  }
  BeginX11Trap(d);
  Pixmap pixmap = XCreatePixmap(d, w, unsigned(a.width), unsigned(a.height), unsigned(a.depth));
  GC gc = XCreateGC(d, pixmap, 0, nullptr);
  XSetForeground(d, gc, PlainPixel(a, colour));
  XFillRectangle(d, pixmap, gc, 0, 0, unsigned(a.width), unsigned(a.height));
  bool put = true;
  if (back != nullptr && back->Width == backArea.w && back->Height == backArea.h)
    put = PutPicture(d, pixmap, gc, a, back, backArea.x, backArea.y);
  put = put && PutPicture(d, pixmap, gc, a, picture, x, y);
  XFreeGC(d, gc);
  if (put) {
    XSetWindowAttributes set{};
    set.background_pixmap = pixmap;
    set.bit_gravity = ForgetGravity;
    XChangeWindowAttributes(d, w, CWBackPixmap | CWBitGravity, &set);
  }
  XFreePixmap(d, pixmap);  // the window keeps it while it is its background
  bool failed = EndX11Trap(d);
  CloseX11Link(&link);
  return put && !failed;
}

static void KeepContent(Display* d, Window w, const XWindowAttributes& a, uint32_t colour) {
  XSetWindowAttributes set{};
  set.bit_gravity = NorthWestGravity;
  set.background_pixel = PlainPixel(a, colour);
  XChangeWindowAttributes(d, w, CWBitGravity | CWBackPixel, &set);
}

bool X11KeepContentOnResize(SDL_Window* window, uint32_t colour) {
  zvX11Link link;
  if (window == nullptr || !OpenX11Link(window, &link)) return false;
  XWindowAttributes a{};
  bool plain = PlainTrueColour(link.display, link.window, &a);
  if (plain) {
    BeginX11Trap(link.display);
    KeepContent(link.display, link.window, a, colour);
    plain = !EndX11Trap(link.display);
  }
  CloseX11Link(&link);
  return plain;
}

// Whether the server has the window at that size.
static bool WindowIs(Display* d, Window w, int32_t width, int32_t height) {
  XWindowAttributes a{};
  return XGetWindowAttributes(d, w, &a) != 0 && a.width == width && a.height == height;
}

// The window's size limits for a manager: min_width x min_height to
// max_width x max_height.
static void SetSizeLimits(Display* d, Window w, int32_t minWidth, int32_t minHeight, int32_t maxWidth,
                          int32_t maxHeight) {
  XSizeHints* hints = XAllocSizeHints();
  if (hints == nullptr) return;
  long supplied = 0;
  XGetWMNormalHints(d, w, hints, &supplied);
  hints->min_width = minWidth;
  hints->min_height = minHeight;
  hints->max_width = maxWidth;
  hints->max_height = maxHeight;
  hints->flags |= PMinSize | PMaxSize;
  XSetWMNormalHints(d, w, hints);
  XFree(hints);
}

bool X11MoveResizeWindow(SDL_Window* window, int32_t x, int32_t y, int32_t width, int32_t height,
                         int32_t sizeable, const zvBitmap* picture, uint32_t colour) {
  zvX11Link link;
  if (window == nullptr || picture == nullptr || !OpenX11Link(window, &link)) return false;
  Display* d = link.display;
  Window w = link.window;
  XWindowAttributes a{};
  if (!PlainTrueColour(d, w, &a) || width < 1 || height < 1 || width > 32767 || height > 32767) {
    CloseX11Link(&link);
    return false;
  }
  BeginX11Trap(d);
  Pixmap pixmap = PictureAsPixmap(d, w, a, picture);
  if (pixmap != None) {
    XSetWindowAttributes set{};
    set.background_pixmap = pixmap;
    set.bit_gravity = ForgetGravity;
    XChangeWindowAttributes(d, w, CWBackPixmap | CWBitGravity, &set);
    XFreePixmap(d, pixmap);  // the window keeps it while it is its background
  }
  // A window the user may not resize says so by its limits, which must
  // allow the new size first, or the manager keeps the old one. They allow
  // the old size too until the new one is there: limits that exclude the
  // window's present size make a manager resize it where it stands, before
  // it has read the request that moves it.
  if (!sizeable) SetSizeLimits(d, w, std::min(a.width, width), std::min(a.height, height),
                               std::max(a.width, width), std::max(a.height, height));
  XMoveResizeWindow(d, w, x, y, unsigned(width), unsigned(height));
  bool failed = EndX11Trap(d);  // waits for the server: without a manager the size is there now
  bool done = !failed && WindowIs(d, w, width, height);
  for (int i = 0; i < ZV_RESIZE_WAIT_STEPS && !done && !failed; i++) {
    usleep(ZV_RESIZE_WAIT_STEP_US);
    XSync(d, False);
    done = WindowIs(d, w, width, height);
  }
  // Once the size is there, the next strips a user's drag opens keep what
  // shows (a manager that has not answered yet still paints the picture).
  // The limits then hold the new size alone (a manager that has not
  // answered yet will keep to them).
  if (!failed) {
    BeginX11Trap(d);
    if (done) KeepContent(d, w, a, colour);
    if (!sizeable) SetSizeLimits(d, w, width, height, width, height);
    EndX11Trap(d);
  }
  CloseX11Link(&link);
  return !failed;
}
