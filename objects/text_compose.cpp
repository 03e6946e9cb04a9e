// Composing one drawn run with its shadow and edge into the text picture.
#include "objects/text_compose.h"

#include <cstdio>
#include <cstring>

#include "gfx/alpha.h"
#include "gfx/raster.h"
#include "objects/bit_rows.h"

namespace {

// The top byte of a colour; callers turn it into opacity as 255 minus it.
uint32_t Transparency(uint32_t colour) { return colour >> 24; }

// Blits the run's whole t x n plane with its top left at (x, y), clipped to the picture's size.
void Stamp(zvRunScratch* s, const zvRunPlace* p, int32_t x, int32_t y, uint32_t colour) {
  BlitTextPlane(p->plane, s->picture->bitmap, s->picture->mask, s->picture->alpha,
                {.dx = x, .dy = y, .width = p->t, .height = p->n, .sourceWidth = p->t, .sourceHeight = p->n,
                 .destWidth = s->width, .destHeight = s->height},
                colour);
}

// Stamps at every offset -e..e around (x, y) in one colour: the union of the
// shifted planes is the same as stamping each, so the run is dilated into
// the edge plane and stamped once.
void StampAround(zvRunScratch* s, const zvRunPlace* p, int32_t x, int32_t y, int32_t e, uint32_t colour) {
  if (x - e < 0 || y - e < 0) fputs("ERROR! EDGEDRAW CALLED WITH NEGATIVE X/Y!\n", stdout);
  zvPlane* edge = s->edgePlane;
  // The dilated plane is 2e wider and taller than the run: t = 20, n = 10 and e = 2 give 24 x 14.
  int32_t w = p->t + 2 * e, h = p->n + 2 * e;
  if (!edge || w > edge->Width || h > edge->Height) return;
  // Only the h rows the ORs reach are cleared; the ORs accumulate, so leftovers of an earlier run
  // would show.
  memset(edge->Planes[0], 0, (size_t)edge->BytesPerRow * (size_t)h);
  // (2e + 1)^2 copies: e = 2 ORs the run 25 times, at column and row offsets 0..4.
  for (int32_t i = 0; i <= 2 * e; i++)
    for (int32_t j = 0; j <= 2 * e; j++)
      OrBitRect(p->plane->Planes[0], (uint32_t)p->plane->BytesPerRow, 0, edge->Planes[0], edge->BytesPerRow, i, j,
                p->t, p->n);
  // Drawn from (x - e, y - e) so that the copy at offset (e, e) lies exactly over the run.
  BlitTextPlane(edge, s->picture->bitmap, s->picture->mask, s->picture->alpha,
                {.dx = x - e, .dy = y - e, .width = w, .height = h, .sourceWidth = w, .sourceHeight = h,
                 .destWidth = s->width, .destHeight = s->height},
                colour);
}

void DrawCoverage(zvRunScratch* s, const zvRunPlace* p, int32_t x, int32_t y, uint32_t colour, int32_t mode,
                  int32_t intensity) {
  BltAlphaChannel({.coverage = s->coverage, .destination = s->picture->bitmap, .area = {.dx = x, .dy = y,
                   .width = p->t, .height = p->n, .sourceWidth = p->t, .sourceHeight = p->n, .destWidth = s->width,
                   .destHeight = s->height}, .colour = colour, .mode = mode, .destAlpha = s->picture->alpha,
                   .intensity = intensity});
}

void CombineCoverage(zvRunScratch* s, const zvRunPlace* p, int32_t x, int32_t y, int32_t mode, int32_t value) {
  CombineAlpha({.source = s->coverage, .destination = s->picture->alpha, .area = {.dx = x, .dy = y, .width = p->t,
                .height = p->n, .sourceWidth = p->t, .sourceHeight = p->n, .destWidth = s->width,
                .destHeight = s->height}, .mode = mode, .value = value});
}

// The softened dilation of an edge: the coverage drawn solid at every offset
// 0..2e from (x - e, y - e), and its averaged sums written as alpha there.
void DilateCoverage(zvRunScratch* s, const zvRunPlace* p, int32_t x, int32_t y, int32_t e, uint32_t colour) {
  // Each of the (2e + 1)^2 offsets draws the coverage solid (mode 0, intensity 255); e = 1 makes 9
  // draws.
  for (int32_t i = 0; i <= 2 * e; i++)
    for (int32_t j = 0; j <= 2 * e; j++) DrawCoverage(s, p, x - e + i, y - e + j, colour, 0, 255);
  SumEdgeCoverage(s->coverage, p->t, p->n, e, s->sums, s->edgeCoverage, s->sumStride);
  // The written area is t + 2e + 1 wide, the width SumEdgeCoverage fills, and its source rows lie
  // sumStride apart.
  WriteCoverageToAlpha(s->edgeCoverage, s->picture->alpha,
                       {.dx = x - e, .dy = y - e, .width = p->t + 2 * e + 1, .height = p->n + 2 * e + 1,
                        .sourceWidth = s->sumStride, .sourceHeight = s->sumRows, .destWidth = s->width,
                        .destHeight = s->height},
                       (int32_t)Transparency(colour));
}

}  // namespace

