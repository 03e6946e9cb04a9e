// The graphics commands that ask the display host: the pointer, frame
// pacing, the screen's colour depth, window and screen geometry, grabs.
#include "base/error_codes.h"
#include "gfx/position.h"
#include "gfx/raster.h"
#include "libs/graphics/graphics_commands.h"
#include "libs/graphics/graphics_constants.h"
#include "objects/draw_target.h"
#include "objects/layer_store.h"
#include "platform/display/display_host.h"
#include "platform/display/frame_pacing.h"
#include "platform/display/host_values.h"
#include "platform/display/pointer.h"
#include "player/runtime.h"
#include "vm/api.h"

// Type numbers for GetHostValue. The four border values are reached as HOST_BORDER_LEFT plus the
// attribute's distance from ATTR_BORDERLEFT, so the host keeps them at 25 to 28 in the same order
// as the border attributes.
enum : int32_t {
  HOST_DEPTH = 5, HOST_WINDOW_X = 8, HOST_WINDOW_Y = 9, HOST_MAX_WIDTH = 12, HOST_MAX_HEIGHT = 13,
  HOST_POINTER_WIDTH = 23, HOST_POINTER_HEIGHT = 24, HOST_BORDER_LEFT = 25, HOST_SCREEN_WIDTH = 29,
  HOST_SCREEN_HEIGHT = 30, HOST_HIDDEN = 32
};

// Asks the host with no thread and truncates its answer to 32 bits, so every caller here gets a
// plain integer.
static int32_t HostValue(int32_t type) { return (int32_t)GetHostValue(nullptr, type); }

VmCommandResult DisplayHostAttribute(VmThread* L, int32_t attribute) {
  int32_t type;
  switch (attribute) {
    case ATTR_MAXWIDTH: type = HOST_MAX_WIDTH; break;
    case ATTR_MAXHEIGHT: type = HOST_MAX_HEIGHT; break;
    case ATTR_XPOS: type = HOST_WINDOW_X; break;
    case ATTR_YPOS: type = HOST_WINDOW_Y; break;
    case ATTR_BORDERLEFT:
    case ATTR_BORDERTOP:
    case ATTR_BORDERRIGHT:
    // Example: ATTR_BORDERLEFT + 2 maps to host type 27, so the four cases depend on the
    // attributes being consecutive and in this order.
    case ATTR_BORDERBOTTOM: type = HOST_BORDER_LEFT + (attribute - ATTR_BORDERLEFT); break;
    case ATTR_HOSTWIDTH: type = HOST_SCREEN_WIDTH; break;
    case ATTR_HOSTHEIGHT: type = HOST_SCREEN_HEIGHT; break;
    // An attribute the host does not answer returns the error code itself and pushes nothing.
    default: return ZV_ERR_UNKNOWN_ATTRIBUTE;
  }
  // One number is pushed, and the 1 returned is the count of results on the stack.
  VmPushNumber(L, HostValue(type));
  return 1;
}

// On success the caller owns *bitmap and must dispose of it. On any error no bitmap is handed out,
// because the one allocated here is freed first.
int32_t GrabSnapshot(int32_t type, zvBitmap** bitmap, int32_t* width, int32_t* height) {
  switch (type) {
    case SNAP_DISPLAY: {
      zvBGPic* shown = FindBGPic(DrawTarget.displayedBGPicId);
      // A display snapshot needs a picture on screen, and its size sets the snapshot's size.
      if (shown == nullptr) return ZV_ERR_NO_BGPIC;
      zvBitmap* bm = AllocScreenBitmap(shown->width, shown->height);
      if (bm == nullptr) return ZV_ERR_OUT_OF_MEMORY;
      // What the display shows: the front buffer while double buffering,
      // else the picture composed anew with its layers and sprites (the back
      // store holds neither).
      const zvBitmap* from = DoubleBufferFront;
      // RedrawRect runs with flags 0 here, unlike the REDRAW_NOSPRITES that FreeLayers passes, so
      // the composed picture includes sprites.
      if (!DrawTarget.doubleBufferOn && !DrawTarget.doubleBufferSuspended) {
        RedrawRect(shown, 0, 0, shown->width, shown->height, 0);
        from = RedrawBitmap;
        // The redraw buffer must cover the whole picture before the blit; otherwise bm is disposed
        // so that it does not leak, and the failure reads as out of memory.
        if (from == nullptr || RedrawWidth < shown->width || RedrawHeight < shown->height) {
          DisposeBitmap(bm);
          return ZV_ERR_OUT_OF_MEMORY;
        }
      }
      // Copies the picture's full width and height from the top-left corner of the source into the
      // new bitmap.
      BlitBitmap(from, 0, 0, bm, 0, 0, shown->width, shown->height);
      *bitmap = bm;
      *width = shown->width;
      *height = shown->height;
      return 0;
    }
    case SNAP_DESKTOP:
      *bitmap = GrabScreen(width, height);
      // GrabScreen fills in width and height itself; a null bitmap is the only failure reported.
      return *bitmap != nullptr ? 0 : ZV_ERR_OUT_OF_MEMORY;
    case SNAP_WINDOW:
      // A hidden window is refused before any grab is tried.
      if (HostValue(HOST_HIDDEN)) return ZV_ERR_MINIMIZED;
      *bitmap = GrabWindowArea(width, height);
      return *bitmap != nullptr ? 0 : ZV_ERR_OUT_OF_MEMORY;
    // Any type other than display, desktop or window is a usage error.
    default: return ZV_ERR_WRONG_USAGE;
  }
}

