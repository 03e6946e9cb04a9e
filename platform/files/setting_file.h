// Reading the file a setting of the environment names (ZV_INPUT_SCRIPT,
// ZV_REQUESTER_ANSWERS). Such files are regular files, as every file the
// player reads for itself: a folder, a device or a FIFO is refused, and
// never waited on.
#pragma once

#include <cstddef>
#include <string>

// The whole of the file the setting names, at most limit bytes, into bytes.
// 0 when it was read or when the setting is not set (bytes is then empty);
// -1, with the setting's line on standard error, when the file is missing,
// cannot be read, is no regular file or is larger than limit.
int ReadSettingFile(const char* variable, const char* what, size_t limit, std::string* bytes);
