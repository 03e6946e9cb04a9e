// Settings of the environment that name files (ZV_INPUT_SCRIPT,
// ZV_REQUESTER_ANSWERS, ZV_FRAME_LOG, ZV_HOST_TRACE, ZV_DUMP_DISPLAY,
// ZV_AUDIO_CAPTURE). Each is looked at when the player starts; one whose
// file cannot be used says so in one line on standard error, naming the
// setting and the path.
#pragma once

#include <cstdio>

// The setting's value; null when it is not set or empty.
const char* SettingFileName(const char* variable);
// The line for a setting that cannot be used:
//   ZorvanePlayer: cannot <what> <path> (<variable>): <problem>
// what is e.g. "read the input script"; problem, null for the text of errno
// value error (a FIFO's ENXIO: that nobody reads it).
void ReportSettingFile(const char* variable, const char* what, const char* path, int error, const char* problem);
// Opens the file a log setting names for writing, emptied (made when
// missing), without waiting: a FIFO nobody reads is refused at once. Null
// when the setting is not set, or, with the line written, when the file
// cannot be opened.
FILE* OpenSettingLog(const char* variable, const char* what);
// Closes a log OpenSettingLog opened (null: nothing). A log that lost a
// line, or whose close fails, is said in the setting's line, and the run
// fails (exit_status.h).
void CloseSettingLog(FILE* file, const char* variable, const char* what);
