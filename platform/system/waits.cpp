// The event wait, the wait task as a deadline, and the waits with events.
#include "platform/system/waits.h"

#include <initializer_list>

#include "base/error_codes.h"
#include "platform/system/clock.h"
#include "platform/system/signals.h"
#include "platform/system/timer_requests.h"
#include "vm/state.h"

int MainSignal = -1;

struct zvWaitTask {
  int running;
  int armed;           // a delay is pending
  int64_t deadlineUs;  // when it ends
};

static zvWaitTask WaitTask = {0, 0, 0};
static int WaitDepth = 0;  // waits with events in progress
static uint32_t WaitSourceMask = 0;
static int (*HostMessageCheck)() = nullptr;
static uint32_t HostMessageMask = 0;
static int HostPollMs = ZV_HOST_POLL_MS;
static int64_t (*HostDeadline)() = nullptr;
static int64_t (*AudioDeadline)() = nullptr;

int StartWaitTask() {
  StopWaitTask();
  MainSignal = AllocSignal(-1);
  if (MainSignal < 0) return ZV_ERR_OUT_OF_MEMORY;
  WaitTask = zvWaitTask{1, 0, 0};
  return 0;
}

void StopWaitTask() {
  WaitTask = zvWaitTask{0, 0, 0};
  WaitDepth = 0;
  if (MainSignal >= 0) FreeSignal(MainSignal);
  MainSignal = -1;
  WaitSourceMask = 0;
  HostMessageCheck = nullptr;
  HostMessageMask = 0;
  HostDeadline = nullptr;
}

void SetHostDeadline(int64_t (*nextDue)()) { HostDeadline = nextDue; }

void SetAudioDeadline(int64_t (*nextDue)()) { AudioDeadline = nextDue; }

// The earliest moment a source of its own (timed input, the audio output)
// has something for the main task.
static int64_t SourceDeadline(int64_t deadline) {
  for (int64_t (*source)() : {HostDeadline, AudioDeadline}) {
    if (source == nullptr) continue;
    int64_t due = source();
    if (due < deadline) deadline = due;
  }
  return deadline;
}

void AddWaitSource(uint32_t mask) { WaitSourceMask |= mask; }

void RemoveWaitSource(uint32_t mask) { WaitSourceMask &= ~mask; }

void SetHostMessageCheck(int (*hasMessages)(), uint32_t mask) {
  HostMessageCheck = hasMessages;
  HostMessageMask = hasMessages != nullptr ? mask : 0;
  HostPollMs = ZV_HOST_POLL_MS;
}

void SetHostPollInterval(int ms) { HostPollMs = ms; }

// A delay that has ended raises MainSignal; returns the pending delay's end.
static int64_t RaiseEndedDelay(int64_t nowUs) {
  if (!WaitTask.armed) return ZV_NO_DEADLINE;
  if (WaitTask.deadlineUs > nowUs) return WaitTask.deadlineUs;
  WaitTask.armed = 0;
  SignalMainTask(1u << MainSignal);
  return ZV_NO_DEADLINE;
}

uint32_t WaitForSignals(VmThread* thread, uint32_t extraMask) {
  if (!WaitTask.running) return 0;
  uint32_t wanted = WaitSourceMask | HostMessageMask | extraMask | SIGBREAKF_CTRL_C;
  if (TimerSignal >= 0) wanted |= 1u << TimerSignal;
  for (;;) {
    int64_t now = ClockNowUs();
    int64_t deadline = RaiseEndedDelay(now);
    int64_t timerDue = RaiseCompletedTimerRequests(now);
    if (timerDue < deadline) deadline = timerDue;
    deadline = SourceDeadline(deadline);
    uint32_t got = TakeSignals(wanted);
    if (got != 0) {
      if (got & SIGBREAKF_CTRL_C) vmEngine.QuitFlag = 1;
      return got;
    }
    if (HostMessageCheck != nullptr && HostMessageCheck() != 0) {
      SignalMainTask(HostMessageMask);
      continue;
    }
    SleepForSignals(wanted, deadline, HostMessageCheck != nullptr ? HostPollMs : -1);
  }
}

static void (*EventPump)(VmThread* thread) = nullptr;

void SetEventPump(void (*pump)(VmThread* thread)) { EventPump = pump; }

void RunEventPump(VmThread* thread) {
  if (EventPump != nullptr) EventPump(thread);
}

static int Pump(VmThread* thread) {
  RunEventPump(thread);
  return vmEngine.QuitFlag != 0;
}

int WaitWithEvents(VmThread* thread, int32_t ms) {
  if (!WaitTask.running) return 0;
  // A wait inside a wait (from inside the pump) takes over the one delay
  // and hands it back when it ends; an end of the outer delay that came
  // meanwhile is given back too. Outside any wait such an end is stale.
  zvWaitTask outer = WaitTask;
  uint32_t mainMask = 1u << MainSignal;
  uint32_t outerEnded = TakeSignals(mainMask);
  WaitDepth++;
  WaitTask.armed = 1;
  WaitTask.deadlineUs = ClockNowUs() + int64_t(ms > 0 ? ms : 0) * 1000;
  int result = 0;
  for (;;) {
    uint32_t got = WaitForSignals(thread, mainMask);
    if (got & mainMask) break;
    if (Pump(thread)) {
      result = 1;
      break;
    }
  }
  WaitDepth--;
  WaitTask = outer;
  if (outerEnded != 0 && WaitDepth > 0) SignalMainTask(outerEnded);
  return result;
}

int DelayWithEvents(VmThread* thread, int32_t ms) { return WaitWithEvents(thread, ms); }
