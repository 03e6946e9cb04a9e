// The runner's own state for one transition and the steps RunTransition
// takes in order: preparing the object, flattening it onto its background,
// the snapshot of the old area, the effect, and recording the result.
#pragma once

#include <cstdint>

#include "gfx/bitmap.h"
#include "objects/store.h"
#include "transitions/transition.h"

struct zvLayer;

enum : int32_t {
  ZV_FX_KIND_BGPIC = 1,
  ZV_FX_KIND_BRUSH = 3,
  ZV_FX_KIND_TEXTOBJECT = 8,
  ZV_FX_KIND_UNDO = 10,
  ZV_FX_KIND_BGPICPART = 13,
  ZV_FX_KIND_LAYER = 22,
  ZV_FX_KIND_HIDELAYER = 25,
  ZV_FX_KIND_REMOVELAYER = 26
};

struct zvTransitionRun {
  zvTransitionParams* p;
  // The new picture and which of its parts the runner made (and frees).
  zvBitmap* picture;
  zvPlane* mask;
  zvPlane* alpha;
  int32_t ownsPicture, ownsMask, ownsAlpha;
  zvBitmap* snapshot;  // always owned
  zvLayer* layer;      // the layer kinds: the layer shown, hidden or removed
  zvBGPic* bgpic;      // BGPIC: the new picture; BGPICPART: the source
  int32_t sourceX, sourceY;  // BGPICPART: the part's place in its source
};

// Effect groups by id.
inline bool EffectIn(int32_t e, int32_t first, int32_t last) { return e >= first && e <= last; }
// Effects that only whole background pictures play (others play HSTRIPES).
inline bool WholePictureOnly(int32_t e) {
  return EffectIn(e, ZV_FX_HOPENGATE, ZV_FX_PUSHBOTTOM) || EffectIn(e, ZV_FX_SLIDELEFT, ZV_FX_SLIDEBOTTOM) ||
         e == ZV_FX_CARDTOP || e == ZV_FX_CARDBOTTOM || EffectIn(e, ZV_FX_ZOOMIN, ZV_FX_TURNDOWNRIGHT);
}
// Effects that scale or roll the object's own graphics: they keep its mask
// and alpha channel, and a disappearing layer plays with its own graphics.
inline bool PlaysOwnGraphics(int32_t e) {
  return EffectIn(e, ZV_FX_STRETCHLEFT, ZV_FX_VFLOWRIGHT) || EffectIn(e, ZV_FX_ROLLTOP, ZV_FX_WALLPAPERLEFT) ||
         e == ZV_FX_PIXELZOOM1 || e == ZV_FX_PIXELZOOM2;
}
inline bool KeepsMaskAndAlpha(int32_t e) { return PlaysOwnGraphics(e) || e == ZV_FX_FADE || e == ZV_FX_BLEND; }
inline bool IsScrollEffect(int32_t e) { return EffectIn(e, ZV_FX_SCROLLLEFT, ZV_FX_SCROLLNORTHWEST); }

// Which part of the display the effect reads as the old picture.
enum SnapshotArea { SNAPSHOT_NONE, SNAPSHOT_WHOLE, SNAPSHOT_OBJECT };
SnapshotArea SnapshotFor(int32_t e);

// An opening effect's closing twin and back (curtains, reveals, rectangles).
int32_t ReverseEffect(int32_t effect);
// RANDOMEFFECT's draw: an effect id of 0..139 other than 113.
int32_t RandomEffect();

// The undoLevel-th layer (1 = the topmost) of the object among the BGPic's
// layers, searched from the top, or null.
zvLayer* FindUndoLayer(const zvBGPic* bgpic, int32_t kind, int32_t id, int32_t level);
// The part of a BGPic that DisplayBGPicPartFX shows: the source position
// resolved and checked (1153, 1216), the size cut at the picture's edges, and
// a new bitmap holding it, from the picture itself or as composed with its
// layers. 0, 1055 for a size below 1, 1000.
int32_t CutBGPicPart(zvBGPic* bgpic, int32_t x, int32_t y, int32_t width, int32_t height, int32_t withLayers,
                     int32_t* sourceX, int32_t* sourceY, int32_t* partWidth, int32_t* partHeight,
                     zvBitmap** part);
// The new background picture of DisplayTransitionFX, checked (1176, 1055),
// with the display resized to its size (the resize's error with "%dx%d").
int32_t PrepareNewBGPic(zvTransitionParams* p, zvBGPic** bgpic);
// The picture as shown with its layers, as a bitmap of its own when it had to
// be composed. 0 or an error code.
int32_t ComposeBGPicCopy(zvBGPic* bgpic, zvBitmap** bitmap, int32_t* owned);

// When set, plays every effect id that has a routine (tests watch what the
// routines are given).
extern zvEffectRoutine EffectRoutineOverride;

// Step by step.
int32_t PrepareTransitionObject(zvTransitionRun* r);
bool ObjectOutsideTarget(const zvTransitionRun* r);
int32_t FlattenTransitionObject(zvTransitionRun* r);
int32_t TakeTransitionSnapshot(zvTransitionRun* r);
int32_t RecordTransitionResult(zvTransitionRun* r);
void FreeTransitionPictures(zvTransitionRun* r);

// Copies the rectangle of the current target as it is composed now (no
// sprites), clipped to the target, into dst at (x, y)'s offset: the part of
// the rectangle at (x, y) lands at (0, 0). Parts outside the target are left.
// 0, or 1000 when the redraw has no work bitmap.
int32_t CopyComposedArea(zvBitmap* dst, int32_t x, int32_t y, int32_t width, int32_t height);

// The SCROLL effects: the object moved in or out by the move engine.
int32_t RunScrollTransition(zvTransitionParams* p);