void SumEdgeCoverage(const zvPlane* coverage, int32_t t, int32_t n, int32_t e, uint32_t* sums,
                     uint16_t* out, int32_t stride) {
  int32_t w = t + 2 * e + 1, h = n + 2 * e + 1;
  for (int32_t r = 0; r < h; r++) memset(sums + (size_t)r * stride, 0, (size_t)w * sizeof(uint32_t));
  for (int32_t i = 0; i <= 2 * e; i++)
    for (int32_t j = 0; j <= 2 * e; j++)
      for (int32_t r = 0; r < n; r++) {
        const uint8_t* row = coverage->Planes[0] + (size_t)r * coverage->BytesPerRow;
        uint32_t* sum = sums + (size_t)(r + j) * stride + i;
        for (int32_t k = 0; k < t; k++) sum[k] += row[k];
      }
  for (int32_t r = 0; r < h; r++) {
    const uint32_t* sum = sums + (size_t)r * stride;
    uint16_t* value = out + (size_t)r * stride;
    for (int32_t k = 0; k < w; k++) {
      // Dividing by 2e + 1 rather than (2e + 1)^2 keeps the outline strong: with e = 2, a pixel
      // covered at all 25 offsets sums 25 x 255 = 6375, divides to 1275 and is capped at 255,
      // while a single offset at 255 gives 51.
      uint32_t v = sum[k] / (uint32_t)(2 * e + 1);
      value[k] = (uint16_t)(v > 255 ? 255 : v);
    }
  }
}

void ComposeImageRun(zvRunScratch* s, const zvRunPlace* p) {
  const zvTextRun* run = p->run;
  zvTextGraphics* g = s->picture;
  bool italic = run->style.styleBits & ZV_STYLE_ITALIC;
  // Italic runs go one row at a time so each row can take its own shift; upright runs go in a
  // single n-row blit.
  int32_t rows = italic ? p->n : 1;
  int32_t alphaValue = 255 - (int32_t)Transparency(run->style.fontColor);
  for (int32_t j = 0; j < rows; j++) {
    // With baseline 8, row 0 moves 3 right, row 7 stays in place and row 9 moves 1 left.
    int32_t shift = italic ? ItalicShift(s->font->baseline, j) : 0;
    int32_t h = italic ? 1 : p->n;
    // The shear stays inside the run's scratch; the blits clip the rest.
    BlitMask(s->runBitmap, 0, j, g->bitmap, p->px + shift, p->py + j, p->t, h, s->runMask);
    // The opacity goes to the alpha channel when the picture has one; otherwise the mask is set
    // with pen 1.
    if (g->alpha) FillAlphaThroughMask(s->runMask, 0, j, g->alpha, p->px + shift, p->py + j, p->t, h, alphaValue);
    else BlitTemplatePen(s->runMask, 0, j, g->mask, p->px + shift, p->py + j, p->t, h, 1);
  }
}

