// Opening an IFF ANIM: frame 0's chunks and body, where frame 1 starts, and
// how many frames there are.
#include <cstdlib>
#include <cstring>

#include "base/error_codes.h"
#include "gfx/argb.h"
#include "gfx/bitmap.h"
#include "gfx/bytes.h"
#include "gfx/memory_charge.h"
#include "pictures/iff_anim.h"
#include "pictures/ilbm.h"

static bool IsId(const uint8_t* p, const char* id) { return std::memcmp(p, id, 4) == 0; }

bool ReadIffAnimBytes(zvAnimReader* r, int64_t at, void* out, uint32_t n) {
  if (at < 0 || at + (int64_t)n > r->fileSize) return false;
  if (SeekChunkFile(r->file, (int32_t)at, 1) < 0) return false;
  return ReadChunkFile(r->file, out, (int32_t)n) == (int32_t)n;
}


// A chunk's data read whole into a new buffer (FreeCharged); NULL when it
// does not lie inside the file or memory is short.
static uint8_t* ReadChunkData(zvAnimReader* r, int64_t at, uint32_t length) {
  if (at + (int64_t)length > r->fileSize) return nullptr;
  uint8_t* data = (uint8_t*)AllocCharged(length);
  if (data != nullptr && !ReadIffAnimBytes(r, at, data, length)) {
    FreeCharged(data);
    return nullptr;
  }
  return data;
}

// A cleared buffer charged to the memory account (FreeCharged).
static uint8_t* ClearedBuffer(size_t bytes) {
  uint8_t* p = (uint8_t*)AllocCharged(bytes);
  if (p != nullptr) std::memset(p, 0, bytes);
  return p;
}

static bool HasFormAt(zvAnimReader* r, int64_t at) {
  uint8_t id[4];
  return ReadIffAnimBytes(r, at, id, 4) && IsId(id, "FORM");
}

static int64_t Padded(uint32_t length) { return (int64_t)length + (length & 1); }

// Whether a BODY of length bytes can hold the picture, checked before
// anything is allocated: stored rows byte for byte, packed rows at least two
// bytes for every 128 bytes or part of them.
static bool BodyCanFill(const zvAnimReader* r, uint32_t length) {
  uint64_t rows = (uint64_t)r->height * (uint64_t)(r->planeCount + (r->masking == ZV_MASK_PLANE ? 1 : 0));
  uint64_t perRow = r->compression == 0 ? (uint64_t)r->bytesPerRow : 2 * (((uint64_t)r->bytesPerRow + 127) / 128);
  return rows * perRow <= length;
}

// Unpacks the BODY into the first-frame planes: for every row the planes'
// rows and, with masking 1, a mask row that is dropped. ByteRun1 runs stop at
// the end of their row.
static bool DecodeBody(zvAnimReader* r, const uint8_t* body, size_t size) {
  size_t bpr = (size_t)r->bytesPerRow, in = 0;
  int32_t rows = r->planeCount + (r->masking == ZV_MASK_PLANE ? 1 : 0);
  uint8_t* dropped = (uint8_t*)std::malloc(bpr);
  if (dropped == nullptr) return false;
  bool ok = true;
  for (int32_t y = 0; ok && y < r->height; y++) {
    for (int32_t p = 0; ok && p < rows; p++) {
      uint8_t* out = p < r->planeCount ? r->firstPlanes + (size_t)p * r->planeSize + (size_t)y * bpr : dropped;
      if (r->compression == 0) {
        ok = size - in >= bpr;
        if (ok) std::memcpy(out, body + in, bpr);
        in += ok ? bpr : 0;
      } else {
        int64_t used = UnpackByteRun1(body + in, size - in, out, bpr);
        ok = used >= 0;
        in += ok ? (size_t)used : 0;
      }
    }
  }
  std::free(dropped);
  return ok;
}

void IffAnimHalfbrite(uint32_t* palette) {
  for (int i = 0; i < 32; i++) palette[32 + i] = palette[i] >> 1 & 0x7F7F7F;
}

