// WaitFrame on the clock seam.
#include "platform/display/frame_pacing.h"

#include <ctime>

#include "platform/display/display_host.h"
#include "platform/display/frame_log.h"
#include "platform/display/present_pacing.h"
#include "platform/system/clock.h"
#include "platform/system/pump_pending.h"
#include "platform/system/waits.h"

int32_t FramePacingMode = 0;
int32_t FrameRateLimit = 60;
int32_t DisplayRefreshRate = 60;
int64_t LastFrameTime = 0;

void SetFrameRateLimit(int32_t v) {
  if (v > 0) {
    FramePacingMode = 1;
    FrameRateLimit = v;
  } else if (v == 0) {
    FramePacingMode = 0;
    FrameRateLimit = DisplayRefreshRate;
  }
}

void StartFramePacing(int32_t refreshHz) {
  DisplayRefreshRate = refreshHz > 0 ? refreshHz : 60;
  FrameRateLimit = DisplayRefreshRate;
  LastFrameTime = ClockNowUs();
}

void ResetFramePacing() {
  FramePacingMode = 0;
  DisplayRefreshRate = 60;
  FrameRateLimit = 60;
  LastFrameTime = 0;
}

static void SleepUntil(int64_t us) {
  if (ClockIsVirtual()) {
    AdvanceVirtualClockTo(us);
    return;
  }
  for (;;) {
    int64_t left = us - ClockNowUs();
    if (left <= 0) return;
    timespec ts{time_t(left / 1000000), long(left % 1000000) * 1000};
    nanosleep(&ts, nullptr);
  }
}

// The frame reaches the window at the period's start, whichever way it was
// drawn. The sleep wakes for nothing else: what came meanwhile (input, the
// window's messages, a break) is the pump's, which the caller runs next, so
// the pump is given its turn at every frame.
void WaitVerticalBlank() {
  int64_t period = RefreshPeriodUs();
  int64_t now = ClockNowUs();
  SleepUntil((now / period + 1) * period);
  PresentDisplay(1);
  MarkPumpPending();
}

// Above the refresh rate a frame is presented where its period has not
// presented yet, else held back to the period's end.
void WaitFrame() {
  NoteFrame();
  if (FramePacingMode != 1 || FrameRateLimit <= DisplayRefreshRate) WaitVerticalBlank();
  else PresentWhenDue();
  if (FramePacingMode == 0) return;
  int64_t elapsed = ClockNowUs() - LastFrameTime;
  if (FrameRateLimit > 0 && elapsed >= 0 && elapsed < 1000000 && elapsed < 1000000 / FrameRateLimit) {
    int32_t ms = 1000 / FrameRateLimit - int32_t(elapsed / 1000);
    WaitWithEvents(PumpThread, ms);
  }
  LastFrameTime = ClockNowUs();
}
