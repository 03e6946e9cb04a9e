// GetHostValue and SetHostValue.
#include "platform/display/host_values.h"

#include <cstring>

#include "gfx/bitmap.h"
#include "gfx/pixel_format.h"
#include "platform/display/display_host.h"
#include "platform/display/frame_pacing.h"

zvWindowGeometry WindowGeometry;
int32_t LeftButtonDown = 0, RightButtonDown = 0;
uint8_t KeyStateTable[300];
// Index 0 counts releases of host type 15 (left button), index 1 of type 16 (right); each key id
// in 0 to 299 has its own count in KeyReleases.
static uint32_t ButtonReleases[2];
static uint32_t KeyReleases[300];
int32_t MouseMovedFlag = 0;
zvTimeVal MouseMoveTime = {0, 0};
int32_t MouseX = 0, MouseY = 0;
int32_t CloseWindowHandled = 0, CtrlCQuitEnabled = 1, LeftMouseQuitEnabled = 0, EscapeQuitEnabled = 0;

// Also clears RequesterOpen, which the requesters own but SetHostValue sets.
void ResetHostValues() {
  WindowGeometry = zvWindowGeometry{};
  LeftButtonDown = RightButtonDown = 0;
  std::memset(KeyStateTable, 0, sizeof KeyStateTable);
  std::memset(ButtonReleases, 0, sizeof ButtonReleases);
  std::memset(KeyReleases, 0, sizeof KeyReleases);
  MouseMovedFlag = 0;
  MouseMoveTime = zvTimeVal{0, 0};
  MouseX = MouseY = 0;
  CloseWindowHandled = 0;
  CtrlCQuitEnabled = 1;
  LeftMouseQuitEnabled = 0;
  EscapeQuitEnabled = 0;
  RequesterOpen = 0;
}

void SetButtonState(int32_t hostType, int32_t down) {
  if (hostType != 15 && hostType != 16) return;
  int32_t& state = hostType == 15 ? LeftButtonDown : RightButtonDown;
  // A release is counted only on a down-to-up change, so repeated up reports add nothing.
  if (state && !down) ButtonReleases[hostType - 15]++;
  state = down ? 1 : 0;
}

void SetKeyState(int32_t keyId, int32_t down) {
  // Ids outside 0 to 299 are ignored, both for the state and for the count.
  if (keyId < 0 || keyId >= 300) return;
  if (KeyStateTable[keyId] && !down) KeyReleases[keyId]++;
  KeyStateTable[keyId] = down ? 1 : 0;
}

void ReleaseAllKeys() {
  // Going through SetKeyState counts one release for each key still held.
  for (int32_t id = 0; id < 300; id++) SetKeyState(id, 0);
}

uint32_t ButtonReleaseCount(int32_t hostType) {
  return hostType == 15 || hostType == 16 ? ButtonReleases[hostType - 15] : 0;
}

uint32_t KeyReleaseCount(int32_t keyId) { return keyId >= 0 && keyId < 300 ? KeyReleases[keyId] : 0; }

// The thread is unused, the value is cut to 32 bits, and unknown types change nothing.
void SetHostValue(VmThread* thread, int32_t type, intptr_t value) {
  (void)thread;
  int32_t v = int32_t(value);
  switch (type) {
    case ZV_HOST_CLOSE_HANDLED: CloseWindowHandled = v; break;
    case ZV_HOST_CTRLC_QUIT: CtrlCQuitEnabled = v; break;
    case ZV_HOST_LEFTMOUSE_QUIT: LeftMouseQuitEnabled = v; break;
    case ZV_HOST_ESCAPE_QUIT: EscapeQuitEnabled = v; break;
    case ZV_HOST_FRAME_LIMIT: SetFrameRateLimit(v); break;
    case ZV_HOST_REQUESTER_OPEN: RequesterOpen = v; break;
    default: break;
  }
}

// A null bitmap gives 0 for every type.
static intptr_t BitmapValue(const zvBitmap* bm, int32_t type) {
  if (bm == nullptr) return 0;
  switch (type) {
    case 0: return bm->Width;
    case 1: case 2: return bm->BytesPerRow;
    case 3: case 4: return intptr_t(bm->Planes[0]);
    case 21: return intptr_t(bm);
    // The width rounded up to whole 16-bit words, in bytes: Width 17 gives (32 >> 3) & 0xFFFE = 4,
    // and Width 16 gives 31 >> 3 = 3, masked to 2.
    case 22: return ((bm->Width + 15) >> 3) & 0xFFFE;
    default: return 0;
  }
}

intptr_t GetHostValue(const void* object, int32_t type) {
  const zvWindowGeometry& g = WindowGeometry;
  // The mouse position reads 0 while no main window exists.
  int window = MainWindow != nullptr;
  switch (type) {
    case 0: case 1: case 2: case 3: case 4: case 21: case 22:
      return BitmapValue(static_cast<const zvBitmap*>(object), type);
    case 5: return PixelFormatDepth(ScreenPixelFormat());
    case 6: return window ? MouseX : 0;
    case 7: return window ? MouseY : 0;
    case 8: return g.x;
    case 9: return g.y;
    // Inner size: the outer size less the border totals.
    case 10: return g.width - g.horizontal;
    case 11: return g.height - g.vertical;
    // The screen's size less the border totals.
    case 12: return HostScreen.width - g.horizontal;
    case 13: return HostScreen.height - g.vertical;
    case 14: return intptr_t(KeyStateTable);
    case 15: return LeftButtonDown;
    case 16: return RightButtonDown;
    case 23: case 24: return 16;
    case 25: return g.left;
    case 26: return g.top;
    // The right border is the horizontal total less the left border; type 40 gives the bottom
    // border the same way.
    case 27: return g.horizontal - g.left;
    case 28: return g.vertical - g.top;
    case 29: return HostScreen.width;
    case 30: return HostScreen.height;
    case 31: return FrameRateLimit;
    case 32: return DisplayHidden;
    default: return 0;
  }
}
