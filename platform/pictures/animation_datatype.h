// Our own animation datatype: objects of the animation group made from a
// file, with their frame size and frame count, that load frame n as ARGB
// words. IFF ANIM goes through the player's IFF ANIM reader
// (pictures/iff_anim.h) with the colours pictures have, animated GIF through
// giflib over a zvChunkFile (gif_anim.h). The anim-file interface's datatype
// back end (anim_datatype.h) is its user.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/files/chunk_file.h"

struct zvAnimReader;
struct zvGifAnim;

enum zvAnimObjectKind : int32_t { ZV_ANIM_OBJECT_IFF = 1, ZV_ANIM_OBJECT_GIF = 2 };

struct zvAnimObject {
  int32_t kind;
  int32_t width, height;   // ADTA_Width, ADTA_Height
  int32_t frames;          // ADTA_Frames
  int32_t depth;           // the bitmap header's plane count (GIF: 8)
  zvAnimReader* reader;
  zvGifAnim* gif;
};

// An object for the file, or NULL when it is no animation the datatype reads
// (*error 1063) or its frames do not fit the memory budget (*error 1000).
zvAnimObject* NewAnimObject(const char* name, int32_t* error);
void DisposeAnimObject(zvAnimObject* object);
// An object held by a scope, disposed of on every way out of it unless
// release() hands it on first.
struct zvDisposeAnimObject {
  void operator()(zvAnimObject* object) const { DisposeAnimObject(object); }
};
using zvOwnedAnimObject = std::unique_ptr<zvAnimObject, zvDisposeAnimObject>;
// Frame n (0 .. frames - 1) as a new ARGB array (FreeARGB), or NULL when it
// cannot be decoded.
uint8_t* LoadAnimObjectFrame(zvAnimObject* object, int32_t n);
// HAM frames of an IFF ANIM object shown with this HAM code (0, 6, 8).
void SetAnimObjectHam(zvAnimObject* object, int32_t ham);
// True when the file belongs to the animation group: a FORM ANIM, or a GIF
// with more than one image.
bool IsAnimationDataType(const char* name);

// Walks the blocks of a GIF file (from its start) without decoding them:
// the number of images and the size that holds the logical screen and every
// image counted, or -1 when the file is
// no GIF or its blocks are broken. Stops counting at limit images. With
// imagePixels, also the sum of the counted images' pixels.
int32_t CountGifImages(zvChunkFile* file, int32_t limit, int32_t* width, int32_t* height,
                       uint64_t* imagePixels = nullptr);
