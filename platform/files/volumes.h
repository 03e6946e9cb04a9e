// The space of the volume that holds a path.
#pragma once

#include <cstdint>

// 0 with the bytes free for the player's use and the bytes in use, or 1043
// when the path cannot be locked.
int32_t GetVolumeSpace(const char* path, double* freeBytes, double* usedBytes);
