// Byte-vertical deltas (ANIM operation 5): the DLTA chunk of a frame applied
// to one of the two delta buffers.
#include <cstdlib>
#include <cstring>

#include "gfx/bytes.h"
#include "gfx/memory_charge.h"
#include "pictures/iff_anim.h"
#include "pictures/ilbm.h"

// A DLTA chunk's data starts with this many big-endian 32-bit plane offsets (64 bytes), each
// counted from the start of that data.
enum { DELTA_PLANE_SLOTS = 16 };

static void Widen(zvDeltaArea* a, int32_t col, int32_t row, int32_t count) {
  // An empty area, such as the {0, 0, 0, 0} DecodeAnimDelta starts from, is replaced outright, so
  // the first run does not stretch the box back to column 0, row 0.
  if (a->col0 >= a->col1) {
    *a = {col, col + 1, row, row + count};
    return;
  }
  if (col < a->col0) a->col0 = col;
  if (col + 1 > a->col1) a->col1 = col + 1;
  if (row < a->row0) a->row0 = row;
  if (row + count > a->row1) a->row1 = row + count;
}

bool ApplyDeltaPlane(const uint8_t* data, size_t size, uint8_t* plane, int32_t bytesPerRow,
                     int32_t height, bool xorMode, zvDeltaArea* area) {
  // stride is the row length, so stepping dst by it walks down one byte column.
  size_t in = 0, stride = (size_t)bytesPerRow;
  for (int32_t col = 0; col < bytesPerRow; col++) {
    if (in >= size) return false;
    // Every byte column starts with its op count, and rows restart at 0 in each column.
    int32_t ops = data[in++];
    int32_t row = 0;
    for (int32_t k = 0; k < ops; k++) {
      if (in >= size) return false;
      int32_t op = data[in++];
      // Op bytes: 1..127 skip that many rows; a set top bit copies the low 7 bits' count of
      // literal bytes (0x83 then three bytes fills three rows); 0 repeats the following value byte
      // for the following count.
      if (op != 0 && !(op & 0x80)) {
        row += op;  // skip
        continue;
      }
      int32_t count;
      const uint8_t* literal = nullptr;
      uint8_t value = 0;
      if (op & 0x80) {
        count = op & 0x7F;
        // Written as size - in so the check cannot overflow; in never exceeds size here.
        if (size - in < (size_t)count) return false;
        literal = data + in;
        in += (size_t)count;
      } else {
        if (size - in < 2) return false;
        count = data[in];
        value = data[in + 1];
        in += 2;
      }
      // Skips alone are not checked; a run that would reach past the last row fails the plane.
      if (row + count > height) return false;
      uint8_t* dst = plane + (size_t)row * stride + (size_t)col;
      for (int32_t i = 0; i < count; i++, dst += stride) {
        uint8_t v = literal ? literal[i] : value;
        *dst = xorMode ? (uint8_t)(*dst ^ v) : v;
      }
      // Zero-length runs change nothing and leave the area as it was.
      if (count > 0) Widen(area, col, row, count);
      row += count;
    }
  }
  return true;
}

bool ApplyDeltaChunk(const uint8_t* data, size_t size, uint8_t* planes, int32_t planeCount,
                     int32_t bytesPerRow, int32_t height, size_t planeSize, bool xorMode,
                     zvDeltaArea* area) {
  // All 16 offsets must be present even for pictures with fewer planes.
  if (size < 4 * DELTA_PLANE_SLOTS) return false;
  // Offsets of planes the picture does not have are not followed.
  for (int32_t p = 0; p < planeCount && p < DELTA_PLANE_SLOTS; p++) {
    uint32_t offset = LoadBE32(data + 4 * p);
    if (offset == 0) continue;
    // A plane's data runs from its offset to the end of the chunk.
    if (offset >= size) return false;
    if (!ApplyDeltaPlane(data + offset, size - offset, planes + (size_t)p * planeSize, bytesPerRow,
                         height, xorMode, area))
      return false;
  }
  return true;
}

static bool IsId(const uint8_t* p, const char* id) { return std::memcmp(p, id, 4) == 0; }

// ANHD must come before DLTA, because interleave stays -1 until it is read. A CMAP replaces the
// palette, other chunks are skipped, and the first DLTA ends the frame.
const uint8_t* DecodeAnimDelta(zvAnimReader* r) {
  r->lastArea = {0, 0, 0, 0};
  int64_t at = r->file->position;
  uint8_t head[12];
  if (!ReadIffAnimBytes(r, at, head, 12) || !IsId(head, "FORM")) return nullptr;
  at += 12;
  int32_t interleave = -1;
  for (;;) {
    uint8_t chunk[8];
    if (!ReadIffAnimBytes(r, at, chunk, 8)) return nullptr;
    uint32_t length = LoadBE32(chunk + 4);
    // next includes the pad byte of an odd length, but only data + length must lie inside the
    // file.
    int64_t data = at + 8, next = data + (int64_t)length + (length & 1);
    if (data + (int64_t)length > r->fileSize) return nullptr;
    if (IsId(chunk, "ANHD")) {
      uint8_t anhd[20];
      if (length < sizeof anhd || !ReadIffAnimBytes(r, data, anhd, sizeof anhd)) return nullptr;
      if (anhd[0] != ZV_ANIM_DELTA_OPERATION) return nullptr;
      interleave = anhd[18];
    } else if (IsId(chunk, "CMAP")) {
      uint8_t cmap[768];
      // Only the first 256 RGB triples of a larger CMAP are kept.
      uint32_t keep = length > sizeof cmap ? (uint32_t)sizeof cmap : length;
      if (!ReadIffAnimBytes(r, data, cmap, keep)) return nullptr;
      std::memset(r->palette, 0, sizeof r->palette);
      ParseColorMap(cmap, keep, r->palette);
      if (r->extraHalfbrite) IffAnimHalfbrite(r->palette);
    } else if (IsId(chunk, "DLTA")) {
      if (interleave < 0) return nullptr;
      uint8_t* delta = (uint8_t*)AllocCharged(length);
      if (delta == nullptr) return nullptr;
      bool ok = ReadIffAnimBytes(r, data, delta, length);
      uint8_t* target = r->deltaBuffers[r->deltaIndex];
      // Interleave 1: one buffer takes every delta, each building on the
      // frame before. Any other (0 and 2 mean the same): the buffers take
      // turns, each delta building on the frame two steps back.
      if (interleave != 1) r->deltaIndex ^= 1;
      ok = ok && ApplyDeltaChunk(delta, length, target, r->planeCount, r->bytesPerRow, r->height,
                                 r->planeSize, interleave == 1, &r->lastArea);
      FreeCharged(delta);
      if (!ok) return nullptr;
      // The pad byte of the last chunk may be missing at the end of the file.
      if (SeekChunkFile(r->file, (int32_t)(next < r->fileSize ? next : r->fileSize), 1) < 0)
        return nullptr;
      // The file now stands at the next frame's FORM, where the next call starts.
      return target;
    }
    at = next;
  }
}
