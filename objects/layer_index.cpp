// The layer index: grids of cells over the picture holding the layers'
// rectangles (cut to the picture) and order keys, kept current by the list's
// store functions and asked by every redraw.
#include "objects/layer_index.h"

#include <algorithm>
#include <bit>
#include <cstdlib>

#include "objects/layer_store.h"

namespace {

enum : int32_t {
  INDEX_GRIDS = 32,          // enough for any picture size
  INDEX_FIRST_SHIFT = 5,     // the finest cells are 32 pixels wide at least
  INDEX_MOST_CELLS = 65536,  // ... and no more than this many
  INDEX_NO_CELL = -1
};
// Order keys lie this far apart after a renumbering, so that many layers can
// go between two before the next one.
constexpr int64_t kOrderStep = int64_t(1) << 20, kOrderLimit = int64_t(1) << 61;

struct zvLayerEntry {
  int32_t x1, y1, x2, y2;  // inclusive, inside the picture
  int64_t order;
  zvLayer* layer;
};

struct zvLayerCell {
  zvLayerEntry* entries;
  int32_t count, capacity;
};

struct zvOrdered {
  int64_t order;
  zvLayer* layer;
};

}  // namespace

struct zvLayerIndex {
  int32_t width, height;  // the picture's size when it was built
  int32_t shift;          // the finest cells are 1 << shift pixels wide
  int32_t grids;
  int32_t columns[INDEX_GRIDS], rows[INDEX_GRIDS], firstCell[INDEX_GRIDS];
  int32_t entries[INDEX_GRIDS];  // per grid, so that empty grids cost nothing
  zvLayerCell* cells;
  zvOrdered* found;  // a query's layers before and after sorting
  zvLayer** result;
  int32_t foundCapacity;
};

// The layer's rectangle cut to the picture, inclusive; false when nothing of
// it lies inside.
static bool CutLayerBox(const zvLayerIndex* ix, const zvLayer* l, zvLayerEntry* e) {
  zvLayerBox b = LayerBox(l);
  int64_t x1 = std::max<int64_t>(b.x1, 0), y1 = std::max<int64_t>(b.y1, 0);
  int64_t x2 = std::min<int64_t>(b.x2, ix->width), y2 = std::min<int64_t>(b.y2, ix->height);
  if (x2 <= x1 || y2 <= y1) return false;
  *e = {(int32_t)x1, (int32_t)y1, (int32_t)x2 - 1, (int32_t)y2 - 1, l->order, const_cast<zvLayer*>(l)};
  return true;
}

// The cell of an entry: its top left corner on the finest grid whose cells
// hold its size.
static int32_t CellOf(const zvLayerIndex* ix, const zvLayerEntry& e, int32_t* grid) {
  uint32_t span = (uint32_t)std::max(e.x2 - e.x1, e.y2 - e.y1) >> ix->shift;
  int32_t g = std::min((int32_t)std::bit_width(span), ix->grids - 1);
  int32_t s = ix->shift + g;
  *grid = g;
  return ix->firstCell[g] + (e.y1 >> s) * ix->columns[g] + (e.x1 >> s);
}

static void FreeIndex(zvLayerIndex* ix) {
  if (ix == nullptr) return;
  int32_t total = ix->firstCell[ix->grids - 1] + ix->columns[ix->grids - 1] * ix->rows[ix->grids - 1];
  for (int32_t i = 0; i < total; i++) std::free(ix->cells[i].entries);
  std::free(ix->cells);
  std::free(ix->found);
  std::free(ix->result);
  std::free(ix);
}

void FreeLayerIndex(zvBGPic* bgpic) {
  FreeIndex(bgpic->layers.index);
  bgpic->layers.index = nullptr;
}

// The index when it is current; one built for another size goes.
static zvLayerIndex* CurrentIndex(zvBGPic* bgpic) {
  zvLayerIndex* ix = bgpic->layers.index;
  if (ix != nullptr && (ix->width != bgpic->width || ix->height != bgpic->height)) {
    FreeLayerIndex(bgpic);
    return nullptr;
  }
  return ix;
}

// Adds the layer's entry (when it lies inside the picture); false when no
// memory was left, and then the index is gone.
static bool PlaceLayer(zvBGPic* bgpic, zvLayerIndex* ix, zvLayer* l) {
  zvLayerEntry e;
  l->indexCell = INDEX_NO_CELL;
  if (!CutLayerBox(ix, l, &e)) return true;
  int32_t grid = 0, c = CellOf(ix, e, &grid);
  zvLayerCell& cell = ix->cells[c];
  if (cell.count == cell.capacity) {
    int32_t capacity = cell.capacity == 0 ? 4 : cell.capacity * 2;
    auto* grown = (zvLayerEntry*)std::realloc(cell.entries, sizeof(zvLayerEntry) * (size_t)capacity);
    if (grown == nullptr) {
      FreeLayerIndex(bgpic);
      return false;
    }
    cell.entries = grown;
    cell.capacity = capacity;
  }
  l->indexCell = c;
  l->indexSlot = cell.count;
  cell.entries[cell.count++] = e;
  ix->entries[grid]++;
  return true;
}