// The pointer's position resolves against the target's region, or the
// whole target, for an object of the pointer's size.
VmCommandResult MovePointer(VmThread* L) {
  // Exactly two arguments, x then y.
  CheckArgCount(L, 2, 2);
  int32_t x = CheckIntArg(L, 1), y = CheckIntArg(L, 2);
  // The pointer's own width and height come from the host, so each coordinate resolves as the
  // position of an object of the pointer's size.
  MovePointerTo(ResolveX(x, HostValue(HOST_POINTER_WIDTH), 0), ResolveY(y, HostValue(HOST_POINTER_HEIGHT), 0));
  return 0;
}

VmCommandResult HidePointer(VmThread* L) {
  CheckArgCount(L, 0, 0);
  SetBlankPointer();
  return 0;
}

VmCommandResult SetPointer(VmThread* L) {
  CheckArgCount(L, 1, 3);
  const char* file = CheckStringArg(L, 1, nullptr);
  int32_t hotX = GetOptionalIntArg(L, 2, 0), hotY = GetOptionalIntArg(L, 3, 0);
  // Any earlier custom pointer is freed before the new image loads; whatever LoadPointerImage
  // returns becomes the command's result.
  FreeCustomPointer();
  return LoadPointerImage(file, hotX, hotY);
}

VmCommandResult ShowPointer(VmThread* L) {
  CheckArgCount(L, 0, 1);
  // With no argument the value passed is 0.
  ShowDefaultPointer(GetOptionalIntArg(L, 1, 0));
  return 0;
}

VmCommandResult VWait(VmThread* L) {
  CheckArgCount(L, 0, 0);
  WaitFrame();
  return 0;
}

VmCommandResult SetFPSLimit(VmThread* L) {
  CheckArgCount(L, 1, 1);
  int32_t limit = CheckIntArg(L, 1);
  // Negative limits are stored as 0, for example -5 becomes 0. Other values go to the host
  // unchanged.
  SetHostValue(L, ZV_HOST_FRAME_LIMIT, limit < 0 ? 0 : limit);
  return 0;
}

VmCommandResult GetFPSLimit(VmThread* L) {
  CheckArgCount(L, 0, 0);
  VmPushNumber(L, HostValue(ZV_HOST_FRAME_LIMIT));
  return 1;
}

// The colour as a 15- or 16-bit screen shows it.
VmCommandResult GetRealColor(VmThread* L) {
  CheckArgCount(L, 1, 1);
  uint32_t colour = (uint32_t)CheckIntArg(L, 1);
  // Example: 0x123456 becomes 0x103050 at depth 15, where 5 bits are kept per channel, and
  // 0x103450 at depth 16, where green keeps 6 bits. Any other depth returns the colour unchanged.
  switch (HostValue(HOST_DEPTH)) {
    case 15: colour &= 0xF8F8F8; break;
    case 16: colour &= 0xF8FCF8; break;
    default: break;
  }
  // Pushed through double as an unsigned value, so a set top byte stays positive.
  VmPushNumber(L, (double)colour);
  return 1;
}
