// The requesters the main task shows: message boxes (no events pumped),
// the script's requesters with buttons, and text and number input, which
// keep the event pump running while they are open. Which back end shows
// them is chosen per request (requester_backend.h).
#pragma once

struct VmThread;

// The display's window, which the display host sets when it has one (an
// SDL_Window) and clears before it closes it. Called on the main task,
// which alone talks to SDL: it notes whether SDL's video driver is a
// headless one, for the requester task too. (The boxes need no parent
// window: they show before the display opens and after it closed; while
// there is one, they belong to it.)
void SetRequesterWindow(void* window);
// The X window of the display's window, which the requesters open over: a
// window manager keeps them above it, and the keyboard with them, however
// the user clicks the display's window. 0 when there is none (no window, or
// not on X).
unsigned long RequesterParentWindow();
// True on SDL's headless video drivers (dummy, offscreen, by SDL_VIDEODRIVER
// or as noted with the window): a window there is no display, and nothing
// may wait for a user who cannot see it. Safe on any task.
bool HeadlessVideoDriver();
// 1 while a script's requester is open: the event pump then ignores the
// hide and display-mode keys.
extern int RequesterOpen;

// The buffer of RequestTextInput: 1024 characters and the zero byte.
enum { ZV_REQUEST_TEXT_SIZE = 1025 };

// A blocking message box; buttons NULL means "OK". Returns the button
// chosen: 1, 2, ... from the left, the rightmost 0 (also when cancelled).
int ShowMessageBox(const char* title, const char* text, const char* buttons);
// The script's requester: the button number, 0 also when the program is to
// quit meanwhile, -1 when the requester cannot be opened.
int RunSystemRequester(VmThread* L, const char* title, const char* text, const char* buttons);
// Text or number input into out (ZV_REQUEST_TEXT_SIZE bytes): the text, or
// the number in decimal; empty when cancelled or when the program is to
// quit meanwhile. maxLength outside 1..1024 means 1024. Returns 0, or 1000
// when the requester cannot be opened.
int RequestTextInput(VmThread* L, const char* title, const char* text, const char* defaultText, int numeric,
                     int maxLength, int invisible, char* out);

// The screen-mode requester over the modes listed (zvScreenModeItem,
// requester_backend.h), blocking, no events pumped; initial is the index of
// the mode chosen when it opens. 1 with *chosen the index of the mode the
// user chose, 0 when cancelled, -1 when it cannot be shown.
struct zvScreenModeItem;
int RequestScreenMode(const zvScreenModeItem* modes, int count, int initial, int* chosen);

// Requesters are shown one at a time: a requester asked for while another
// is open (from a callback run by the event pump) cannot be opened.
// Returns false when one is open; otherwise marks one open.
bool BeginRequester();
void EndRequester();

// Runs the event pump once while a requester is open: the one place where
// requesters call it. Tests may put their own function in its place.
extern void (*RequesterPump)(VmThread* L);
