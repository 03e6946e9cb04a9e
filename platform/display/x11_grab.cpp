// Grabs of what the X server shows: an area of the root window.
#include <X11/Xutil.h>

#include <cstdint>
#include <cstdlib>

#include "base/error_codes.h"
#include "gfx/argb.h"
#include "gfx/bitmap.h"
#include "gfx/memory_charge.h"
#include "platform/display/x11_host.h"
#include "platform/display/x11_link.h"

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

// The image's n rows as ARGB words with alpha 0, into out (width x n words).
static void ImageToARGB(XImage* image, int32_t width, int32_t n, uint8_t* out) {
  zvChannel r = ChannelOf(image->red_mask), g = ChannelOf(image->green_mask), b = ChannelOf(image->blue_mask);
  bool direct = image->bits_per_pixel == 32;  // the usual case, read without a call per pixel
  for (int32_t y = 0; y < n; y++) {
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
      SetARGBWord(out, size_t(y) * size_t(width) + size_t(x),
                  ChannelValue(r, pixel) << 16 | ChannelValue(g, pixel) << 8 | ChannelValue(b, pixel));
    }
  }
}

// Rows asked of the server at a time: beside the bitmap, a grab holds the
// server's reply for one band, Xlib's image of it (each at most 4 bytes a
// pixel) and its ARGB words.
enum { kGrabBandRows = 64 };

// The area as a new screen bitmap, asked of the server a band of rows at a
// time and written into the bitmap band by band. The bitmap and the bands'
// buffers are charged together before any of them exists, so that a grab
// the budget cannot hold is refused before anything of it is made.
static int32_t GrabRows(Display* display, Window root, int32_t x, int32_t y, int32_t w, int32_t h, zvBitmap** out) {
  if (!BitmapSizeAllowed(w, h)) return ZV_ERR_OUT_OF_MEMORY;
  const int32_t rows = h < kGrabBandRows ? h : kGrabBandRows;
  const uint64_t bandBytes = 3 * 4 * uint64_t(w) * uint64_t(rows);
  if (!ChargeMemory(bandBytes)) return ZV_ERR_OUT_OF_MEMORY;
  zvBitmap* bitmap = AllocScreenBitmap(w, h);
  uint8_t* argb = bitmap != nullptr ? static_cast<uint8_t*>(malloc(size_t(bandBytes / 3))) : nullptr;
  if (argb == nullptr) {
    DisposeBitmap(bitmap);
    ReleaseMemory(bandBytes);
    return ZV_ERR_OUT_OF_MEMORY;
  }
  BeginX11Trap(display);  // also waits until the window's last frame is drawn
  bool whole = true;
  for (int32_t y0 = 0; y0 < h && whole; y0 += rows) {
    const int32_t n = h - y0 < rows ? h - y0 : rows;
    XImage* image = XGetImage(display, root, int(x), int(y + y0), unsigned(w), unsigned(n), AllPlanes, ZPixmap);
    whole = image != nullptr;
    if (image == nullptr) break;
    ImageToARGB(image, w, n, argb);
    XDestroyImage(image);
    WriteARGBToBitmap(argb, 0, 0, w * 4, bitmap, 0, y0, w, n);
  }
  if (EndX11Trap(display)) whole = false;
  free(argb);
  ReleaseMemory(bandBytes);
  if (!whole) {
    DisposeBitmap(bitmap);
    return ZV_X11_GRAB_UNAVAILABLE;
  }
  *out = bitmap;
  return 0;
}

int32_t X11GrabArea(SDL_Window* window, int32_t x, int32_t y, int32_t width, int32_t height, zvBitmap** grab,
                    int32_t* outW, int32_t* outH) {
  *grab = nullptr;
  zvX11Link link;
  if (!OpenX11Link(window, &link)) return ZV_X11_GRAB_UNAVAILABLE;
  Window root = DefaultRootWindow(link.display);
  XWindowAttributes a;
  if (link.window != None && XGetWindowAttributes(link.display, link.window, &a) != 0) root = a.root;
  int32_t rc = ZV_X11_GRAB_UNAVAILABLE;
  if (XGetWindowAttributes(link.display, root, &a) != 0) {
    int64_t x1 = x > 0 ? x : 0, y1 = y > 0 ? y : 0;
    int64_t x2 = int64_t(x) + width, y2 = int64_t(y) + height;
    if (x2 > a.width) x2 = a.width;
    if (y2 > a.height) y2 = a.height;
    if (x2 > x1 && y2 > y1) {
      int32_t w = int32_t(x2 - x1), h = int32_t(y2 - y1);
      rc = GrabRows(link.display, root, int32_t(x1), int32_t(y1), w, h, grab);
      if (rc == 0) {
        *outW = w;
        *outH = h;
      }
    }
  }
  CloseX11Link(&link);
  return rc;
}
