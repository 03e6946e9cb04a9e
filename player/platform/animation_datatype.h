// Our own animation datatype: objects of the animation group made from a
// file, with their frame size, frame count and colour registers, that load
// frame n as pens with the frame's colour map or as ARGB words. IFF ANIM goes
// through the player's IFF ANIM reader (morphos/iff_anim.h), animated GIF
// through giflib over a zvChunkFile (gif_anim.h). The anim-file interface's datatype
// back end (anim_datatype.h) is its user.
#pragma once

#include <cstdint>

#include "player/platform/chunk_file.h"

struct zvAnimReader;
struct zvGifAnim;

enum zvAnimObjectKind : int32_t { ZV_ANIM_OBJECT_IFF = 1, ZV_ANIM_OBJECT_GIF = 2 };

struct zvAnimObject {
  int32_t kind;
  int32_t width, height;   // ADTA_Width, ADTA_Height
  int32_t frames;          // ADTA_Frames
  int32_t numColors;       // PDTA_NumColors
  int32_t depth;           // the bitmap header's plane count (GIF: 8)
  uint32_t colorRegs[256]; // PDTA_CRegs as 0xRRGGBB
  zvAnimReader* reader;
  zvGifAnim* gif;
};

// A loaded frame: pens (width x height bytes) with the frame's own colour
// map (numColors entries), or ARGB words. Valid until UnloadAnimObjectFrame.
struct zvAnimObjectFrame {
  const uint8_t* pens;
  uint32_t colorMap[256];
  const uint8_t* argb;
  uint8_t* owned;
};

// An object for the file, or NULL when it is no animation the datatype reads
// (or memory is short).
zvAnimObject* NewAnimObject(const char* name);
void DisposeAnimObject(zvAnimObject* object);
// Loads frame n (0 .. frames - 1); false when it cannot be decoded.
bool LoadAnimObjectFrame(zvAnimObject* object, int32_t n, zvAnimObjectFrame* frame);
void UnloadAnimObjectFrame(zvAnimObject* object, zvAnimObjectFrame* frame);
// True when the file belongs to the animation group: a FORM ANIM, or a GIF
// with more than one image.
bool IsAnimationDataType(const char* name);

// Walks the blocks of a GIF file (from its start) without decoding them:
// the number of images and the size that holds the logical screen and every
// image counted, or -1 when the file is
// no GIF or its blocks are broken. Stops counting at limit images.
int32_t CountGifImages(zvChunkFile* file, int32_t limit, int32_t* width, int32_t* height);
