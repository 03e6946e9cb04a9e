// The kinds of input event the host hands to the player's event queue.
#pragma once

#include <cstdint>

enum zvInputEventType : int32_t {
  ZV_EVENT_LEFT_MOUSE = 1,
  ZV_EVENT_RIGHT_MOUSE = 2,
  ZV_EVENT_KEY = 3,
  ZV_EVENT_WINDOW_MOVED = 4,
  ZV_EVENT_WINDOW_RESIZED = 5,
  ZV_EVENT_INACTIVE = 6,
  ZV_EVENT_CLOSE = 7,
  ZV_EVENT_ACTIVE = 8,
  ZV_EVENT_HIDDEN = 9,
  ZV_EVENT_SHOWN = 10
};
