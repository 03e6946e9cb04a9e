// Where a BGPic's layers lie: a redraw asks the index for the layers whose
// rectangles overlap the rectangle it recomposes, bottom first, so that its
// cost follows the layers that overlap, not the length of the list.
//
// The index is a stack of grids over the picture, each with cells twice as
// wide as the one below: a layer's entry lies in the cell of its top left
// corner on the lowest grid whose cells are at least as large as the layer
// (cut to the picture), so it reaches at most into the next cell to the
// right and below. A layer wholly outside the picture has no entry. Entries
// carry the layer's order key, which ascends from the bottom of the list.
//
// The list's store functions keep it current (InsertLayerAt, UnlinkLayer,
// SetLayerRect, SwapLayerRecords, FreeBGPicLayers); nothing else changes a
// listed layer's rectangle or place. The index is built at the first redraw
// and again after the picture changed its size or memory ran out.
#pragma once

#include <cstdint>

struct zvBGPic;
struct zvLayer;

// The layer was just linked into the BGPic's list: it gets an order key
// between its neighbours' and an entry.
void IndexLayer(zvBGPic* bgpic, zvLayer* layer);
// The layer's entry goes (it is about to be unlinked, or its record to be
// exchanged); its order key stays.
void UnindexLayer(zvBGPic* bgpic, zvLayer* layer);
// The layer's rectangle changed: its entry follows.
void ReindexLayer(zvBGPic* bgpic, zvLayer* layer);
void FreeLayerIndex(zvBGPic* bgpic);

// The layers whose rectangles overlap the rectangle, bottom first, in an
// array of the index valid until its next use; -1 when there is no memory
// for the index (the caller walks the list instead).
int32_t FindLayersOver(zvBGPic* bgpic, int32_t x, int32_t y, int32_t width, int32_t height,
                       zvLayer* const** layers);

// 0 when every listed layer's entry matches its rectangle and the order keys
// ascend with the list; else the number of the first layer that does not.
int32_t CheckLayerIndex(const zvBGPic* bgpic);
