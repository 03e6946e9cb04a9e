// Layers: with layers on, every display operation is also recorded as a
// layer of the current target's BGPic, so the picture can be recomposed from
// the BGPic and its layers at any time (moving, hiding, removing, reordering
// and undoing drawn things). This header holds the layer record, the list
// discipline, what each kind of layer shows, the link rule between layers
// and the objects they show, and the compositor (RedrawRect).
#pragma once

#include <cstdint>

#include "gfx/bitmap.h"
#include "gfx/clip.h"
#include "objects/object_types.h"
#include "objects/store.h"

enum : int32_t {
  ZV_KEEP_POSITION = 100000,  // #USELAYERPOSITION
  ZV_LAYER_RECORD_SIZE = 116  // what DumpLayers reports as the record's size
};

// Tags of AddLayer: {tag, value} pairs ended by tag 0.
enum : int32_t { LAYERTAG_SOURCE_X = 1, LAYERTAG_SOURCE_Y = 2, LAYERTAG_FRAME = 3, LAYERTAG_FRAMES = 4 };

struct zvLayer {
  zvLayer* next;  // toward the top
  zvLayer* prev;
  // The layer's place in its list's index, like the links: ascending from the
  // bottom, and the cell and slot of its entry (-1: no entry).
  int64_t order;
  int32_t indexCell, indexSlot;
  int32_t x, y, width, height;
  int32_t kind;  // zvObjectType
  int32_t id;    // object shown; -1 for a BGPICPART with its own picture
  zvBitmap* ownBitmap;
  zvBitmap* tintedBitmap;
  zvBitmap** tintCache;  // anim layers: one tinted bitmap per frame
  zvPlane* ownMask;
  zvPlane* ownAlpha;
  int32_t sourceX, sourceY;
  int32_t hidden;
  int32_t pending;  // added to the displayed BGPic while it was selected
  int32_t transparency;
  int32_t tintLevel;
  uint32_t tintColor;
  int32_t frame, frames;
  char* name;
  int32_t borrowedBitmap, borrowedMask, borrowedAlpha;
  int32_t ownsCopies;
  int32_t copyWidth, copyHeight;
};

// A layer's rectangle in 64 bits, x1 <= x < x2 and y1 <= y < y2: the one
// source of its ends, which never overflow.
struct zvLayerBox {
  int64_t x1, y1, x2, y2;
};
inline zvLayerBox LayerBox(const zvLayer* l) {
  return {l->x, l->y, (int64_t)l->x + l->width, (int64_t)l->y + l->height};
}

// The work bitmap RedrawRect composes into, and its size.
extern zvBitmap* RedrawBitmap;
extern int32_t RedrawWidth, RedrawHeight;
// How many rectangles RedrawRect has composed (for tests and benchmarks).
extern uint64_t RedrawRectCount;

// Records a display operation as a new top layer of the current target; the
// layer takes over bitmap, mask and alpha (freed when no layer is made).
int32_t AddLayer(int32_t kind, int32_t id, int32_t x, int32_t y, int32_t width, int32_t height, zvBitmap* bitmap,
                 zvPlane* mask, zvPlane* alpha, const int32_t* tags);
// What the layer shows; every out pointer may be null. 0, 1173, 1174, 1175,
// 1176 for a missing object, 1055 for a kind that shows nothing.
int32_t GetLayerGraphics(const zvLayer* layer, const zvBitmap** bitmap, const zvPlane** mask,
                         const zvPlane** alpha, int32_t* width, int32_t* height);
// The layer of the 1-based number counted from the bottom, or null.
zvLayer* FindLayer(const zvBGPic* bgpic, int32_t number);
// The 1-based number of the layer in its list.
int32_t LayerNumber(const zvBGPic* bgpic, const zvLayer* layer);
// The first layer of the name (without regard to case) from the bottom: its
// number, or 0.
int32_t FindLayerByName(const zvBGPic* bgpic, const char* name);
// 1 when the rectangles (inclusive corners) overlap.
int32_t TestRectOverlap(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t x4,
                        int32_t y4);

// Frees what the layer owns; with handOver, copies other layers borrow go to
// the first of them instead.
void FreeLayerContents(zvLayer* layer, int handOver);
// Unlinks the layer from the BGPic's list (the caller frees it).
void UnlinkLayer(zvBGPic* bgpic, zvLayer* layer);
// Links the layer so that it becomes the given 1-based position (beyond the
// top: on top).
void InsertLayerAt(zvBGPic* bgpic, zvLayer* layer, int32_t position);
// Gives a listed layer of the BGPic a new rectangle (its index follows).
void SetLayerRect(zvBGPic* bgpic, zvLayer* layer, int32_t x, int32_t y, int32_t width, int32_t height);
// Exchanges the whole contents of two layers of the BGPic but their places in
// the list, so that they exchange places in the stack.
void SwapLayerRecords(zvBGPic* bgpic, zvLayer* a, zvLayer* b);
// Every layer of the BGPic, bottom first.
void FreeBGPicLayers(zvBGPic* bgpic, int handOver);
// Disposes the layer's tinted bitmaps (after a tint change or a new frame).
void ClearLayerTint(zvLayer* layer);

// The link rule: before an object changes or goes, the layers that show it
// get copies of its current graphics. 0 or 1000 (the layers handled so far
// keep their copies).
int32_t DetachLinkedLayers(int32_t kind, int32_t id);
int32_t CopyLinkedLayerGraphics(zvLayer* layer, zvBitmap** sharedBitmap, zvPlane** sharedMask,
                                zvPlane** sharedAlpha);
// 0 when a layer that borrows the bitmap took the graphics over, 1 when none.
int32_t HandOverLayerGraphics(zvBitmap* bitmap, zvPlane* mask, zvPlane* alpha);

// RedrawRect's flags.
enum : int32_t {
  REDRAW_NOSPRITES = 1,
  REDRAW_SPRITESONLY = 2,
  REDRAW_FROM_BACKSTORE = 8,
  REDRAW_FROM_BGPIC = 0x10
};
// Cuts a rectangle to 0..limit; false when nothing is left.
bool CutToArea(int32_t* x, int32_t* y, int32_t* width, int32_t* height, int32_t limitW, int32_t limitH);
// Set, RedrawRect walks the whole list instead of asking the index (for
// comparisons).
extern int RedrawWalksList;
// Recomposes the rectangle of the BGPic into RedrawBitmap.
void RedrawRect(zvBGPic* bgpic, int32_t x, int32_t y, int32_t width, int32_t height, int32_t flags);
// Recomposes the rectangle and copies it to destination (null: the display).
void RefreshRect(zvBGPic* bgpic, zvBitmap* destination, int32_t x, int32_t y, int32_t width, int32_t height);
// The refresh after a layer change: nothing with a BGPic selected or when the
// rectangle lies wholly outside the target; else it is cut to the target,
// recomposed and copied to the drawing target.
void RefreshLayerArea(int32_t x, int32_t y, int32_t width, int32_t height);
// The same for the union of two rectangles (a move).
void RefreshLayerUnion(int32_t x1, int32_t y1, int32_t w1, int32_t h1, int32_t x2, int32_t y2, int32_t w2,
                       int32_t h2);
// True when the rectangle at least touches the current target's area.
bool TouchesTarget(int32_t x, int32_t y, int32_t width, int32_t height);

// Exit clean-up: the move queues and the work bitmap.
void CloseLayersLibrary();
// The move queues' clean-up, installed by the layers library.
extern void (*FreeMoveQueuesHook)();
