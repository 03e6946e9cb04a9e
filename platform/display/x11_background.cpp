// The colour the X server paints the window in by itself: when it maps the
// window and where it exposes part of it, before the player's picture comes.
// SDL leaves the window without a background, so that the server paints
// nothing there and whatever lay on the screen beneath shows through.
#include "platform/display/x11_host.h"
#include "platform/display/x11_link.h"

#include <X11/Xutil.h>

// One 8-bit component placed into the bits of mask.
static unsigned long Scaled(uint32_t component, unsigned long mask) {
  if (mask == 0) return 0;
  int shift = 0, bits = 0;
  while (((mask >> shift) & 1ul) == 0) shift++;
  while (((mask >> (shift + bits)) & 1ul) != 0) bits++;
  unsigned long value = bits >= 8 ? (unsigned long)component << (bits - 8) : component >> (8 - bits);
  return (value << shift) & mask;
}

bool X11SetWindowBackground(SDL_Window* window, uint32_t colour) {
  zvX11Link link;
  if (window == nullptr || !OpenX11Link(window, &link)) return false;
  XWindowAttributes a{};
  BeginX11Trap(link.display);
  bool known = XGetWindowAttributes(link.display, link.window, &a) != 0 && a.visual != nullptr &&
               (a.visual->c_class == TrueColor || a.visual->c_class == DirectColor);
  if (known) {
    const Visual* v = a.visual;
    unsigned long pixel = Scaled((colour >> 16) & 0xFF, v->red_mask) | Scaled((colour >> 8) & 0xFF, v->green_mask) |
                          Scaled(colour & 0xFF, v->blue_mask);
    // A deeper visual's other bits are its alpha: opaque.
    unsigned long all = a.depth >= int(sizeof(unsigned long) * 8) ? ~0ul : (1ul << a.depth) - 1;
    pixel |= all & ~(v->red_mask | v->green_mask | v->blue_mask);
    XSetWindowBackground(link.display, link.window, pixel);
  }
  bool failed = EndX11Trap(link.display);
  CloseX11Link(&link);
  return known && !failed;
}
