// The player's own IFF ANIM reader: a FORM ANIM whose first frame is an ILBM
// picture (up to 8 planes, extra-halfbrite, HAM6, HAM8, stored or ByteRun1
// body) and whose further frames are byte-vertical deltas (operation 5).
// The morphos flavour's anim-file back end reads animations with it; the
// animation datatype of the os4 flavour decodes IFF ANIM through it too.
//
// Everything read from the file is bounded: chunk sizes against the file's
// size in 64-bit before anything is allocated, delta offsets inside the DLTA
// chunk and below the plane count, every run inside the frame's height. A
// malformed file fails the open, a malformed delta fails its frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/files/chunk_file.h"

// The part of the picture a delta changed: byte columns [col0, col1) and
// rows [row0, row1); empty when col0 >= col1.
struct zvDeltaArea {
  int32_t col0, col1, row0, row1;
};

struct zvAnimReader {
  zvChunkFile* file;
  int64_t fileSize;
  uint8_t* firstPlanes;       // frame 0, plane after plane, each height x bytesPerRow
  uint8_t* chunky;            // width x height pens
  uint32_t palette[256];      // 0xRRGGBB, the palette in force
  uint32_t firstPalette[256]; // the palette of frame 0
  int32_t frameCount;
  int32_t frameCounter;       // the frame the reader produces next
  int32_t width, height, planeCount, compression, masking;
  int32_t extraHalfbrite, ham6, ham8;
  int64_t secondFramePos;     // file offset of frame 1's FORM
  uint8_t* deltaBuffers[2];
  int32_t deltaIndex;         // the buffer the next delta goes into
  int32_t bytesPerRow;
  size_t planeSize;           // bytesPerRow x height
  zvDeltaArea lastArea;       // what the last delta changed
  // The ARGB picture of each delta buffer's planes, kept so that the next
  // delta into the buffer converts only what it changed; valid only while
  // the buffer's planes are the picture and the palette was cachePalette.
  uint8_t* argbCache[2];
  int32_t cacheValid[2];
  uint32_t cachePalette[2][256];
  // How frames become ARGB words: the HAM code (0, 6, 8; set from the CAMG
  // at open) and whether HAM and palette pens are shown as pictures show
  // them (gfx's PaletteToARGB: HAM rows from palette entry 0, HAM6 values
  // repeated) instead of the reader's own rule (rows from black).
  int32_t argbHam;
  int32_t argbAsPictures;
};

enum : int32_t { ZV_ANIM_DELTA_OPERATION = 5 };

// Opens name as an IFF ANIM: 0 with *reader set, or 1045 (unreadable file),
// 1063 (not an animation this reader reads, or malformed), 1000 (out of
// memory, or a picture beyond the bitmap limits). On failure nothing stays
// allocated or open.
int32_t OpenIffAnim(const char* name, zvAnimReader** reader);
void CloseIffAnim(zvAnimReader* reader);
// A reader held by a scope, closed on every way out of it unless release()
// hands it on first.
struct zvCloseIffAnim {
  void operator()(zvAnimReader* reader) const { CloseIffAnim(reader); }
};
using zvOwnedIffAnim = std::unique_ptr<zvAnimReader, zvCloseIffAnim>;
// Extra halfbrite: entries 32..63 become entries 0..31 at half brightness.
void IffAnimHalfbrite(uint32_t* palette);
// Reads exactly n bytes at file offset at: false when they do not lie inside
// the file or cannot be read.
bool ReadIffAnimBytes(zvAnimReader* reader, int64_t at, void* out, uint32_t n);

// Decodes the delta of the frame at the file's position into the delta
// buffer whose turn it is; returns that buffer, or NULL for a malformed or
// unreadable frame.
const uint8_t* DecodeAnimDelta(zvAnimReader* reader);

// Runs the column operations of one plane's operation-5 delta (size bytes
// at data) over a plane of bytesPerRow x height bytes, combining by
// exclusive or when xorMode is set, and widens *area by what it wrote.
// False when the data ends early or a run would pass the height.
bool ApplyDeltaPlane(const uint8_t* data, size_t size, uint8_t* plane, int32_t bytesPerRow,
                     int32_t height, bool xorMode, zvDeltaArea* area);
// All planes of a DLTA chunk's data: false for a malformed delta (the planes
// may then be partly changed).
bool ApplyDeltaChunk(const uint8_t* data, size_t size, uint8_t* planes, int32_t planeCount,
                     int32_t bytesPerRow, int32_t height, size_t planeSize, bool xorMode,
                     zvDeltaArea* area);

// Frame n (0 .. frameCount - 1) as a new ARGB array (FreeARGB), or NULL
// when n lies outside the anim or the frame cannot be decoded.
uint8_t* ReadIffAnimFrame(zvAnimReader* reader, int32_t n);

// Pens of the planes' pixels in byte columns [col0, col1) and rows
// [row0, row1) into pens (rows of width bytes).
void IffPlanesToPens(const zvAnimReader* reader, const uint8_t* planes, const zvDeltaArea* area,
                     uint8_t* pens);
// Pens of rows [row0, row1), pixels [x0, x1), to ARGB words through the
// palette, or as HAM6 / HAM8 rows that start from black (ham 6 or 8; x0 must
// then be 0).
void IffPensToARGB(const uint8_t* pens, int32_t width, const uint32_t* palette, int32_t ham,
                   int32_t x0, int32_t x1, int32_t row0, int32_t row1, uint8_t* argb);
