/*
 * Opens a test on the virtual clock with the event queue and a 64 x 48 display host in colour
 * 0x336699, windowed at 100, 50 and titled "Host test". Pump runs one host-event pass and drains
 * the queue, so each call returns only new events. TearDown closes the host and the queue before
 * the base class is torn down, the reverse of SetUp.
 */
#include "tests/player/support/host_fixture.h"

#include <SDL.h>

#include "player/event_queue.h"
#include "platform/display/display_host.h"
#include "platform/input/host_events.h"

void HostOnVirtualClock::SetUp() {
  SystemOnVirtualClock::SetUp();
  ASSERT_EQ(CreateEventQueue(), 0);
  state = zvPlayerState{};
  state.windowed = 1;
  state.displayX = 100;
  state.displayY = 50;
  std::snprintf(state.title, sizeof state.title, "Host test");
  Reopen();
}

void HostOnVirtualClock::Reopen() {
  ASSERT_EQ(OpenDisplayHost(&state, 64, 48, 0x336699, nullptr), 0);
  // Events raised by opening the window are flushed, so Pump reports only what a test causes.
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

void HostOnVirtualClock::TearDown() {
  CloseDisplayHost();
  FreeEventQueue();
  SystemOnVirtualClock::TearDown();
}

std::vector<std::array<int32_t, 4>> HostOnVirtualClock::Pump() {
  PumpHostEvents(nullptr);
  std::vector<std::array<int32_t, 4>> out;
  for (int i = 0; i < EventQueue.count; i++) {
    const zvInputEvent& e = EventQueue.entries[i];
    out.push_back({e.type, e.a, e.b, e.c});
  }
  RemoveQueuedEvents(nullptr, -1, 1);
  return out;
}
