// What the sound fuzz targets check of an open stream.
#pragma once

#include <cstdint>

struct zvSoundStream;

// Reads the stream in blocks up to its end (at most maxFrames) and checks
// the format fields against each other and every read against the frames
// that remain. Own readers must deliver exactly their frame count.
void CheckSoundStream(zvSoundStream* stream, int64_t maxFrames);
