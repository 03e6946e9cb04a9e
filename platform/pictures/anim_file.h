// The anim-file interface: open an animation file and learn its frame size
// and frame count, decode frame n into an ARGB array, close it, and tell
// whether a file is an animation. Two back ends serve it: the animation
// datatype (IFF ANIM and animated GIF; the os4 flavour) and the player's own
// IFF ANIM reader (iff_anim.h; the morphos flavour). ZV_FLAVOUR picks
// the one behind OpenAnimFile and IsAnimFile; a handle remembers its back end,
// so ReadAnimFrame and CloseAnimFile serve handles of either.
#pragma once

#include <cstdint>

struct zvAnimReader;
struct zvAnimFile;

enum zvAnimBackend : int32_t { ZV_ANIM_DATATYPE = 0, ZV_ANIM_READER = 1 };

struct zvAnimHandle {
  int32_t kind;          // zvAnimBackend
  zvAnimReader* reader;  // ZV_ANIM_READER
  zvAnimFile* object;    // ZV_ANIM_DATATYPE
};

// 0 with the handle, frame size and frame count (at least 1), or 1045, 1063
// or 1000, with ErrorArgText naming the file. Nothing stays open on failure.
int32_t OpenAnimFile(const char* name, zvAnimHandle** handle, int32_t* width, int32_t* height,
                     int32_t* frames);
// Frame index (from 0) as a new ARGB array of width x height (FreeARGB), or
// NULL when the index lies outside the anim or the frame cannot be decoded.
uint8_t* ReadAnimFrame(zvAnimHandle* handle, int32_t index);
void CloseAnimFile(zvAnimHandle* handle);
// 1 when the file is an animation, else 0. ErrorArgText names the file.
int32_t IsAnimFile(const char* name);

// The animation-datatype back end, callable in either flavour.
int32_t DatatypeOpenAnimFile(const char* name, zvAnimHandle** handle, int32_t* width,
                             int32_t* height, int32_t* frames);
int32_t DatatypeIsAnimFile(const char* name);

// The IFF ANIM reader's back end (iff_anim_backend.cpp, over pictures/iff_anim.h).
int32_t ReaderOpenAnimFile(const char* name, zvAnimHandle** handle, int32_t* width,
                           int32_t* height, int32_t* frames);
int32_t ReaderIsAnimFile(const char* name);
