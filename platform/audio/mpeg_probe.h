// Whether a file is MPEG audio: it must start with a frame header (after
// ID3v2 tags) and the next header must follow where the first frame ends.
// The decoder alone would find frames anywhere, by searching through any
// other file's bytes.
#pragma once

struct zvChunkFile;

// Reads from the file's start; its position afterwards is undefined.
bool StartsWithMpegFrames(zvChunkFile* file);
