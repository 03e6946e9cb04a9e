// Display drawing in bands of rows on the frame workers.
#include "transitions/display_rows.h"

#include <algorithm>
#include <vector>

#include "objects/blit_rect.h"
#include "transitions/frame_workers.h"

namespace {

// Rows of display work a piece takes: enough to keep a worker busy, few
// enough that the pieces spread over the threads.
enum : int32_t { kPieceRows = 32 };

struct NewRect {
  int32_t sx, sy, w, h;
};

// The work of copying a rectangle, in pixels: a narrow one still reads and
// writes whole cache lines (of 16 pixels of 4 bytes) in every row.
int64_t CopyWork(int64_t w, int64_t h) { return (w + 15) / 16 * 16 * h; }

// The rectangles of the new picture gathered for the current frame. The
// record is the one they were gathered for; it lives while its routine runs,
// and the runner draws what is left when the routine ends.
struct Gathered {
  const zvTransitionParams* p = nullptr;
  std::vector<NewRect> rects;
  int64_t work = 0;  // CopyWork of all the rectangles
  int32_t top = 0, bottom = 0;  // display rows the rectangles reach: top .. bottom - 1
};

Gathered gathered;  // holds no thread; its memory is kept from frame to frame

void DrawNew(const zvTransitionParams* p, const NewRect& r) {
  BlitRect({.source = p->newPicture, .destination = p->destination, .area = {.sx = r.sx, .sy = r.sy,
            .dx = p->x + r.sx, .dy = p->y + r.sy, .width = r.w, .height = r.h, .sourceWidth = p->width,
            .sourceHeight = p->height, .destWidth = p->destWidth, .destHeight = p->destHeight},
            .mask = p->newMask});
}

struct RowBlit {
  const zvTransitionParams* p;
  zvDisplayBlit b;
};

void BlitRowRun(void* context, int32_t y0, int32_t rows) {
  const RowBlit* r = (const RowBlit*)context;
  const zvTransitionParams* p = r->p;
  const zvDisplayBlit& b = r->b;
  BlitRect({.source = b.source, .destination = p->destination, .area = {.sx = b.sx, .sy = b.sy + y0, .dx = b.dx,
            .dy = b.dy + y0, .width = b.width, .height = rows, .sourceWidth = b.sourceWidth,
            .sourceHeight = b.sourceHeight, .destWidth = p->destWidth, .destHeight = p->destHeight},
            .mask = b.mask, .alpha = b.alpha});
}

// Display rows top + y0 .. top + y0 + rows - 1 of every gathered rectangle.
void DrawGatheredRows(void* context, int32_t y0, int32_t rows) {
  const Gathered* g = (const Gathered*)context;
  const zvTransitionParams* p = g->p;
  const int64_t from = (int64_t)g->top + y0, to = from + rows;
  for (const NewRect& r : g->rects) {
    const int64_t a = std::max<int64_t>(from, (int64_t)p->y + r.sy);
    const int64_t b = std::min<int64_t>(to, (int64_t)p->y + r.sy + r.h);
    if (a >= b) continue;
    const int32_t skip = (int32_t)(a - ((int64_t)p->y + r.sy));
    DrawNew(p, NewRect{r.sx, r.sy + skip, r.w, (int32_t)(b - a)});
  }
}

}  // namespace

bool ShareDisplayRows(const zvTransitionParams* p) {
  return FrameWorkersFor((int64_t)p->width * p->height) && DisplayBlitsShareable();
}

// Whether drawing that much is worth waking the workers for.
static bool ShareWork(int64_t work) { return FrameWorkersFor(work); }

void BlitDisplayRows(const zvTransitionParams* p, const zvDisplayBlit& b) {
  DrawGatheredRects();
  RowBlit r{p, b};
  const int32_t w = b.width, h = b.height;
  if (h < 2 * kPieceRows || w < 1 || !ShareDisplayRows(p) || !ShareWork(CopyWork(w, h))) {
    BlitRowRun(&r, 0, h);
    return;
  }
  RunRowPieces(h, kPieceRows, CopyWork(w, h), BlitRowRun, &r);
}

void GatherNewRect(const zvTransitionParams* p, int32_t sx, int32_t sy, int32_t w, int32_t h) {
  if (gathered.p != nullptr && gathered.p != p) DrawGatheredRects();
  if (!ShareDisplayRows(p)) {
    DrawGatheredRects();
    DrawNew(p, NewRect{sx, sy, w, h});
    return;
  }
  const int32_t top = p->y + sy, bottom = (int32_t)std::min<int64_t>((int64_t)top + h, INT32_MAX);
  if (gathered.rects.empty()) {
    gathered.p = p;
    gathered.top = top;
    gathered.bottom = bottom;
  } else {
    gathered.top = std::min(gathered.top, top);
    gathered.bottom = std::max(gathered.bottom, bottom);
  }
  gathered.rects.push_back(NewRect{sx, sy, w, h});
  gathered.work += CopyWork(w, h);
}

void DrawGatheredRects() {
  if (gathered.rects.empty()) return;
  // Rows above the display are cut away by every blit.
  gathered.top = std::max(gathered.top, 0);
  const int32_t rows = gathered.bottom - gathered.top;
  if (rows > 0) {
    if (rows < 2 * kPieceRows || !ShareWork(gathered.work))
      DrawGatheredRows(&gathered, 0, rows);
    else
      RunRowPieces(rows, kPieceRows, gathered.work, DrawGatheredRows, &gathered);
  }
  gathered.rects.clear();
  gathered.p = nullptr;
  gathered.work = 0;
}