// Frame 0's chunks from offset 24 up to the BODY, then the body itself.
// Returns the offset just past the BODY chunk, or -1.
static int64_t ReadFirstFrame(zvAnimReader* r, int32_t* dpanCount) {
  bool haveHeader = false;
  uint32_t camg = 0;
  zvBitmapHeader h{};
  for (int64_t at = 24;;) {
    uint8_t head[8];
    if (!ReadIffAnimBytes(r, at, head, 8)) return -1;
    uint32_t length = LoadBE32(head + 4);
    int64_t data = at + 8;
    if (data + (int64_t)length > r->fileSize) return -1;
    if (IsId(head, "BODY")) {
      if (!haveHeader) return -1;
      r->extraHalfbrite = (camg & ZV_CAMG_EHB) && !(camg & ZV_CAMG_HAM);
      r->ham8 = (camg & ZV_CAMG_HAM) && h.nPlanes > 6;
      r->ham6 = (camg & ZV_CAMG_HAM) && h.nPlanes <= 6;
      if (r->extraHalfbrite) IffAnimHalfbrite(r->palette);
      std::memcpy(r->firstPalette, r->palette, sizeof r->palette);
      r->width = h.width;
      r->height = h.height;
      r->planeCount = h.nPlanes;
      r->compression = h.compression;
      r->masking = h.masking;
      r->bytesPerRow = IlbmRowBytes(h.width);
      r->planeSize = (size_t)r->bytesPerRow * (size_t)h.height;
      if (!BodyCanFill(r, length)) return -1;
      size_t planes = r->planeSize * (size_t)h.nPlanes;
      r->firstPlanes = ClearedBuffer(planes);
      r->deltaBuffers[0] = ClearedBuffer(planes);
      r->deltaBuffers[1] = ClearedBuffer(planes);
      r->chunky = ClearedBuffer((size_t)h.width * (size_t)h.height);
      if (!r->firstPlanes || !r->deltaBuffers[0] || !r->deltaBuffers[1] || !r->chunky) return -1;
      uint8_t* body = ReadChunkData(r, data, length);
      if (body == nullptr) return -1;
      bool ok = DecodeBody(r, body, length);
      FreeCharged(body);
      return ok ? data + Padded(length) : -1;
    }
    if (IsId(head, "BMHD") || IsId(head, "CMAP") || IsId(head, "DPAN") || IsId(head, "CAMG")) {
      uint32_t keep = length > 768 ? 768 : length;
      uint8_t* bytes = ReadChunkData(r, data, keep);
      if (bytes == nullptr) return -1;
      bool ok = true;
      if (IsId(head, "BMHD")) {
        // Any compression but 0 is ByteRun1, and only masking 1 puts mask
        // rows into the body. Zero sizes, sizes beyond the bitmap limits and
        // more than 8 (or no) planes are refused.
        if (keep >= 11) {
          if (bytes[10] > 1) bytes[10] = 1;
          if (bytes[9] > ZV_MASK_LASSO) bytes[9] = ZV_MASK_NONE;
        }
        ok = ParseBitmapHeader(bytes, keep, &h) == 0 && h.nPlanes >= 1 && h.nPlanes <= 8;
        haveHeader = ok;
      } else if (IsId(head, "CMAP")) {
        std::memset(r->palette, 0, sizeof r->palette);
        ParseColorMap(bytes, keep, r->palette);
      } else if (IsId(head, "DPAN")) {
        ok = keep >= 4;
        if (ok) *dpanCount = (int32_t)LoadBE16(bytes + 2);
      } else {
        ok = keep >= 4;
        if (ok) camg = LoadBE32(bytes);
      }
      FreeCharged(bytes);
      if (!ok) return -1;
    }
    at = data + Padded(length);
  }
}

// Frames counted by walking from FORM to FORM from frame 1 to the end of the
// file; -1 when anything else stands between them.
static int32_t CountFrames(zvAnimReader* r) {
  int64_t count = 1;
  for (int64_t at = r->secondFramePos; at + 8 <= r->fileSize; count++) {
    uint8_t head[8];
    if (!ReadIffAnimBytes(r, at, head, 8) || !IsId(head, "FORM")) return -1;
    at += 8 + Padded(LoadBE32(head + 4));
  }
  return count > INT32_MAX ? -1 : (int32_t)count;
}

void CloseIffAnim(zvAnimReader* r) {
  if (r == nullptr) return;
  if (r->file != nullptr) CloseChunkFile(r->file);
  FreeCharged(r->firstPlanes);
  FreeCharged(r->chunky);
  FreeCharged(r->deltaBuffers[0]);
  FreeCharged(r->deltaBuffers[1]);
  FreeARGB(r->argbCache[0]);
  FreeARGB(r->argbCache[1]);
  std::free(r);
}

int32_t OpenIffAnim(const char* name, zvAnimReader** out) {
  *out = nullptr;
  zvOwnedIffAnim reader((zvAnimReader*)std::calloc(1, sizeof(zvAnimReader)));
  zvAnimReader* r = reader.get();
  if (r == nullptr) return ZV_ERR_OUT_OF_MEMORY;
  r->file = OpenChunkFile(name, ZV_FILE_READ);
  if (r->file == nullptr) return ZV_ERR_CANNOT_READ_FILE;
  r->fileSize = r->file->size < 0 ? 0 : r->file->size;
  uint8_t head[24];
  int32_t dpanCount = -1, rc = ZV_ERR_CANNOT_LOAD_ANIM;
  int64_t bodyEnd = -1;
  if (ReadIffAnimBytes(r, 0, head, 24) && IsId(head, "FORM") && IsId(head + 8, "ANIM"))
    bodyEnd = ReadFirstFrame(r, &dpanCount);
  if (bodyEnd >= 0) {
    // Frame 1 follows frame 0's FORM, or, when that FORM's size is wrong,
    // the BODY chunk directly.
    int64_t next = 20 + Padded(LoadBE32(head + 16));
    if (next >= r->fileSize || !HasFormAt(r, next)) next = HasFormAt(r, bodyEnd) ? bodyEnd : -1;
    r->secondFramePos = next;
  }
  if (bodyEnd >= 0 && r->secondFramePos > 0) {
    r->frameCount = dpanCount >= 0 ? dpanCount : CountFrames(r);
    if (r->frameCount >= 1 && SeekChunkFile(r->file, (int32_t)r->secondFramePos, 1) >= 0) rc = 0;
  }
  if (rc != 0) return rc;
  size_t planes = r->planeSize * (size_t)r->planeCount;
  std::memcpy(r->deltaBuffers[0], r->firstPlanes, planes);
  std::memcpy(r->deltaBuffers[1], r->firstPlanes, planes);
  r->deltaIndex = 0;
  r->frameCounter = 0;
  r->argbHam = r->ham8 ? 8 : r->ham6 ? 6 : 0;
  *out = reader.release();
  return 0;
}
