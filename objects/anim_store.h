// Anims: numbered sets of frames, held in memory as bitmaps with 1-bit
// masks, or decoded from their file each time a frame is needed. The anim
// list, lookup, creation and freeing, and the frames kept as ARGB pictures
// while the display does not exist yet.
#pragma once

#include <cstdint>

#include "gfx/bitmap.h"

struct zvAnimHandle;

struct zvAnim {
  zvAnim* next;
  int32_t id;
  int32_t width, height;  // the size the anim is shown at
  int32_t frameCount;
  int32_t fromDisk;
  int32_t sourceWidth, sourceHeight;  // from-disk anims: the file's frame size
  int32_t smooth;
  int32_t keyColor;  // 0xRRGGBB, or -1
  zvAnimHandle* file;     // from-disk anims only
  zvBitmap** bitmaps;     // frameCount entries (anims in memory)
  zvPlane** masks;        // an entry null: no mask
  uint8_t** pictures;     // ARGB frames kept while the display does not exist
};

extern zvAnim* AnimList;

// A miss stores the id as the numeric error argument.
zvAnim* FindAnim(int32_t id);
// A new zeroed anim with the three frame arrays (in memory) or none (from
// disk), not yet in the list. Null when memory is short or frameCount < 1.
zvAnim* NewAnim(int32_t id, int32_t frameCount, int fromDisk);
// Appends a whole anim at the tail of the list.
void LinkAnim(zvAnim* anim);
// Before an anim of the number is replaced: its layers get their own copies
// and it is freed; when the copies fail it stays (lookups find it first).
void ClearAnimNumber(int32_t id);
void FreeAnimResources(zvAnim* anim);
// Unlinks (when listed) and frees the record.
void DestroyAnim(zvAnim* anim);
void FreeAllAnims();
// Every kept frame picture becomes a bitmap and a mask; the first error.
int32_t RealizeDeferredAnims();
// Frame index (from 0) of the anim in the anim's size: for an anim in memory
// the shared bitmap and mask (*owned 0); for a from-disk anim a decoded and
// scaled frame the caller owns (*owned 1). 0, 1269 or 1000.
int32_t GetAnimFrameImage(zvAnim* anim, int32_t index, zvBitmap** bitmap, zvPlane** mask, int* owned);
// Frame index (from 0) of the anim as a new bitmap and mask the caller owns.
int32_t CopyAnimFrame(zvAnim* anim, int32_t index, zvBitmap** bitmap, zvPlane** mask);

struct zvLayer;

// What a new layer of anim id needs: its frame count, and for a from-disk
// anim the decoded frame (owned by the caller, then by the layer; null for
// an anim in memory, whose layer is linked to its frames). 0, 1175, 1269.
int32_t NewAnimLayerFrame(int32_t id, int32_t frame, zvBitmap** bitmap, zvPlane** mask, int32_t* frames);
// After an anim layer's frame changed: a layer holding a decoded frame of a
// from-disk anim gets the new frame; the old one is freed only once the new
// one exists. 0, 1175 or 1269.
int32_t DecodeAnimLayerFrame(zvLayer* layer);
