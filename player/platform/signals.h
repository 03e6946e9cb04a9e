// The main task's signals: 32 bits that other threads, the break handler and
// the deadlines of the event wait raise, and that the event wait takes.
// Bits 0..15 belong to the system (bit 12 is the break from Ctrl-C or
// SIGINT); AllocSignal hands out 16..31.
#pragma once

#include <cstdint>

enum : uint32_t { SIGBREAKB_CTRL_C = 12, SIGBREAKF_CTRL_C = 1u << SIGBREAKB_CTRL_C };

// A deadline that never comes.
constexpr int64_t ZV_NO_DEADLINE = INT64_MAX;

// The wake-up of the main task and the SIGINT handler, which turns a break
// into SIGBREAKF_CTRL_C; 0, or 1301 when the wake-up cannot be made.
int OpenSignals();
// Restores the SIGINT handling found at OpenSignals and forgets every
// pending and allocated signal. Other threads must have stopped signalling.
void CloseSignals();

// -1: the highest free signal of 16..31; n: signal n when it is free.
// Returns the signal number, or -1 when none is free.
int AllocSignal(int wanted);
void FreeSignal(int n);

// Raises signals of the main task; any thread, and signal handlers, may call it.
void SignalMainTask(uint32_t mask);
// Sets the signals of mask to newBits and returns all signals as they were.
uint32_t SetSignals(uint32_t newBits, uint32_t mask);
// Removes the pending signals of mask and returns those that were pending.
uint32_t TakeSignals(uint32_t mask);
// A pending break is taken and sets QuitFlag; returns 1 when there was one.
int TakeBreakSignal();

// Blocks until one of the signals of mask is pending, the clock reaches
// deadlineUs, or sliceMs (when not negative) have passed; it may also
// return early. Under the virtual clock a deadline is reached at once: the
// clock jumps to it unless a signal of mask is already pending.
void SleepForSignals(uint32_t mask, int64_t deadlineUs, int sliceMs);
