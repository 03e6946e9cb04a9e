// The requester back ends behind one small interface. A request says what
// to ask; a back end shows it (or answers it from a script, or cancels it
// when nothing can be shown) and reports the answer. Requesters that pump
// events meanwhile are started, polled and, on a quit, closed; the others
// are polled until they finish.
#pragma once

#include <sys/types.h>

#include <cstdint>

#include <string>
#include <vector>

enum zvRequestKind {
  ZV_REQUEST_MESSAGE = 0,  // a message box: buttons, no events pumped
  ZV_REQUEST_SYSTEM = 1,   // the script's requester with buttons
  ZV_REQUEST_TEXT = 2,     // a line of text
  ZV_REQUEST_NUMBER = 3,   // a whole number
  ZV_REQUEST_FILE = 4,     // one or more files
  ZV_REQUEST_DRAWER = 5,   // a drawer
  ZV_REQUEST_SCREENMODE = 6,  // one of a list of screen modes
};

enum { ZV_REQUEST_MULTISELECT = 1, ZV_REQUEST_SAVEMODE = 2 };

// A screen mode offered by the screen-mode requester.
struct zvScreenModeItem {
  int32_t id;  // the mode's number (a MODEID)
  int32_t width, height, depth;
};

// All texts are Latin-1, plain data (never formats); NULL reads as empty.
struct zvRequest {
  int kind;
  const char* title;
  const char* text;
  const char* buttons;  // "|"-separated (message and system requesters)
  const char* initial;  // default text or number (text and number requesters)
  int maxLength;        // longest text accepted, 1..1024
  int invisible;        // typing not shown (passwords)
  int mode;             // files: ZV_REQUEST_MULTISELECT or ZV_REQUEST_SAVEMODE; drawers: SAVEMODE
  const char* drawer;   // where a file or drawer requester starts
  const char* file;     // the file it offers
  const char* pattern;  // the wildcard pattern of the files shown (wildcard.h)
  int pumpsEvents;      // the caller pumps events while the requester is open
  const zvScreenModeItem* modes;  // screen-mode requester: the modes listed
  int modeCount;
  int initialMode;  // the index of the mode chosen when it opens
};

struct zvRequestAnswer {
  int status;  // 1 the user chose, 0 cancelled, -1 the requester could not be shown
  int button;  // message and system requesters: 1, 2, ... from the left, the rightmost 0
  std::string text;                // text and number requesters (Latin-1)
  std::vector<std::string> paths;  // file and drawer requesters: the chosen paths (Latin-1)
  int mode;  // screen-mode requester: the index of the chosen mode in the request's list
};

// A requester that is open.
struct zvPendingRequest {
  int kind;
  int finished;            // the answer is ready
  zvRequestAnswer answer;  // when finished
  // The scripted back end's quit: the requester stays open until closed.
  int staysOpen;
  // A helper program showing the requester.
  pid_t pid;
  int fd;  // its output, or -1
  std::string output;
  int buttonCount;  // or the number of modes listed
  // Ended without being shown: the next back end may show it.
  int notShown;
  int initialMode;  // the screen mode chosen when it opened
};

struct zvRequesterBackend {
  const char* name;
  // Whether this back end can show the request now.
  bool (*serves)(const zvRequest* request);
  // Opens the requester; false when it cannot be shown (as is an answer
  // with notShown set).
  bool (*start)(const zvRequest* request, zvPendingRequest* pending);
  // Whether it has finished (the answer in pending->answer); waits at most
  // waitMs for that (-1: until it has).
  bool (*poll)(zvPendingRequest* pending, int waitMs);
  // Ends an open requester as cancelled.
  void (*close)(zvPendingRequest* pending);
};

// In the order they are tried.
extern const zvRequesterBackend ScriptedRequesters;  // ZV_REQUESTER_ANSWERS
extern const zvRequesterBackend BoxRequesters;       // the player's own boxes, a program of their own
extern const zvRequesterBackend ZenityRequesters;    // zenity on an X display
extern const zvRequesterBackend HeadlessRequesters;  // cancel, one line on standard error

// Forgets the scripted answers read so far; the file is read again when
// the next requester opens.
void RewindScriptedAnswers();
// Reads the answers anew at the start: 0, or -1 when ZV_REQUESTER_ANSWERS
// names a file that cannot be read (said on standard error).
int LoadScriptedAnswers();

// The first back end that serves the request (the headless one at least).
const zvRequesterBackend* ChooseRequesterBackend(const zvRequest* request);
// The next one after a back end that could not show it (the player's own
// box fails where the X server has no font for it, say); NULL after the last.
const zvRequesterBackend* NextRequesterBackend(const zvRequest* request, const zvRequesterBackend* failed);

// Helpers the back ends share.
// The number of "|"-separated buttons (1 for NULL or empty: "OK").
int CountButtons(const char* buttons);
// The button number of the index-th button from the left (0-based).
int ButtonNumber(int index, int count);
// The answer of a requester that ended without a choice.
void CancelAnswer(zvPendingRequest* pending);
// Finishes pending with the answer at once (back ends that answer in start).
bool PollFinished(zvPendingRequest* pending, int waitMs);