static void RemoveEntry(zvLayerIndex* ix, zvLayer* l) {
  if (l->indexCell == INDEX_NO_CELL) return;
  zvLayerCell& cell = ix->cells[l->indexCell];
  int32_t grid = 0;
  CellOf(ix, cell.entries[l->indexSlot], &grid);
  ix->entries[grid]--;
  zvLayerEntry& last = cell.entries[--cell.count];
  if (last.layer != l) {
    cell.entries[l->indexSlot] = last;
    last.layer->indexSlot = l->indexSlot;
  }
  l->indexCell = INDEX_NO_CELL;
}

// New order keys, a step apart from the bottom.
static void Renumber(zvBGPic* bgpic, zvLayerIndex* ix) {
  int64_t order = 0;
  for (zvLayer* l = bgpic->layers.first; l != nullptr; l = l->next, order += kOrderStep) {
    l->order = order;
    if (l->indexCell != INDEX_NO_CELL) ix->cells[l->indexCell].entries[l->indexSlot].order = order;
  }
}

static zvLayerIndex* BuildIndex(zvBGPic* bgpic) {
  int32_t w = bgpic->width, h = bgpic->height;
  if (w < 1 || h < 1) return nullptr;
  auto* ix = (zvLayerIndex*)std::calloc(1, sizeof(zvLayerIndex));
  if (ix == nullptr) return nullptr;
  ix->width = w;
  ix->height = h;
  ix->shift = INDEX_FIRST_SHIFT;
  while ((int64_t)(((w - 1) >> ix->shift) + 1) * (((h - 1) >> ix->shift) + 1) > INDEX_MOST_CELLS) ix->shift++;
  int32_t total = 0, side = std::max(w, h) - 1;
  for (int32_t g = 0; g < INDEX_GRIDS; g++) {
    int32_t s = ix->shift + g;
    ix->columns[g] = ((w - 1) >> s) + 1;
    ix->rows[g] = ((h - 1) >> s) + 1;
    ix->firstCell[g] = total;
    total += ix->columns[g] * ix->rows[g];
    ix->grids = g + 1;
    if ((side >> s) == 0) break;
  }
  ix->cells = (zvLayerCell*)std::calloc((size_t)total, sizeof(zvLayerCell));
  if (ix->cells == nullptr) {
    std::free(ix);
    return nullptr;
  }
  bgpic->layers.index = ix;
  for (zvLayer* l = bgpic->layers.first; l != nullptr; l = l->next) l->indexCell = INDEX_NO_CELL;
  Renumber(bgpic, ix);
  for (zvLayer* l = bgpic->layers.first; l != nullptr; l = l->next)
    if (!PlaceLayer(bgpic, ix, l)) return nullptr;
  return ix;
}

void IndexLayer(zvBGPic* bgpic, zvLayer* layer) {
  zvLayerIndex* ix = CurrentIndex(bgpic);
  if (ix == nullptr) return;
  const zvLayer *below = layer->prev, *above = layer->next;
  if (below == nullptr && above == nullptr) {
    layer->order = 0;
  } else if (above == nullptr) {
    layer->order = below->order + kOrderStep;
  } else if (below == nullptr) {
    layer->order = above->order - kOrderStep;
  } else {
    layer->order = below->order + (above->order - below->order) / 2;
  }
  layer->indexCell = INDEX_NO_CELL;
  if (layer->order >= kOrderLimit || layer->order <= -kOrderLimit || (below != nullptr && layer->order == below->order))
    Renumber(bgpic, ix);
  PlaceLayer(bgpic, ix, layer);
}

void UnindexLayer(zvBGPic* bgpic, zvLayer* layer) {
  zvLayerIndex* ix = CurrentIndex(bgpic);
  if (ix != nullptr) RemoveEntry(ix, layer);
}

void ReindexLayer(zvBGPic* bgpic, zvLayer* layer) {
  zvLayerIndex* ix = CurrentIndex(bgpic);
  if (ix == nullptr) return;
  zvLayerEntry e;
  if (layer->indexCell != INDEX_NO_CELL && CutLayerBox(ix, layer, &e)) {
    // A short move keeps most layers in their cell.
    int32_t grid = 0;
    if (CellOf(ix, e, &grid) == layer->indexCell) {
      ix->cells[layer->indexCell].entries[layer->indexSlot] = e;
      return;
    }
  }
  RemoveEntry(ix, layer);
  PlaceLayer(bgpic, ix, layer);
}

