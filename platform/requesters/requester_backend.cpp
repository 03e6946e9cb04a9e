// Choosing a requester back end, and what the back ends share.
#include "platform/requesters/requester_backend.h"

#include <cstring>

// The headless back end is not in this list: ChooseRequesterBackend returns it only when none of
// these serves the request.
static const zvRequesterBackend* const BackendOrder[] = {&ScriptedRequesters, &BoxRequesters, &ZenityRequesters};

const zvRequesterBackend* ChooseRequesterBackend(const zvRequest* request) {
  for (const zvRequesterBackend* backend : BackendOrder)
    if (backend->serves(request)) return backend;
  return &HeadlessRequesters;
}

const zvRequesterBackend* NextRequesterBackend(const zvRequest* request, const zvRequesterBackend* failed) {
  // Scripted answers and the headless back end are final.
  if (failed == &ScriptedRequesters || failed == &HeadlessRequesters) return nullptr;
  bool after = false;
  // A back end that is not in the list never sets after, so nothing follows it and the result is
  // NULL.
  for (const zvRequesterBackend* backend : BackendOrder) {
    if (after && backend->serves(request)) return backend;
    // after is set only after the test, so the failed back end itself is never returned.
    after = after || backend == failed;
  }
  return nullptr;
}

// The count is the separators plus one: "Yes|No|Maybe" gives 3, and an empty string gives 1.
int CountButtons(const char* buttons) {
  int count = 1;
  if (buttons == nullptr) return count;
  for (const char* p = buttons; *p != '\0'; p++)
    if (*p == '|') count++;
  return count;
}

// The rightmost button becomes 0 and the others index+1: with 3 buttons, indices 0, 1, 2 give 1,
// 2, 0.
int ButtonNumber(int index, int count) { return index >= count - 1 ? 0 : index + 1; }

void CancelAnswer(zvPendingRequest* pending) {
  pending->answer.status = 0;
  pending->answer.button = 0;
  pending->answer.text.clear();
  pending->answer.paths.clear();
  // A mode of -1 means no mode was chosen. finished lets poll report the requester as done.
  pending->answer.mode = -1;
  pending->finished = 1;
}

// waitMs is ignored because the answer was already set in start.
bool PollFinished(zvPendingRequest* pending, int waitMs) {
  (void)waitMs;
  return pending->finished != 0;
}

