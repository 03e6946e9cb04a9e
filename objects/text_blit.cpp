// Stamping 1-bit run planes and writing edge coverage into a text picture.
#include "gfx/alpha.h"
#include "gfx/clip.h"
#include "gfx/raster.h"
#include "objects/text_run.h"

void BlitTextPlane(const zvPlane* plane, zvBitmap* bitmap, zvPlane* mask, zvPlane* alpha, const zvBlitArea& area,
                   uint32_t colour) {
  if (!plane || !bitmap) return;
  const zvBlitArea& a = area;
  zvBlitRect r;
  if (!ClipBlit(a.sx, a.sy, a.sourceWidth, a.sourceHeight, a.dx, a.dy, a.destWidth, a.destHeight, a.width, a.height,
                &r))
    return;
  BlitTemplateRGB(plane, r.sx, r.sy, bitmap, r.dx, r.dy, r.w, r.h, colour & 0xFFFFFF);
  if (alpha) FillAlphaThroughMask(plane, r.sx, r.sy, alpha, r.dx, r.dy, r.w, r.h, 255 - (int32_t)(colour >> 24));
  else if (mask) BlitTemplatePen(plane, r.sx, r.sy, mask, r.dx, r.dy, r.w, r.h, 1);
}

void WriteCoverageToAlpha(const uint16_t* coverage, zvPlane* alpha, const zvBlitArea& area, int32_t transparency) {
  if (!coverage || !alpha || !alpha->Planes[0] || alpha->Kind != ZV_BITMAP_CHUNKY) return;
  const int32_t stride = area.sourceWidth;
  int32_t targetWidth = area.destWidth, targetHeight = area.destHeight;
  zvBlitRect r;
  // The target is also held to the alpha plane's own size, since the rows below are written
  // straight into its bytes.
  if (targetWidth > alpha->Width) targetWidth = alpha->Width;
  if (targetHeight > alpha->Height) targetHeight = alpha->Height;
  if (!ClipBlit(area.sx, area.sy, stride, area.sourceHeight, area.dx, area.dy, targetWidth, targetHeight, area.width,
                area.height, &r))
    return;
  uint32_t level = 255 - (uint32_t)(transparency & 0xFF);
  for (int32_t i = 0; i < r.h; i++) {
    const uint16_t* v = coverage + (size_t)(r.sy + i) * (size_t)stride + r.sx;
    uint8_t* a = alpha->Planes[0] + (size_t)(r.dy + i) * (size_t)alpha->BytesPerRow + r.dx;
    for (int32_t j = 0; j < r.w; j++) {
      uint32_t c = v[j] > 255 ? 255 : v[j];
      // Zero coverage leaves the alpha byte as it was; otherwise, with transparency 0x80 the level
      // is 127, and coverage 200 becomes 127 * 200 / 255 = 99.
      if (c) a[j] = (uint8_t)(transparency ? level * c / 255 : c);
    }
  }
}
