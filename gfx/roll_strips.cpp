// The strip copies of the roll and wallpaper effects: one line (row or
// column) of the picture per table entry.
#include <cstring>

#include "gfx/clip.h"
#include "gfx/masked_copy.h"
#include "gfx/plane.h"
#include "gfx/transition_pixels.h"

template <int BYTES>
static int CopyStrip(const zvRollJob* job, int32_t sx, int32_t sy, int32_t width, int32_t height, int32_t dx,
                     int32_t dy) {
  zvBlitRect r;
  if (!job->sourcePixels || !job->destPixels ||
      !ClipBlit(sx, sy, job->width, job->height, dx, dy, job->width, job->height, width, height, &r))
    return 0;
  const size_t sstride = (size_t)job->sourceRowPixels * BYTES, dstride = (size_t)job->destRowPixels * BYTES;
  for (int32_t i = 0; i < r.h; i++) {
    const uint8_t* s = job->sourcePixels + (size_t)(r.sy + i) * sstride + (size_t)r.sx * BYTES;
    uint8_t* d = job->destPixels + (size_t)(r.dy + i) * dstride + (size_t)r.dx * BYTES;
    const uint8_t* sm = job->sourceMask ? job->sourceMask + (size_t)(r.sy + i) * (size_t)job->sourceMaskBytesPerRow : nullptr;
    const uint8_t* sa = job->sourceAlpha ? job->sourceAlpha + (size_t)(r.sy + i) * (size_t)job->sourceAlphaBytesPerRow + r.sx
                                         : nullptr;
    uint8_t* dm = job->destMask ? job->destMask + (size_t)(r.dy + i) * (size_t)job->destMaskBytesPerRow : nullptr;
    uint8_t* da = job->destAlpha ? job->destAlpha + (size_t)(r.dy + i) * (size_t)job->destAlphaBytesPerRow + r.dx
                                 : nullptr;
    if (!sm && !sa) {
      memcpy(d, s, (size_t)r.w * BYTES);
      continue;
    }
    if (sm && !sa) MaskedCopyRow<BYTES>(s, d, sm, r.sx, r.w);
    for (int32_t j = 0; j < r.w; j++) {
      bool bit = sm ? MaskBit(sm, r.sx + j) : true;
      if (sm && dm) SetMaskBit(dm, r.dx + j, bit);
      if (!sa) continue;
      if (bit && sa[j] != 0) memcpy(d + (size_t)j * BYTES, s + (size_t)j * BYTES, BYTES);
      if (da) da[j] = sa[j];
    }
  }
  return r.h > 0 && r.w > 0;
}

int CopyRollStrip32(const zvRollJob* job, int32_t sx, int32_t sy, int32_t width, int32_t height, int32_t dx,
                    int32_t dy) {
  return CopyStrip<4>(job, sx, sy, width, height, dx, dy);
}

int CopyRollStrip24(const zvRollJob* job, int32_t sx, int32_t sy, int32_t width, int32_t height, int32_t dx,
                    int32_t dy) {
  return CopyStrip<3>(job, sx, sy, width, height, dx, dy);
}

int CopyRollStrip16(const zvRollJob* job, int32_t sx, int32_t sy, int32_t width, int32_t height, int32_t dx,
                    int32_t dy) {
  return CopyStrip<2>(job, sx, sy, width, height, dx, dy);
}

void CopyRollStrips(zvRollJob* job) {
  int (*copy)(const zvRollJob*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t);
  switch (job->bytesPerPixel) {
    case 4: copy = CopyRollStrip32; break;
    case 3: copy = CopyRollStrip24; break;
    case 2: copy = CopyRollStrip16; break;
    default: copy = nullptr; break;
  }
  int64_t extent = job->columns ? job->width : job->height;
  job->copies = 0;
  job->firstLine = -100000;
  for (int32_t j = 1; j < job->tableLength && job->offsets && copy; j++) {
    int64_t i = (int64_t)job->position - job->tableLength + j, d = (int64_t)job->offsets[j] + job->position;
    if (i < 0 || i >= extent || d < 0 || d >= extent) continue;
    int copied = job->columns ? copy(job, (int32_t)d, 0, 1, job->height, (int32_t)i, 0)
                              : copy(job, 0, (int32_t)d, job->width, 1, 0, (int32_t)i);
    if (!copied) continue;
    if (job->copies == 0) job->firstLine = (int32_t)i;
    job->copies++;
  }
  job->positionOut = job->position;
}