void ComposeBitRun(zvRunScratch* s, const zvRunPlace* p) {
  const zvTextStyle& st = p->run->style;
  bool shadow = st.styleBits & ZV_STYLE_SHADOW, edge = st.styleBits & ZV_STYLE_EDGE;
  // Later stamps cover earlier ones, so the order is shadow, then edge, then font; with an edge,
  // the shadow is the dilated shape too, so it matches the outlined run.
  if (shadow && edge) StampAround(s, p, p->px + p->dx, p->py + p->dy, st.edgeSize, st.shadowColor);
  else if (shadow) Stamp(s, p, p->px + p->dx, p->py + p->dy, st.shadowColor);
  if (edge) StampAround(s, p, p->px, p->py, st.edgeSize, st.edgeColor);
  Stamp(s, p, p->px, p->py, st.fontColor);
}

void ComposeAntialiasRun(zvRunScratch* s, const zvRunPlace* p) {
  const zvTextStyle& st = p->run->style;
  bool shadow = st.styleBits & ZV_STYLE_SHADOW, edge = st.styleBits & ZV_STYLE_EDGE;
  int32_t e = st.edgeSize;
  uint32_t f = Transparency(st.fontColor);
  if (shadow && edge) {
    // DilateCoverage leaves its averaged sums in edgeCoverage, and the call below draws them again
    // at (px - e, py - e) in the edge colour.
    DilateCoverage(s, p, p->px + p->dx, p->py + p->dy, e, st.shadowColor);
    // The edge reuses the shadow's dilation.
    BltAlphaChannel({.destination = s->picture->bitmap, .area = {.dx = p->px - e, .dy = p->py - e,
                     .width = p->t + 2 * e + 1, .height = p->n + 2 * e + 1, .sourceWidth = p->t + 2 * e + 1,
                     .sourceHeight = p->n + 2 * e + 1, .destWidth = s->width, .destHeight = s->height},
                     .colour = st.edgeColor, .mode = 3, .destAlpha = s->picture->alpha,
                     .intensity = 255 - (int32_t)Transparency(st.edgeColor), .coverage16 = s->edgeCoverage,
                     .coverage16Stride = s->sumStride});
  } else if (shadow) {
    uint32_t t = Transparency(st.shadowColor);
    DrawCoverage(s, p, p->px + p->dx, p->py + p->dy, st.shadowColor, 0, 255);
    // A transparent shadow combines in mode 4 with its opacity, an opaque one in mode 1 with 255.
    CombineCoverage(s, p, p->px + p->dx, p->py + p->dy, t ? 4 : 1, 255 - (int32_t)t);
  } else if (edge) {
    DilateCoverage(s, p, p->px, p->py, e, st.edgeColor);
  }
  if (edge) {
    // When font and edge are both opaque, the glyph is drawn straight over the edge in mode 1 and
    // the cutout step is skipped.
    if (f == 0 && Transparency(st.edgeColor) == 0) {
      DrawCoverage(s, p, p->px, p->py, st.fontColor, 1, 255);
      return;
    }
    // The glyph is cut out of the edge first: an invisible font colour
    // leaves a hollow outline.
    CombineCoverage(s, p, p->px, p->py, 2, 0);
    // A fully transparent font (f = 255) draws nothing here, leaving the cut-out hole.
    if (f < 255) DrawCoverage(s, p, p->px, p->py, st.fontColor, 2, 255 - (int32_t)f);
  } else if (shadow) {
    DrawCoverage(s, p, p->px, p->py, st.fontColor, 2, 255);
  } else {
    // Without shadow or edge, the alpha is combined first (mode 4 when the font is transparent, 1
    // when it is opaque), and the colour is drawn afterwards.
    CombineCoverage(s, p, p->px, p->py, f ? 4 : 1, 255 - (int32_t)f);
    DrawCoverage(s, p, p->px, p->py, st.fontColor, 0, 255);
  }
}
