// Brushes and background pictures: the two kinds of picture that scripts
// handle by number. Their records, lists, lookup, creation and freeing, the
// reserved numbers and the deferred pictures of the preload phase.
//
// A BGPic record is also the shape of every drawing-target record (a brush's
// private target record, the double-buffer record), see draw_target.h.
#pragma once

#include <cstdint>

#include "gfx/bitmap.h"
#include "gfx/image_ops.h"

struct zvClipRegion;
struct zvLayer;
struct zvLayerIndex;
struct zvSpriteInstance;
struct zvBGPicButton;

enum : int32_t {
  ZV_FREED_BGPIC_ID = 44975,       // a freed BGPic that is still displayed
  ZV_BACKFILL_BRUSH_ID = 999999,   // the display start-up's temporary brush
  ZV_TRANSITION_BRUSH_ID = 12131213,  // the transition runner's temporary brush
  ZV_DISK_ANIM_ID = 567890         // the anim library's disk playback
};

// The key colours that mark a mask no colour made.
enum : int32_t { ZV_KEY_DRAWN_MASK = 0xAFC0DE, ZV_KEY_LAYER_MASK = 0x123456 };

struct zvLayerList {
  zvLayer* first;  // bottom layer
  zvLayer* last;
  int32_t count;
  zvLayerIndex* index;  // where the layers lie (objects/layer_index.h), owned
};

struct zvBGPic {
  zvBGPic* next;
  uint8_t* deferredPicture;  // ARGB array while the display does not exist
  zvBitmap* bitmap;          // screen format
  zvPlane* mask;             // 1-bit, or null: a shaped picture
  int32_t width, height;
  zvBitmap* unscaledBitmap;  // the picture before its first rescale
  zvPlane* unscaledMask;
  int32_t unscaledWidth, unscaledHeight;
  int32_t keyColor;          // -1: opaque
  uint32_t* palette;         // 256 entries 0xRRGGBB, or null
  zvLayerList layers;
  zvSpriteInstance* sprites;
  int32_t id;
  zvBGPicButton* buttons;
  int32_t prepared;          // brush target records only
  zvClipRegion* clipRegion;  // not owned
};

struct zvBrush {
  zvBrush* next;
  int32_t id;
  uint8_t* deferredPicture;
  zvBitmap* bitmap;
  zvPlane* mask;   // 1-bit, or null
  zvPlane* alpha;  // 8-bit, or null; never both
  int32_t width, height;
  int32_t keyColor;  // 0xRRGGBB made transparent, -1 none, or a marker above
  zvBGPic* targetRecord;
};

extern zvBrush* BrushList;
extern zvBGPic* BGPicList;

// Lookups; a miss stores the id as the numeric error argument.
zvBrush* FindBrush(int32_t id);
zvBGPic* FindBGPic(int32_t id);

// Appends a brush; the record takes the graphics given. 0, or 1000 with the
// graphics freed and the list unchanged.
int32_t AddBrushRecord(int32_t id, int32_t width, int32_t height, uint8_t* deferredPicture,
                       zvBitmap* bitmap, int32_t keyColor, zvPlane* mask, zvPlane* alpha);
void FreeBrushResources(zvBrush* brush);
// 1148 while the brush (or its mask or alpha channel) is the drawing target,
// 1173 when there is none of the number; else unlinked and freed.
int32_t FreeBrushById(int32_t id);
int32_t RealizeDeferredBrushes();
// Exit clean-up: every brush, then the double-buffer bitmaps and record.
void FreeAllBrushes();

// Appends a BGPic with an empty layer list; the record takes the graphics
// given. 1055 for 44975, 1000 (graphics freed), else 0.
int32_t AddBGPicRecord(int32_t id, int32_t width, int32_t height, uint8_t* deferredPicture,
                       zvBitmap* bitmap, uint32_t* palette, int32_t keyColor, zvPlane* mask);
void FreeBGPicRecord(zvBGPic* bgpic, int handOver);
// 1147 while the BGPic is selected; the displayed one lives on as 44975
// (1055 when it already is 44975); 1176 when there is none.
int32_t FreeBGPicById(int32_t id);
int32_t RealizeDeferredBGPics();
void FreeAllBGPics();

// Rescales a BGPic to width x height (KEEPASPRAT allowed for one of them),
// always from the picture as it was before its first rescale. 0, 1055,
// 1217, or ScaleImage's error with the BGPic unchanged.
int32_t ScaleBGPicRecord(zvBGPic* bgpic, int32_t width, int32_t height, int smooth);
