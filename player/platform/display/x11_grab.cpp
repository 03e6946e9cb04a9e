// Grabs of what the X server shows: an area of the root window.
#include <X11/Xutil.h>

#include <cstdint>

#include "gfx/argb.h"
#include "gfx/bitmap.h"
#include "gfx/memory_charge.h"
#include "player/platform/display/x11_host.h"
#include "player/platform/display/x11_link.h"

// One channel of a pixel value by its mask, scaled to 8 bits.
struct zvChannel {
  int shift, bits;
  unsigned long mask;
};

static zvChannel ChannelOf(unsigned long mask) {
  zvChannel c{0, 0, mask};
  if (mask == 0) return c;
  while (((mask >> c.shift) & 1) == 0) c.shift++;
  while (c.shift + c.bits < int(8 * sizeof mask) && ((mask >> (c.shift + c.bits)) & 1) != 0) c.bits++;
  return c;
}

static uint32_t ChannelValue(const zvChannel& c, unsigned long pixel) {
  if (c.bits == 0) return 0;
  unsigned long v = (pixel & c.mask) >> c.shift;
  if (c.bits >= 8) return uint32_t(v >> (c.bits - 8));
  return uint32_t(v * 255 / ((1ul << c.bits) - 1));
}

// The image's pixels as ARGB words with alpha 0.
static uint8_t* ImageToARGB(XImage* image, int32_t width, int32_t height) {
  uint8_t* pixels = AllocARGB(width, height);
  if (pixels == nullptr) return nullptr;
  zvChannel r = ChannelOf(image->red_mask), g = ChannelOf(image->green_mask), b = ChannelOf(image->blue_mask);
  bool direct = image->bits_per_pixel == 32;  // the usual case, read without a call per pixel
  for (int32_t y = 0; y < height; y++) {
    const uint8_t* row = reinterpret_cast<const uint8_t*>(image->data) + size_t(y) * size_t(image->bytes_per_line);
    for (int32_t x = 0; x < width; x++) {
      unsigned long pixel;
      if (direct) {
        const uint8_t* p = row + 4 * size_t(x);
        pixel = image->byte_order == LSBFirst ? (unsigned long)(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24)
                                              : (unsigned long)(p[3] | p[2] << 8 | p[1] << 16 | uint32_t(p[0]) << 24);
      } else {
        pixel = XGetPixel(image, x, y);
      }
      SetARGBWord(pixels, size_t(y) * size_t(width) + size_t(x),
                  ChannelValue(r, pixel) << 16 | ChannelValue(g, pixel) << 8 | ChannelValue(b, pixel));
    }
  }
  return pixels;
}

static zvBitmap* ImageToBitmap(XImage* image, int32_t width, int32_t height) {
  uint8_t* pixels = ImageToARGB(image, width, height);
  if (pixels == nullptr) return nullptr;
  zvBitmap* bitmap = AllocScreenBitmap(width, height);
  if (bitmap != nullptr) WriteARGBToBitmap(pixels, 0, 0, width * 4, bitmap, 0, 0, width, height);
  FreeARGB(pixels);
  return bitmap;
}

zvBitmap* X11GrabArea(SDL_Window* window, int32_t x, int32_t y, int32_t width, int32_t height, int32_t* outW,
                      int32_t* outH) {
  zvX11Link link;
  if (!OpenX11Link(window, &link)) return nullptr;
  Window root = DefaultRootWindow(link.display);
  XWindowAttributes a;
  if (link.window != None && XGetWindowAttributes(link.display, link.window, &a) != 0) root = a.root;
  zvBitmap* grab = nullptr;
  if (XGetWindowAttributes(link.display, root, &a) != 0) {
    int64_t x1 = x > 0 ? x : 0, y1 = y > 0 ? y : 0;
    int64_t x2 = int64_t(x) + width, y2 = int64_t(y) + height;
    if (x2 > a.width) x2 = a.width;
    if (y2 > a.height) y2 = a.height;
    if (x2 > x1 && y2 > y1) {
      int32_t w = int32_t(x2 - x1), h = int32_t(y2 - y1);
      // The server's image (at most 4 bytes a pixel) is charged before it
      // is asked for: a screen beyond the budget or the limits is not
      // grabbed, and the caller's fallback meets the same budget.
      uint64_t imageBytes = 4 * uint64_t(w) * uint64_t(h);
      if (BitmapSizeAllowed(w, h) && ChargeMemory(imageBytes)) {
        BeginX11Trap(link.display);  // also waits until the window's last frame is drawn
        XImage* image = XGetImage(link.display, root, int(x1), int(y1), unsigned(w), unsigned(h), AllPlanes, ZPixmap);
        bool failed = EndX11Trap(link.display);
        if (image != nullptr && !failed) grab = ImageToBitmap(image, w, h);
        if (image != nullptr) XDestroyImage(image);
        ReleaseMemory(imageBytes);
      }
      if (grab != nullptr) {
        *outW = w;
        *outH = h;
      }
    }
  }
  CloseX11Link(&link);
  return grab;
}
