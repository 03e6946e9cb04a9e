// The run renderer: one picture for all runs of a text. Each run is drawn
// into a scratch of one line's height, styled there, and composed into the
// picture with its shadow and edge.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/error_codes.h"
#include "gfx/alpha.h"
#include "gfx/plane.h"
#include "gfx/position.h"
#include "gfx/raster.h"
#include "objects/text_compose.h"

namespace {

// Extent of all runs relative to the layout origin, in 64 bits so sums of run x and extents cannot
// overflow. left and top start at 0, so the origin always lies inside the picture.
struct Bounds {
  int64_t left, top, inkRight, cellRight, lastLine, bottomExtra;
  int32_t edge;
  bool needsAlpha, slanted;
};

Bounds MeasureBounds(const zvTextRun* runs) {
  // inkRight and cellRight start at INT32_MIN so that the first run sets them. The bounds stay
  // that way only for an empty list, which RenderTextRuns never passes.
  Bounds b = {0, 0, INT32_MIN, INT32_MIN, 0, 0, 0, false, false};
  for (const zvTextRun* r = runs; r; r = r->next) {
    const zvTextExtent& e = r->extent;
    const zvTextStyle& st = r->style;
    // The left end counts both a glyph overhang (a negative minX) and the left room of an edge or
    // shadow.
    b.left = std::min(b.left, (int64_t)r->x + e.extraLeft + std::min(e.minX, 0));
    b.top = std::min<int64_t>(b.top, e.extraTop);
    b.inkRight = std::max(b.inkRight, (int64_t)r->x + e.maxX + 1);
    b.cellRight = std::max(b.cellRight, (int64_t)r->x + e.boxWidth + e.extraRight);
    b.lastLine = std::max<int64_t>(b.lastLine, r->line);
    b.bottomExtra = std::max<int64_t>(b.bottomExtra, e.extraBottom);
    if (st.styleBits & ZV_STYLE_EDGE) b.edge = std::max<int32_t>(b.edge, st.edgeSize);
    // Any colour with transparency bits, including shadow or edge colours that are in use, forces
    // an 8-bit alpha plane for the whole picture.
    if ((st.fontColor >> 24) || ((st.styleBits & ZV_STYLE_SHADOW) && (st.shadowColor >> 24)) ||
        ((st.styleBits & ZV_STYLE_EDGE) && (st.edgeColor >> 24)))
      b.needsAlpha = true;
    // Any bold or italic run makes AllocScratch create the slant plane for the 1-bit path.
    if (st.styleBits & (ZV_STYLE_BOLD | ZV_STYLE_ITALIC)) b.slanted = true;
  }
  return b;
}

int32_t Clamp32(int64_t v) { return (int32_t)std::clamp<int64_t>(v, INT32_MIN, INT32_MAX); }

// Lines of a centred or right-aligned text end where the longest one ends.
void AlignLines(zvTextRun* runs, int32_t align, int64_t inkRight) {
  if (align != POS_CENTER && align != POS_RIGHT) return;
  // Runs of one line follow each other in the list, so each pass takes the run after the previous
  // line's last as the first run of the next line.
  for (zvTextRun* first = runs; first;) {
    zvTextRun* last = first;
    while (last->next && last->next->line == first->line) last = last->next;
    // The shift moves the line so its ink ends at inkRight. Example: inkRight 100, last run at x
    // 40 with maxX 49 gives a shift of 100-49-40-1 = 10, or 5 when centred.
    int64_t shift = inkRight - last->extent.maxX - last->x - 1;
    if (align == POS_CENTER) shift /= 2;
    for (zvTextRun* r = first; r != last->next; r = r->next) r->x = Clamp32(r->x + shift);
    first = last->next;
  }
}

void FreeScratch(zvRunScratch* s) {
  DisposeBitmap(s->runBitmap);
  FreeMaskPlane(s->runMask);
  FreePlane(s->coverage);
  free(s->sums);
  free(s->edgeCoverage);
  FreeMaskPlane(s->runPlane);
  FreeMaskPlane(s->slantPlane);
  FreeMaskPlane(s->edgePlane);
}

// Allocates the picture, with alpha or a 1-bit mask, and the per-run scratch of font height + 1
// rows. Image fonts get a colour bitmap and mask, antialiased text a coverage plane, and other
// text 1-bit planes. It returns false at the first failure and leaves the partial allocations for
// the caller to free.
bool AllocScratch(zvRunScratch* s, bool antialias, const Bounds& b) {
  int32_t w = s->width, n = s->font->height + 1;
  zvTextGraphics* g = s->picture;
  g->bitmap = AllocScreenBitmap(w, s->height);
  if (!g->bitmap) return false;
  bool alpha = antialias || b.needsAlpha;
  if (alpha) g->alpha = AllocChunkyPlane(w, s->height, 1);
  else g->mask = AllocMaskPlane(nullptr, w, s->height, 1);
  if (!g->alpha && !g->mask) return false;
  if (s->font->kind == ZV_FONT_IMAGE) {
    s->runBitmap = AllocScreenBitmap(w, n);
    s->runMask = AllocMaskPlane(nullptr, w, n, 1);
    return s->runBitmap && s->runMask;
  }
  if (antialias) {
    s->coverage = AllocChunkyPlane(w, n, 1);
    if (!s->coverage) return false;
    if (b.edge > 0) {
      // The summed tables are padded by the edge on each side plus one row and column. Example: w
      // 50, edge 2, n 17 gives a stride of 55 and 22 rows.
      s->sumStride = w + 2 * b.edge + 1;
      s->sumRows = 2 * b.edge + n + 1;
      size_t count = (size_t)s->sumStride * (size_t)s->sumRows;
      s->sums = (uint32_t*)calloc(count, sizeof(uint32_t));
      s->edgeCoverage = (uint16_t*)calloc(count, sizeof(uint16_t));
      if (!s->sums || !s->edgeCoverage) return false;
    }
    return true;
  }
  s->runPlane = AllocMaskPlane(nullptr, w, n, 1);
  if (b.slanted) s->slantPlane = AllocMaskPlane(nullptr, w, n, 1);
  // The edge plane grows by the edge size on every side, so the widened glyphs are not clipped.
  if (b.edge > 0) s->edgePlane = AllocMaskPlane(nullptr, w + 2 * b.edge, n + 2 * b.edge, 1);
  return s->runPlane && (!b.slanted || s->slantPlane) && (b.edge == 0 || s->edgePlane);
}

void ClearPlaneRect(zvPlane* plane, int32_t t, int32_t n) {
  // Whole rows: the slanted copy may reach past t.
  (void)t;
  // Clears whole rows, at most the plane's height, so t plays no part.
  size_t bytes = (size_t)plane->BytesPerRow * (size_t)std::min(n, plane->Height);
  memset(plane->Planes[0], 0, bytes);
}

// Synthetic italic and bold of a 1-bit run: row by row into the second plane,
// sheared and doubled, clipped to the plane.
void SlantRun(const zvRunScratch* s, int32_t t, int32_t n, bool bold, bool italic) {
  const zvPlane* src = s->runPlane;
  zvPlane* dst = s->slantPlane;
  ClearPlaneRect(dst, t, n);
  for (int32_t j = 0; j < n; j++) {
    const uint8_t* in = src->Planes[0] + (size_t)j * src->BytesPerRow;
    uint8_t* out = dst->Planes[0] + (size_t)j * dst->BytesPerRow;
    // Each row gets its own shear, measured from the font baseline.
    int32_t shift = italic ? ItalicShift(s->font->baseline, j) : 0;
    for (int32_t k = 0; k < t; k++) {
      if (!MaskBit(in, k)) continue;
      // Bold sets each pixel at k and again at k + 1.
      for (int32_t b = 0; b <= (bold ? 1 : 0); b++) {
        int64_t x = (int64_t)k + shift + b;
        // Pixels sheared or doubled past either side of the plane are dropped.
        if (x >= 0 && x < dst->Width) SetMaskBit(out, (int32_t)x, true);
      }
    }
  }
}

// The underline bar in the run's scratch, so that shadow and edge follow it.
void Underline(zvRunScratch* s, zvPlane* plane, const zvTextRun* run, int32_t o, int32_t t, int32_t n) {
  int32_t height = s->font->height, baseline = s->font->baseline;
  // The bar is a third of the descent thick, at least 1, and starts that far below the baseline.
  // Example: height 16 and baseline 12 give u 1 and top 13; with no descent it sits on the
  // baseline row.
  int32_t u = std::max((height - baseline) / 3, 1), top = baseline + u;
  if (height == baseline) {
    top = baseline;
    u = 1;
  } else if (height - baseline == 1) {
    top = baseline + 1;
    u = 1;
  }
  // The bar is as long as the run's advance width from o, clipped to the t columns and n rows
  // drawn.
  int64_t x0 = std::max(o, 0), x1 = std::min<int64_t>((int64_t)o + run->extent.width, t);
  int64_t y0 = std::max(top, 0), y1 = std::min<int64_t>((int64_t)top + u, n);
  if (x0 >= x1 || y0 >= y1) return;
  int32_t x = (int32_t)x0, y = (int32_t)y0, w = (int32_t)(x1 - x0), h = (int32_t)(y1 - y0);
  // The bar goes wherever this font kind's glyphs went: colour and mask for image fonts, full
  // coverage when antialiased, else the current 1-bit plane.
  if (s->font->kind == ZV_FONT_IMAGE) {
    FillRectRGB(s->runBitmap, x, y, w, h, run->style.fontColor & 0xFFFFFF);
    FillRectPen(s->runMask, x, y, w, h, 1);
  } else if (s->coverage) {
    FillAlphaRect(s->coverage, x, y, w, h, 255);
  } else {
    FillRectPen(plane, x, y, w, h, 1);
  }
}

void RenderRun(zvRunScratch* s, const zvTextRun* run, int64_t left, int64_t top) {
  const zvTextExtent& e = run->extent;
  uint32_t bits = run->style.styleBits;
  // o moves the glyphs right by any negative minX so the overhang stays inside the scratch. t is
  // the run's width plus o, capped at the scratch width.
  int32_t o = -std::min(e.minX, 0);
  int32_t t = (int32_t)std::min<int64_t>((int64_t)std::max(e.width, e.boxWidth) + o, s->width);
  int32_t n = s->font->height + 1;
  if (t <= 0) return;
  // Subtracting the picture's left and top turns the run's layout position into picture
  // coordinates.
  zvRunPlace p = {run, nullptr, t, n, Clamp32(run->x - o - left), Clamp32(run->line - top), 0, 0};
  // a. The glyphs.
  zvPlane* plane = s->runPlane;
  if (s->font->kind == ZV_FONT_IMAGE) {
    FillRectRGB(s->runBitmap, 0, 0, t, n, 0);
    ClearPlaneRect(s->runMask, t, n);
    RenderFontText(s->font, s->runBitmap, s->runMask, o, 0, run->text, run->length, bits, t, n);
  } else if (s->coverage) {
    FillAlphaRect(s->coverage, 0, 0, t, n, 0);
    RenderFontText(s->font, s->coverage, nullptr, o, 0, run->text, run->length, bits, t, n);
  } else {
    ClearPlaneRect(plane, t, n);
    RenderFontText(s->font, plane, nullptr, o, 0, run->text, run->length, bits, t, n);
    // b. Synthetic bold and italic.
    bool bold = (bits & ZV_STYLE_BOLD) && !HasFontStyle(s->font, ZV_STYLE_BOLD);
    bool italic = (bits & ZV_STYLE_ITALIC) && !HasFontStyle(s->font, ZV_STYLE_ITALIC);
    // The slanted copy exists whenever any run is bold or italic. Underline is drawn after it,
    // into the copy, so the bar is not sheared.
    if ((bold || italic) && s->slantPlane) {
      SlantRun(s, t, n, bold, italic);
      plane = s->slantPlane;
    }
  }
  // c. Underline.
  if (bits & ZV_STYLE_UNDERLINED) Underline(s, plane, run, o, t, n);
  // d. The shadow's offset.
  int32_t d = run->style.shadowDistance;
  // Same direction mapping as MeasureTextRun. The offsets are set even when the style has no
  // shadow.
  switch (run->style.shadowDirection) {
    case ZV_SHADOW_NORTH: p.dy = -d; break;
    case ZV_SHADOW_NORTHEAST: p.dx = d; p.dy = -d; break;
    case ZV_SHADOW_EAST: p.dx = d; break;
    case ZV_SHADOW_SOUTH: p.dy = d; break;
    case ZV_SHADOW_SOUTHWEST: p.dx = -d; p.dy = d; break;
    case ZV_SHADOW_WEST: p.dx = -d; break;
    case ZV_SHADOW_NORTHWEST: p.dx = -d; p.dy = -d; break;
    default: p.dx = d; p.dy = d; break;
  }
  // e. Into the picture.
  p.plane = plane;
  if (s->font->kind == ZV_FONT_IMAGE) ComposeImageRun(s, &p);
  else if (s->coverage) ComposeAntialiasRun(s, &p);
  else ComposeBitRun(s, &p);
}

}  // namespace

