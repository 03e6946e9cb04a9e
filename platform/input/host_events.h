// The event pump's host side: SDL's window, key, text and mouse events
// turned into the event queue's entries, the key-state table, the button
// states and the mouse-moved flag; the hide, show, mode-switch and quit
// paths; the commodity's hide and show (SIGUSR1, SIGUSR2) and quit
// (SIGTERM).
#pragma once

#include <SDL.h>

#include <cstdint>

struct VmThread;

// What one pump call has seen.
struct zvPumpPass {
  int32_t mainMessages;  // events of the main window
  int32_t closeRequest, quitRequest;
  int32_t hideMark, showMark, resizeMark, modeSwitch;
  int32_t resizeWidth, resizeHeight;
  int32_t leftPress;  // a press of the left button reached the display
  int32_t escapeKey;  // Esc went down or up
};

// Hands an input event (event_kinds.h) to the player's queue and writes it
// to the host trace (ZV_HOST_TRACE) as "event KIND A B C", the kind by its
// name ("key", "leftmouse", "closewindow", ...).
void QueueHostEvent(int32_t type, int32_t a, int32_t b, int32_t c);
// Where QueueHostEvent hands the events: the player's queue, set by the
// player when it opens the platform. Without it they are only traced.
void SetEventSink(void (*sink)(int32_t type, int32_t a, int32_t b, int32_t c));
// Turns one SDL event into queue entries and marks of the pass.
void TranslateHostEvent(VmThread* thread, const SDL_Event* event, zvPumpPass* pass);
// After the events: a key press still waiting for its text becomes a key of
// its own; then hiding, the quit keys, the mode switch, the resize and the
// close request. Returns 1 when the program has to end.
int FinishPumpPass(VmThread* thread, zvPumpPass* pass);
// Forgets the key presses waiting for their release or their text.
void ResetHostKeys();

// One slow-path call of the pump: commodity signals, due input-script
// entries, SDL's queue, then the display is presented when it changed.
// Returns 1 when the program has to end.
int PumpHostEvents(VmThread* thread);

// Start and end of the host's event side (OpenPlatform, ClosePlatform): the
// commodity signals, the input script (ZV_INPUT_SCRIPT) and the event
// wait's check for host messages. 0, or 1003 after a malformed input script
// has been reported on standard error.
int OpenHostEvents();
void CloseHostEvents();
