// The final error report of a run.
#pragma once

struct VmThread;

// The requester text: the message, then file, line and, when one is known,
// the failing command, each after its label (without a script file behind
// the error, only the message and the command), shown in a message box (on
// standard error when there is no display).
void ShowErrorRequester(VmThread* L, const char* message, const char* file, int line);
// The requester's text into buffer (cut to size).
void FormatErrorRequesterText(const char* message, const char* file, int line, char* buffer, unsigned size);
