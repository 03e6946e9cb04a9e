// The event wait that every waiting loop of the player uses, and the waits
// that keep pumping events. The wait task of the original design is a
// deadline here: when the clock reaches it, MainSignal is raised.
#pragma once

#include <cstdint>

struct VmThread;

// The main task's signal for a finished delay; -1 while the wait task is not running.
extern int MainSignal;

// The event pump the waits with events (and the requesters) run between
// their waits: the player's, which OpenPlatform installs; none before.
void SetEventPump(void (*pump)(VmThread* thread));
// Runs the event pump once; nothing while none is installed.
void RunEventPump(VmThread* thread);

// Starts the wait task; 0, or 1000 when no signal is free for it.
int StartWaitTask();
void StopWaitTask();

// Ports that exist join every event wait with their signals.
void AddWaitSource(uint32_t mask);
void RemoveWaitSource(uint32_t mask);

// Host window messages arrive in a queue of the host that raises no signal.
// While a check is set the event wait calls it at least every
// ZV_HOST_POLL_MS; when it reports messages, the signals of mask are raised.
enum { ZV_HOST_POLL_MS = 4 };
void SetHostMessageCheck(int (*hasMessages)(), uint32_t mask);
// How often the check is called instead: -1 only when the wait wakes for
// other reasons (the host's messages arrive on a watched descriptor or
// raise the signals themselves). The check's own call may change it; each
// SetHostMessageCheck sets ZV_HOST_POLL_MS again.
void SetHostPollInterval(int ms);
// The clock time at which the host will have a message of its own (timed
// input), so that a wait under the virtual clock stops there; NULL: none.
void SetHostDeadline(int64_t (*nextDue)());
// The clock time at which the audio output will next report something (a
// sound event may follow), so that a wait under the virtual clock stops
// there; NULL: none. Owned by the audio output, kept across restarts of the
// wait task.
void SetAudioDeadline(int64_t (*nextDue)());

// Waits for any of: the ports that exist, the timer requests, the extra
// signals and the break; takes and returns those that arrived. A break sets
// QuitFlag. Returns 0 at once while the system layer is closed.
uint32_t WaitForSignals(VmThread* thread, uint32_t extraMask);
// Waits ms milliseconds while pumping events; 1 when the event pump asked
// to end the program, else 0. Returns 0 at once while the wait task is not running.
int WaitWithEvents(VmThread* thread, int32_t ms);
// The same as WaitWithEvents.
int DelayWithEvents(VmThread* thread, int32_t ms);
