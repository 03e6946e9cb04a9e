// Status lines: the progress lines of loading ("Loading brush pic.iff...",
// then "done" or "skipped") that go to a status console while one is open
// and the quiet flag (broker attribute 2) is 0. The player never opens the
// console, so status lines produce no output, whatever QUIET says; the
// texts are still built the way the console would show them.
#pragma once

#include <cstddef>

enum { ZV_STATUS_LINE_SIZE = 1024 };

// The text of a status line into out (size bytes, cut when too long):
// formatted: text is a message whose placeholder takes the file part of
// argument (text copied unchanged when argument is null), followed by
// "..."; otherwise text unchanged. Returns out.
char* FormatStatusLine(char* out, size_t size, const char* text, const char* argument, int formatted);

// Shows a status line (see above) on the console.
void ShowStatusLine(const char* text, const char* argument, int formatted);
// Ends the line with the word of message 95 "done" or 195 "skipped".
void ShowStatusDone();
void ShowStatusSkipped();
// 1 while the status console is open (never in the player).
int StatusConsoleOpen();
// Closes the console when it is open.
void CloseConsole();
