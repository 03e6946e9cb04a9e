// The main task's signals: 32 bits that other threads, the break handler and
// the deadlines of the event wait raise, and that the event wait takes.
// Bits 0..15 belong to the system (bit 12 is the break from Ctrl-C or
// SIGINT); AllocSignal hands out 16..31.
#pragma once

#include <csignal>
#include <cstdint>

enum : uint32_t { SIGBREAKB_CTRL_C = 12, SIGBREAKF_CTRL_C = 1u << SIGBREAKB_CTRL_C };

// A deadline that never comes.
constexpr int64_t ZV_NO_DEADLINE = INT64_MAX;

// The wake-up of the main task and the host's signals: SIGINT, SIGHUP and
// SIGQUIT become the break (SIGBREAKF_CTRL_C), which ends the script as a
// quit does; SIGTERM is the commodity's quit (below); SIGPIPE and SIGXFSZ
// are ignored, so that the write that met a closed pipe or the file-size
// limit fails with its error; ZV_DUE_WORK_SIGNAL (below) only interrupts. System calls are not restarted after the
// signals. 0, or 1301 when the wake-up cannot be made.
// A signal that the start held (HoldHostSignals) is taken once its handler
// is in; each ending signal notes itself for the break's grace
// (break_grace.h).
int OpenSignals();
// Restores the signal handling found at OpenSignals (a signal held then is
// held again) and forgets every pending and allocated signal. Other threads
// must have stopped signalling.
void CloseSignals();

// The start holds (blocks) the host's signals from main's first
// instruction instead of ignoring them: one that comes before its handler
// is in stays pending and is taken as soon as the handler is (OpenSignals,
// the commodity's). Threads started meanwhile keep them held, so the main
// thread takes them. *previous (when given): the mask as it was. Children
// the player starts set their own mask and handling (run_command.cpp,
// requester_process.cpp). A host thread, which waits for its next task
// until after the end has put the handlers back, is started while they are
// held, and the mask is put back after: one of these signals that came to
// it would end the process by the default action once the handlers are
// gone.
void HoldHostSignals(sigset_t* previous);
// Lets a held signal through (a pending one is taken now); 1 when it was held.
int ReleaseHostSignal(int number);
void HoldHostSignal(int number);

// -1: the highest free signal of 16..31; n: signal n when it is free.
// Returns the signal number, or -1 when none is free.
int AllocSignal(int wanted);
void FreeSignal(int n);

// Raises signals of the main task; any thread, and signal handlers, may call it.
void SignalMainTask(uint32_t mask);
// Removes the pending signals of mask and returns those that were pending.
uint32_t TakeSignals(uint32_t mask);
// A pending break is taken and sets QuitFlag; returns 1 when there was one.
int TakeBreakSignal();
// The commodity's quit (SIGTERM). The first one wakes the main task and
// waits for the pump, which takes it (TakeQuitRequest) as a close request.
// It stays pending until the script has taken that request (EndQuitRequest,
// once a close event has reached the script); a quit that comes while one
// is pending is a break.
int QuitRequestArrived();
int TakeQuitRequest();
void EndQuitRequest();
// The pump notes every close request it takes (the window's close button,
// the commodity's quit), whether the script handles it or not: an open
// requester is closed by one.
void NoteCloseRequest();
uint32_t CloseRequestCount();

// 1 while a break is pending or the script is ending (QuitFlag): a blocking
// call that returned with EINTR then gives up instead of starting again.
int BreakPending();
// The host signal of the last break (SIGINT when none came from the host),
// which a foreground child of the player is given in turn.
int BreakSignalNumber();
// How many breaks the host's signals have brought so far: each one is
// passed on to a foreground child.
uint32_t BreakSignalCount();

// Blocks until one of the signals of mask is pending, the clock reaches
// deadlineUs, or sliceMs (when not negative) have passed; it may also
// return early. Under the virtual clock a deadline is reached at once: the
// clock jumps to it unless a signal of mask is already pending.
void SleepForSignals(uint32_t mask, int64_t deadlineUs, int sliceMs);

// Blocks until fd (when not negative) has something to read or the main
// task is signalled (SignalMainTask: a break, a quit, another thread's
// report); without the wake-up of OpenSignals, for at most fallbackMs. It
// may return early. Unlike SleepForSignals it looks at no watched
// descriptor: one whose reader does not run meanwhile (the X connection
// while nothing pumps) would wake it again and again. Main task only.
void SleepForDescriptor(int fd, int fallbackMs);

// Work of the main task that falls due at a time (the display's
// presentation held back by the refresh rate): when() gives that time
// (ZV_NO_DEADLINE: none; any thread may call it), work() does it (main task
// only). SleepForSignals does it when it is due and sleeps no longer than
// until then (under the virtual clock, whose waits it never cuts short, it
// is done when the clock gets there); NULL: none.
void SetDueWork(int64_t (*when)(), void (*work)());
// Does the work when it is due.
void RunDueWork();
// A call of the main task that may block for long (an open, read or write
// of a pipe, FIFO or device) is bracketed by these. BeginBlockingCall does
// the work when it is due and arms a timer for when it falls due next: once
// it is due while the call still blocks, the call is interrupted with
// ZV_DUE_WORK_SIGNAL (again every millisecond until it returns): the caller
// sees EINTR without a pending break, does the work (RunDueWork) and calls
// again. Nothing is armed under the virtual clock, nor while nothing is due.
enum { ZV_DUE_WORK_SIGNAL = SIGURG };
void BeginBlockingCall();
void EndBlockingCall();

// While a descriptor is watched, SleepForSignals also wakes when it is ready
// for events (POLLIN, POLLOUT) and then raises the signals of mask. Main task
// only; 0, or -1 when too many descriptors are watched already.
int WatchDescriptor(int fd, short events, uint32_t mask);
void UnwatchDescriptor(int fd);
