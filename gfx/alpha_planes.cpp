// Work on 8-bit alpha planes: combining, filling (through a mask or as a
// rectangle), turning alpha into mask bits and scaling by a level.
#include <cstring>

#include "gfx/alpha.h"
#include "gfx/clip.h"
#include "gfx/pixel_traits.h"
#include "gfx/plane.h"

// True only for a non-NULL header of kind CHUNKY whose plane memory is set, so planar and pixel
// bitmaps are turned away.
static bool IsBytePlane(const zvPlane* p) { return p && p->Planes[0] && p->Kind == ZV_BITMAP_CHUNKY; }
static int32_t Min32(int32_t a, int32_t b) { return a < b ? a : b; }

// Does no clipping of its own: each row starts at its (x, y) through that side's bytes per row.
// CombineAlpha hands it an area already clipped. Modes 1 to 6 write only where the source byte is
// nonzero. Any other mode copies the row as it stands, zeros included; memmove keeps this correct
// when both rows lie in one plane.
void CombineAlphaPlanes(const zvAlphaCombineJob* job) {
  if (job->width <= 0 || job->height <= 0) return;
  // Only mode 4 uses the clamped level; mode 6 stores the low byte of the unclamped value.
  const uint32_t value = ClampLevel(job->value);
  for (int32_t i = 0; i < job->height; i++) {
    const uint8_t* s = job->source + (size_t)(job->sourceY + i) * (size_t)job->sourceBytesPerRow + job->sourceX;
    uint8_t* d = job->dest + (size_t)(job->destY + i) * (size_t)job->destBytesPerRow + job->destX;
    int32_t n = job->width;
    switch (job->mode) {
      case 1: for (int32_t j = 0; j < n; j++) if (s[j]) d[j] = s[j]; break;
      case 2: for (int32_t j = 0; j < n; j++) if (s[j]) d[j] = (uint8_t)(255 - s[j]); break;
      case 3: for (int32_t j = 0; j < n; j++) if (s[j]) d[j] = 255; break;
      // With a clamped level of 128, source 255 gives 128*255/255 = 128 and source 100 gives
      // 12800/255 = 50.
      case 4: for (int32_t j = 0; j < n; j++) if (s[j]) d[j] = (uint8_t)(value * s[j] / 255); break;
      // Writes the inverse only where the destination is already nonzero, so zero bytes of the
      // destination stay zero.
      case 5: for (int32_t j = 0; j < n; j++) if (s[j] && d[j]) d[j] = (uint8_t)(255 - s[j]); break;
      case 6: for (int32_t j = 0; j < n; j++) if (s[j]) d[j] = (uint8_t)job->value; break;
      default: memmove(d, s, (size_t)n); break;
    }
  }
}

void CombineAlpha(const zvAlphaCombineSpec& spec) {
  const zvPlane* src = spec.source;
  zvPlane* dst = spec.destination;
  const zvBlitArea& a = spec.area;
  if (!IsBytePlane(src) || !IsBytePlane(dst)) return;
  zvBlitRect r;
  // Each side's extent is the smaller of the area's stated size and the plane's real size, so a
  // stated area cannot reach past either plane. When nothing is left after clipping, the call
  // ends.
  if (!ClipBlit(a.sx, a.sy, Min32(a.sourceWidth, src->Width), Min32(a.sourceHeight, src->Height), a.dx, a.dy,
                Min32(a.destWidth, dst->Width), Min32(a.destHeight, dst->Height), a.width, a.height, &r))
    return;
  zvAlphaCombineJob job = {src->Planes[0], r.sx, r.sy, dst->Planes[0], r.dx, r.dy, r.w, r.h,
                           src->BytesPerRow, dst->BytesPerRow, spec.mode, spec.value};
  CombineAlphaPlanes(&job);
}

// Mask rows are bit rows, so maskX is added per bit through MaskBit, while destX is added to the
// destination row in bytes. Only set bits write the low byte of value.
void FillPlaneThroughMask(const zvMaskFillJob* job) {
  for (int32_t i = 0; i < job->height; i++) {
    const uint8_t* m = job->mask + (size_t)(job->maskY + i) * (size_t)job->maskBytesPerRow;
    uint8_t* d = job->dest + (size_t)(job->destY + i) * (size_t)job->destBytesPerRow + job->destX;
    for (int32_t j = 0; j < job->width; j++)
      if (MaskBit(m, job->maskX + j)) d[j] = (uint8_t)job->value;
  }
}

void FillAlphaThroughMask(const zvPlane* mask, int32_t mx, int32_t my, zvPlane* dst, int32_t dx, int32_t dy,
                          int32_t width, int32_t height, int32_t value) {
  // The mask must be a planar bitmap and the destination an 8-bit plane; otherwise nothing is
  // drawn.
  if (!mask || !mask->Planes[0] || mask->Kind != ZV_BITMAP_PLANAR || !IsBytePlane(dst)) return;
  zvBlitRect r;
  if (!ClipBlit(mx, my, mask->Width, mask->Height, dx, dy, dst->Width, dst->Height, width, height, &r)) return;
  zvMaskFillJob job = {mask->Planes[0], r.sx, r.sy, mask->BytesPerRow, dst->Planes[0], r.dx, r.dy,
                       dst->BytesPerRow, r.w, r.h, value};
  FillPlaneThroughMask(&job);
}

void FillPlaneRect(uint8_t* plane, int32_t x, int32_t y, int32_t width, int32_t height, int32_t bytesPerRow,
                   int32_t value) {
  // Unclipped; value & 0xFF means 256 fills with 0 and -1 fills with 255.
  for (int32_t i = 0; i < height; i++)
    memset(plane + (size_t)(y + i) * (size_t)bytesPerRow + x, value & 0xFF, (size_t)width);
}

void FillAlphaRect(zvPlane* plane, int32_t x, int32_t y, int32_t width, int32_t height, int32_t value) {
  zvClipRect r;
  // Nothing happens when the plane is not an 8-bit plane or the rectangle lies wholly outside it.
  if (!IsBytePlane(plane) || !ClipToArea(x, y, width, height, plane->Width, plane->Height, &r)) return;
  FillPlaneRect(plane->Planes[0], r.x, r.y, r.w, r.h, plane->BytesPerRow, value);
}

void AlphaToMaskBits(const uint8_t* alpha, uint8_t* mask, int32_t alphaBytesPerRow, int32_t maskBytesPerRow,
                     int32_t mode, const zvAlphaMaskRect* rect) {
  for (int32_t i = 0; i < rect->height; i++) {
    const uint8_t* a = alpha + (size_t)(rect->sourceY + i) * (size_t)alphaBytesPerRow + rect->sourceX;
    uint8_t* m = mask + (size_t)(rect->destY + i) * (size_t)maskBytesPerRow;
    for (int32_t j = 0; j < rect->width; j++) {
      // Only exactly 255 counts as opaque; 254 does not. Mode 0 sets bits where alpha is opaque,
      // mode 1 where it is not, and any other mode clears every bit of the rectangle.
      bool opaque = a[j] == 255;
      SetMaskBit(m, rect->destX + j, mode == 0 ? opaque : mode == 1 ? !opaque : false);
    }
  }
}

void ScaleAlphaPlane(const uint8_t* source, uint8_t* destination, int32_t level, int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return;
  uint32_t l = ClampLevel(level);
  // Both arrays are treated as one run of width x height bytes, with no row padding. With a
  // clamped level of 64, a byte of 200 becomes 12800/255 = 50.
  size_t n = (size_t)width * (size_t)height;
  for (size_t i = 0; i < n; i++) destination[i] = (uint8_t)(l * source[i] / 255);
}
