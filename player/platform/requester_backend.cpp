// Choosing a requester back end, and what the back ends share.
#include "player/platform/requester_backend.h"

#include <cstring>

// Back ends are tried in a fixed order, and the first whose serves accepts the request wins. The
// headless back end is the fallback for anything the others refuse.
const zvRequesterBackend* ChooseRequesterBackend(const zvRequest* request) {
  static const zvRequesterBackend* const order[] = {&ScriptedRequesters, &SdlRequesters, &ZenityRequesters};
  for (const zvRequesterBackend* backend : order)
    if (backend->serves(request)) return backend;
  return &HeadlessRequesters;
}

// The count is the number of '|' characters plus one, so null or "" gives 1 and "Yes|No|Cancel"
// gives 3.
int CountButtons(const char* buttons) {
  int count = 1;
  if (buttons == nullptr) return count;
  for (const char* p = buttons; *p != '\0'; p++)
    if (*p == '|') count++;
  return count;
}

// Buttons are numbered 1, 2, … from the left, and the last one is 0; with count 3, indexes 0, 1
// and 2 give 1, 2 and 0.
int ButtonNumber(int index, int count) { return index >= count - 1 ? 0 : index + 1; }

void CancelAnswer(zvPendingRequest* pending) {
  pending->answer.status = 0;
  pending->answer.button = 0;
  pending->answer.text.clear();
  pending->answer.paths.clear();
  pending->finished = 1;
}

// waitMs is ignored: this only reports whether the answer is already set.
bool PollFinished(zvPendingRequest* pending, int waitMs) {
  (void)waitMs;
  return pending->finished != 0;
}

