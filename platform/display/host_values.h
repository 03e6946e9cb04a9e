// The values the rest of the player reads from and sets in the display host
// and the event pump: window geometry, mouse and key state, bitmap
// attributes, the quit settings and the frame-rate limit.
#pragma once

#include <cstdint>

#include "platform/requesters/requesters.h"
#include "platform/system/system_time.h"

struct VmThread;

struct zvWindowGeometry {
  int32_t x, y;                   // outer position on the screen
  int32_t width, height;          // outer size
  int32_t left, top;              // where the inner area begins
  int32_t horizontal, vertical;   // border totals
};

extern zvWindowGeometry WindowGeometry;
extern int32_t LeftButtonDown, RightButtonDown;
extern uint8_t KeyStateTable[300];
extern int32_t MouseMovedFlag;
extern zvTimeVal MouseMoveTime;  // when the pointer last moved
extern int32_t MouseX, MouseY;  // inside the inner area

// The pump sets the button and key states through these: each counts how
// often its state went from down to up, so that a wait that compares the
// count with the one at its start sees a press and its release that came
// in one pump call together (the state alone reads up again).
void SetButtonState(int32_t hostType, int32_t down);  // 15 left, 16 right
void SetKeyState(int32_t keyId, int32_t down);
void ReleaseAllKeys();
// The releases counted so far of the button (15, 16) or the key; 0 for others.
uint32_t ButtonReleaseCount(int32_t hostType);
uint32_t KeyReleaseCount(int32_t keyId);

// Settings of SetHostValue (RequesterOpen is the requesters').
extern int32_t CloseWindowHandled, CtrlCQuitEnabled, LeftMouseQuitEnabled, EscapeQuitEnabled;

enum : int32_t {
  ZV_HOST_CLOSE_HANDLED = 17, ZV_HOST_CTRLC_QUIT = 18, ZV_HOST_LEFTMOUSE_QUIT = 19,
  ZV_HOST_ESCAPE_QUIT = 20, ZV_HOST_FRAME_LIMIT = 31, ZV_HOST_REQUESTER_OPEN = 33
};

// Values are pointer-sized: some types give addresses.
void SetHostValue(VmThread* thread, int32_t type, intptr_t value);
intptr_t GetHostValue(const void* object, int32_t type);

// Back to the start-up values (quit settings, key and button states, geometry).
void ResetHostValues();
