// The host trace for tests: with ZV_HOST_TRACE=file every window change of
// the display host and every event the pump queues is written there as one
// line ("video DRIVER", "audio DRIVER", "open W H X Y", "event TYPE A B C", "hide", "show", ...).
#pragma once

// Opens the trace the setting names, once (a file that cannot be written
// says so on standard error); TraceHost opens it when it was not.
void OpenHostTrace();
void TraceHost(const char* format, ...) __attribute__((format(printf, 1, 2)));
void CloseHostTrace();