void FreeTextGraphics(zvTextGraphics* g) {
  if (!g) return;
  DisposeBitmap(g->bitmap);
  FreeMaskPlane(g->mask);
  FreePlane(g->alpha);
  *g = {};
}

int RenderTextRuns(int32_t startX, int32_t widthLimit, int antialias, int32_t align, zvTextRun* runs,
                   zvTextGraphics* out) {
  *out = {};
  zvFont* font = CurrentFont;
  if (!runs || !font) return 0;
  bool firstLineOnly = true;
  for (const zvTextRun* r = runs; r; r = r->next) firstLineOnly = firstLineOnly && r->line == 0;
  if (firstLineOnly) {
    for (zvTextRun* r = runs; r; r = r->next) r->x = Clamp32((int64_t)r->x - startX);
    out->startX = startX;
  }
  Bounds b = MeasureBounds(runs);
  AlignLines(runs, align, b.inkRight);
  int64_t w = b.cellRight - b.left;
  // Example: height 16, last line at 32, bottom extra 2 and top -2 give 16 + 32 + 2 + 2 + 1 = 53
  // rows.
  int64_t h = (int64_t)font->height + b.lastLine + b.bottomExtra - b.top + 1;
  // Only the columns up to the width limit are ever shown, so a long line
  // is not drawn whole: the picture ends a little past them, far enough for
  // what a slant or an overhanging glyph draws back into view. (Shadows and
  // edges that reach left are inside it already: they widen it on the left.)
  if (widthLimit > 0) {
    // Example: w 900, widthLimit 300, left -3 and height 16 give 303 columns shown and a width of
    // 303 + 24 = 327.
    int64_t shown = std::max<int64_t>(std::min<int64_t>(w, (int64_t)widthLimit - b.left), 1);
    w = std::min(w, shown + font->height + 8);
  }
  zvRunScratch s = {};
  s.font = font;
  s.picture = out;
  s.edge = b.edge;
  // A refused size returns before anything is allocated, so out stays empty.
  if (!BitmapSizeAllowed(w, h)) return ZV_ERR_OUT_OF_MEMORY;
  s.width = (int32_t)w;
  s.height = (int32_t)h;
  // Image fonts are never drawn antialiased, whatever the caller asks.
  if (!AllocScratch(&s, antialias && font->kind != ZV_FONT_IMAGE, b)) {
    FreeScratch(&s);
    FreeTextGraphics(out);
    return ZV_ERR_OUT_OF_MEMORY;
  }
  for (const zvTextRun* r = runs; r; r = r->next)
    if (r->length > 0) RenderRun(&s, r, b.left, b.top);
  WaitBlitter();
  FreeScratch(&s);
  out->offsetX = (int32_t)b.left;
  out->offsetY = (int32_t)b.top;
  out->fullWidth = s.width;
  out->height = s.height;
  // Example from above: min(327, 300 + 3) = 303 columns are shown.
  out->visibleWidth = widthLimit <= 0 ? s.width : (int32_t)std::min<int64_t>(s.width, (int64_t)widthLimit - b.left);
  return 0;
}
