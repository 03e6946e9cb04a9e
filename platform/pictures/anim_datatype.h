// The anim-file interface's back end over the animation datatype
// (animation_datatype.h): the os4 flavour's.
#pragma once

#include <cstdint>
#include <memory>

struct zvAnimObject;

struct zvAnimFile {
  zvAnimObject* object;
  int32_t width, height;
  int32_t frameCount;       // the object's, or a DPAN chunk's count
  int32_t hamCode;          // 0, 6 or 8
};

// What the first bytes of an IFF ANIM say: the DPAN frame count (-1 without
// one) and whether a CAMG chunk asks for HAM. Reads 2048 bytes from offset
// 16 of a file whose bytes 8..15 are "ANIMFORM" and looks for the chunk
// names at byte positions 0..1999 of them; other files are not scanned.
// false when the file cannot be read.
bool ScanAnimHeader(const char* name, int32_t* dpanFrames, int32_t* ham);

uint8_t* DatatypeReadAnimFrame(zvAnimFile* file, int32_t index);
void DatatypeCloseAnimFile(zvAnimFile* file);
// An open datatype anim held by a scope, closed on every way out of it
// unless release() hands it on first.
struct zvDatatypeCloseAnimFile {
  void operator()(zvAnimFile* file) const { DatatypeCloseAnimFile(file); }
};
using zvOwnedDatatypeAnim = std::unique_ptr<zvAnimFile, zvDatatypeCloseAnimFile>;
