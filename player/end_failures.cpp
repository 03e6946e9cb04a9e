// The failures of a run's end.
#include "player/end_failures.h"

#include <cstdio>
#include <cstring>

#include "platform/locale/messages.h"
#include "platform/system/exit_status.h"
#include "player/player_state.h"

// A code of 0 means no failure is held: NoteEndFailure fills the slot only while it reads 0, and
// TakeEndFailure empties it again.
static int32_t PendingCode = 0;
// The subject is copied with snprintf, so a longer name is cut to ZV_PATH_SIZE - 1 bytes.
static char PendingSubject[ZV_PATH_SIZE];

void SayEndFailure(int32_t code, const char* subject) {
  char message[ZV_MESSAGE_SIZE];
  FormatErrorText(code, message, sizeof message);
  // One line: the message's own line breaks become spaces.
  for (char* p = message; *p != '\0'; p++) {
    if (*p == '\n') *p = ' ';
  }
  std::fprintf(stderr, "ZorvanePlayer: %s (%s)\n", message, subject);
  std::fflush(stderr);
}

void NoteEndFailure(int32_t code, const char* subject) {
  NoteErrorReport();
  // While a failure is held, each later one is printed at once and does not replace it, so the
  // first stays the report.
  if (PendingCode != 0) {
    SayEndFailure(code, subject);
    return;
  }
  PendingCode = code;
  std::snprintf(PendingSubject, sizeof PendingSubject, "%s", subject);
}

int32_t TakeEndFailure(char* subject, size_t size) {
  int32_t code = PendingCode;
  if (code != 0 && size > 0) std::snprintf(subject, size, "%s", PendingSubject);
  // The slot is cleared even when size is 0 and nothing is copied, so a second take returns 0.
  PendingCode = 0;
  return code;
}
