// Fuzz target: the shape renderer and the plotter on any geometry a script
// can give. Bytes 0-23 make the shape and the draw style (kind, size,
// rotation, roundness, arc angles, fill, form, edge, shadow, outline width,
// colour), the rest are polygon points (two signed 16-bit numbers each, divided
// by 128 so that pictures stay as small as the other shapes' and each run
// short under the sanitizers; byte 23 may move them far out) or, after the picture, one
// line segment drawn with every plotter path into a small picture with a
// clip region. The shape is drawn as for a display of 640 x 480 (only the
// part of its picture there), or, with bit 1 of byte 23, as a layer keeps
// it: whole when that is at most 2^20 pixels, else within one display size
// around the display. The picture must have the size the shape says, and
// errors must be the renderer's own.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_files.h"
#include "gfx/bitmap.h"
#include "gfx/pixel_format.h"
#include "gfx/plane.h"
#include "gfx/plotter.h"
#include "gfx/shape.h"

namespace {

const int32_t KINDS[5] = {SHAPE_BOX, SHAPE_CIRCLE, SHAPE_ELLIPSE, SHAPE_POLYGON, SHAPE_ARC};

int32_t Int32At(const uint8_t* p) { return (int32_t)((uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3]); }
int32_t Int16At(const uint8_t* p) { return (int16_t)((uint16_t)(p[0] << 8 | p[1])); }

void Segments(const uint8_t* data, size_t size) {
  if (size < 10) return;
  zvBitmap* bm = AllocBitmap(37, 23, PIXFMT_BGRA32 - (data[0] & 3));
  zvPlane* mask = AllocMaskPlane(bm, 37, 23, 1);
  zvPlane* alpha = AllocChunkyPlane(37, 23, 1);
  uint8_t shape[6 * 32];  // covers every clip rectangle below
  memset(shape, data[1], sizeof shape);
  zvPlotClip clip = {data[2] % 40 - 3, data[3] % 30 - 3, data[4] % 40, data[5] % 30, (data[0] & 4) ? shape : nullptr, 6};
  zvSegment seg = {Int16At(data + 2) * ((data[0] & 8) ? 65536 : 1), Int16At(data + 4), Int16At(data + 6),
                   Int16At(data + 8) * ((data[0] & 16) ? 30000 : 1)};
  for (int antialias = 0; antialias < 2; antialias++)
    for (int32_t thickness : {1, 2 + data[1] % 300})
      PaintShape({.x = -2, .y = 1, .width = 41, .height = 20, .bitmap = bm, .colour = 0x123456,
                  .transparency = data[1], .maskValue = data[0] >> 7, .mask = (data[0] & 32) ? mask : nullptr,
                  .alpha = (data[0] & 64) ? alpha : nullptr, .clip = &clip, .segment = &seg,
                  .thickness = thickness, .antialias = antialias});
  FreePlane(alpha);
  FreeMaskPlane(mask);
  DisposeBitmap(bm);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 24) return 0;
  zvShape s = {};
  s.kind = KINDS[data[0] % 5];
  s.width = 1 + (Int16At(data + 1) & 0x1FF);
  s.height = 1 + (Int16At(data + 3) & 0x1FF);
  s.rotation = Int32At(data + 5);
  s.roundness = (int8_t)data[9];
  s.arcStart = Int32At(data + 10);
  s.arcEnd = Int32At(data + 14);
  s.clockwise = data[0] >> 7;
  s.color = (uint32_t)data[18] << 24 | 0x804020;
  zvDrawStyle st = DrawStyle;
  st.fillStyle = data[19] & 3;
  st.formStyle = data[19] & (FORM_ANTIALIAS | FORM_SHADOW | FORM_EDGE);
  st.edgeSize = 1 + data[20] % 64;
  st.edgeColor = (uint32_t)(data[20] & 0x80) << 24 | 0x0093DD;
  st.shadowDistance = 1 + data[21] % 64;
  st.shadowDirection = data[21] >> 5;
  st.shadowColor = (uint32_t)(data[21] & 0x10) << 27;
  st.outlineWidth = 1 + data[22] % 40;
  std::vector<zvPointD> points;
  size_t pos = 24;
  double far = (data[23] & 1) ? 1e7 : 1;
  while (pos + 4 <= size && points.size() < 1000 && data[pos] != 0xFF) {
    points.push_back(zvPointD{(Int16At(data + pos) >> 7) * far, (double)(Int16At(data + pos + 2) >> 7)});
    pos += 4;
  }
  if (s.kind == SHAPE_POLYGON) {
    if (points.size() < 2) return 0;
    points.push_back(points[0]);
    s.points = points.data();
    s.pointCount = (int32_t)points.size();
  }
  const zvShapeReach display = {0, 0, 640, 480}, layer = {-640, -480, 1920, 1440};
  const zvShapeReach* reach = &display;
  if (data[23] & 2) {
    static zvShapeOutlines lines;
    zvShape geometry = s;
    reach = &layer;
    if (RasterizeShape(&geometry, &st, Int16At(data + 1), Int16At(data + 3), &lines) == 0 &&
        (int64_t)(geometry.pictureWidth + 45) * (geometry.pictureHeight + 45) <= (1 << 20))
      reach = nullptr;
  }
  zvShapePicture picture;
  int32_t error = RenderShapePicture(&s, &st, Int16At(data + 1), Int16At(data + 3), &picture, reach);
  if (error == 0 && reach && (picture.bitmap->Width > reach->width + 2 * SHAPE_REACH_MARGIN ||
                              picture.bitmap->Height > reach->height + 2 * SHAPE_REACH_MARGIN))
    FuzzFail("a picture larger than what it can reach");
  if (error == 0) {
    if (!picture.bitmap || (!picture.mask && !picture.alpha)) FuzzFail("a picture without a plane");
    if (picture.bitmap->Width != s.pictureWidth || picture.bitmap->Height != s.pictureHeight)
      FuzzFail("the picture is not the size the shape says");
    FreeShapePicture(&picture);
  } else if (error != 1000 && error != 1055) {
    FuzzFail("an error the renderer does not give");
  }
  Segments(data + pos, size - pos);
  return 0;
}
