// The clock seam.
#include "platform/system/clock.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/system/pump_pending.h"
#include "platform/system/setting_values.h"

// The monotonic clock is the default until a Select call.
static std::atomic<int> clockKind{ZV_CLOCK_MONOTONIC};
static std::atomic<int64_t> virtualNow{ZV_VIRTUAL_CLOCK_START_US};
static std::atomic<void (*)(int64_t)> clockListener{nullptr};

void SelectClock(zvClockKind kind) {
  // The start time is stored before the kind, so a reader that sees the virtual kind already reads
  // the fresh start.
  virtualNow.store(ZV_VIRTUAL_CLOCK_START_US);
  clockKind.store(kind);
}

void SelectClockFromEnvironment() {
  const char* v = std::getenv("ZV_VIRTUAL_CLOCK");
  // Only exactly "1" turns the virtual clock on; unset, empty or "0" give the real clock silently,
  // and any other value is reported first.
  bool on = v != nullptr && std::strcmp(v, "1") == 0;
  if (v != nullptr && !on && v[0] != '\0' && std::strcmp(v, "0") != 0)
    ReportSettingValue("ZV_VIRTUAL_CLOCK", v, "1 or 0", "using the real clock");
  SelectClock(on ? ZV_CLOCK_VIRTUAL : ZV_CLOCK_MONOTONIC);
}

int ClockIsVirtual() { return clockKind.load() == ZV_CLOCK_VIRTUAL; }

int64_t ClockNowUs() {
  if (ClockIsVirtual()) return virtualNow.load();
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // For example, 2 s and 500000000 ns give 2500000 us.
  return int64_t(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

void AdvanceVirtualClockTo(int64_t us) {
  if (!ClockIsVirtual()) return;
  int64_t now = virtualNow.load();
  // A failed exchange reloads now, and the loop stops once any thread has moved the clock to us or
  // beyond, so it only ever moves forward.
  while (us > now && !virtualNow.compare_exchange_weak(now, us)) {
  }
  // now still holds the time before this call's own move, so the listener and the pump mark run
  // only when this call moved the clock.
  if (us > now) {
    if (void (*listener)(int64_t) = clockListener.load()) listener(us);
    // What came due meanwhile (timed input, timers) is the pump's to take,
    // whether or not the host's tick has run in real time.
    MarkPumpPending();
  }
}

void SetVirtualClockListener(void (*listener)(int64_t now)) { clockListener.store(listener); }

void AdvanceVirtualClock(int64_t us) {
  // A step of zero or less does nothing.
  if (us > 0) AdvanceVirtualClockTo(virtualNow.load() + us);
}