static bool ByOrder(const zvOrdered& a, const zvOrdered& b) { return a.order < b.order; }

static bool GrowFound(zvLayerIndex* ix, int32_t needed) {
  if (needed <= ix->foundCapacity) return true;
  int32_t capacity = std::max(needed, ix->foundCapacity * 2);
  auto* found = (zvOrdered*)std::realloc(ix->found, sizeof(zvOrdered) * (size_t)capacity);
  if (found != nullptr) ix->found = found;
  auto* result = (zvLayer**)std::realloc(ix->result, sizeof(zvLayer*) * (size_t)capacity);
  if (result != nullptr) ix->result = result;
  if (found == nullptr || result == nullptr) return false;
  ix->foundCapacity = capacity;
  return true;
}

int32_t FindLayersOver(zvBGPic* bgpic, int32_t x, int32_t y, int32_t width, int32_t height,
                       zvLayer* const** layers) {
  // A picture without layers gets no index (target records are freed
  // without their layers).
  if (bgpic->layers.count == 0) return 0;
  zvLayerIndex* ix = CurrentIndex(bgpic);
  if (ix == nullptr && (ix = BuildIndex(bgpic)) == nullptr) return -1;
  int64_t qx1 = std::max(x, 0), qy1 = std::max(y, 0);
  int64_t qx2 = std::min<int64_t>((int64_t)x + width, ix->width) - 1;
  int64_t qy2 = std::min<int64_t>((int64_t)y + height, ix->height) - 1;
  int32_t n = 0;
  for (int32_t g = 0; g < ix->grids && qx1 <= qx2 && qy1 <= qy2; g++) {
    if (ix->entries[g] == 0) continue;
    int32_t s = ix->shift + g;
    // An entry reaches at most one cell to the right and below its own.
    int32_t cx1 = std::max<int32_t>((int32_t)(qx1 >> s) - 1, 0), cx2 = (int32_t)(qx2 >> s);
    int32_t cy1 = std::max<int32_t>((int32_t)(qy1 >> s) - 1, 0), cy2 = (int32_t)(qy2 >> s);
    for (int32_t cy = cy1; cy <= cy2; cy++) {
      const zvLayerCell* row = ix->cells + ix->firstCell[g] + (size_t)cy * ix->columns[g];
      for (int32_t cx = cx1; cx <= cx2; cx++) {
        const zvLayerCell& cell = row[cx];
        if (!GrowFound(ix, n + cell.count)) return -1;
        for (int32_t i = 0; i < cell.count; i++) {
          const zvLayerEntry& e = cell.entries[i];
          if (e.x1 > qx2 || e.x2 < qx1 || e.y1 > qy2 || e.y2 < qy1) continue;
          ix->found[n++] = {e.order, e.layer};
        }
      }
    }
  }
  if (n < 24) {
    for (int32_t i = 1; i < n; i++)
      for (int32_t j = i; j > 0 && ix->found[j].order < ix->found[j - 1].order; j--)
        std::swap(ix->found[j], ix->found[j - 1]);
  } else {
    std::sort(ix->found, ix->found + n, ByOrder);
  }
  for (int32_t i = 0; i < n; i++) ix->result[i] = ix->found[i].layer;
  *layers = ix->result;
  return n;
}

int32_t CheckLayerIndex(const zvBGPic* bgpic) {
  const zvLayerIndex* ix = bgpic->layers.index;
  if (ix == nullptr || ix->width != bgpic->width || ix->height != bgpic->height) return 0;
  int32_t number = 1, placed = 0;
  for (const zvLayer* l = bgpic->layers.first; l != nullptr; l = l->next, number++) {
    if (l->prev != nullptr && l->prev->order >= l->order) return number;
    zvLayerEntry e;
    if (!CutLayerBox(ix, l, &e)) {
      if (l->indexCell != INDEX_NO_CELL) return number;
      continue;
    }
    int32_t grid = 0;
    if (l->indexCell != CellOf(ix, e, &grid)) return number;
    const zvLayerCell& cell = ix->cells[l->indexCell];
    if (l->indexSlot < 0 || l->indexSlot >= cell.count) return number;
    const zvLayerEntry& kept = cell.entries[l->indexSlot];
    if (kept.layer != l || kept.order != l->order || kept.x1 != e.x1 || kept.y1 != e.y1 || kept.x2 != e.x2 ||
        kept.y2 != e.y2)
      return number;
    placed++;
  }
  int32_t total = 0;
  for (int32_t g = 0; g < ix->grids; g++) total += ix->entries[g];
  return total == placed ? 0 : number;
}
