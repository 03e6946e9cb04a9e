// One presentation a refresh period, and the presentations held back.
#include "platform/display/present_pacing.h"

#include <atomic>
#include <ctime>

#include "gfx/bitmap.h"
#include "platform/display/display_host.h"
#include "platform/display/frame_pacing.h"
#include "platform/system/clock.h"
#include "platform/system/signals.h"

// Written by the main task; any thread may read them (HeldPresentDue).
static std::atomic<int64_t> LastPresentUs{-1};
static std::atomic<uint64_t> PresentedDraws{0};
// Whether the last presentation reached a window: without one (headless,
// hidden) nothing is held back.
static std::atomic<bool> WindowShows{false};

int64_t RefreshPeriodUs() { return 1000000 / (DisplayRefreshRate > 0 ? DisplayRefreshRate : 60); }

void NotePresented(uint64_t draws, bool shown) {
  PresentedDraws.store(draws, std::memory_order_relaxed);
  WindowShows.store(shown, std::memory_order_relaxed);
  if (shown) LastPresentUs.store(ClockNowUs(), std::memory_order_relaxed);
}

int64_t HeldPresentDue() {
  if (!WindowShows.load(std::memory_order_relaxed) ||
      WindowDrawCount() == PresentedDraws.load(std::memory_order_relaxed))
    return ZV_NO_DEADLINE;
  int64_t last = LastPresentUs.load(std::memory_order_relaxed);
  int64_t now = ClockNowUs();
  if (last < 0 || now < last) return now;  // none yet, or another clock since
  int64_t period = RefreshPeriodUs();
  return (last / period + 1) * period;
}

void PresentWhenDue() {
  if (HeldPresentDue() <= ClockNowUs()) PresentDisplay(0);
}

void PresentBeforeClose() {
  int64_t due = HeldPresentDue();
  if (due == ZV_NO_DEADLINE) return;
  if (!ClockIsVirtual()) {
    for (int64_t left = due - ClockNowUs(); left > 0; left = due - ClockNowUs()) {
      timespec ts{time_t(left / 1000000), long(left % 1000000) * 1000};
      nanosleep(&ts, nullptr);
    }
  }
  PresentDisplay(0);
}
