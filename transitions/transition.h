// Transition effects: the record every effect routine plays from, the step
// rule, the frame loop every routine keeps, and the routines themselves.
//
// A command of the transitionfx library fills a zvTransitionParams record and
// hands it to RunTransition, which prepares the pictures (the new picture with
// its mask and alpha channel, and a snapshot of what the display shows now),
// calls one effect routine, and afterwards records the result in the display
// state. Effect routines draw only on the display (destination null), read the
// record and never change the display state themselves.
//
// The frame loop of every routine:
//   if (BeginEffectFrame(p)) return 0;   // event pump; a quit ends the routine
//   ... draw the frame's changes with BlitRect ...
//   EndEffectFrame();                    // WaitFrame
#pragma once

#include <cstdint>

#include "gfx/bitmap.h"
#include "gfx/clip.h"
#include "transitions/effect_ids.h"

struct VmThread;
struct zvLayer;

struct zvTransitionParams {
  VmThread* thread;
  zvBitmap* destination;  // always null: the display
  int32_t kind;           // 1 BGPIC, 3 BRUSH, 8 TEXTOBJECT, 10 UNDO, 13 BGPICPART, 22 LAYER, 25 HIDELAYER, 26 REMOVELAYER
  int32_t effect;         // 0..139, 140 random; the id finally played is written back
  int32_t id;
  int32_t x, y;           // resolved position on the display (BGPICPART: inside the source)
  int32_t speed;          // -1 normal, -2 fast, -3 slow, or a positive step
  int32_t param;          // -1: the effect's default or a random value
  int32_t width, height;  // size of the new picture: the effect's area
  int32_t destWidth, destHeight;  // size of the current target record
  int32_t undoKind;
  int32_t undoLevel;
  zvBitmap* newPicture;
  zvBitmap* oldPicture;   // snapshot, or null (which effects get one: see the runner)
  zvPlane* newMask;
  zvPlane* newAlpha;
  int32_t partX, partY;
  int32_t partWithLayers;
  int32_t reverse;        // the object disappears
};

enum : int32_t {
  ZV_FX_NORMALSPEED = -1,
  ZV_FX_FASTSPEED = -2,
  ZV_FX_SLOWSPEED = -3
};

// Pixels (or the family's unit) per frame: extent / divisor for the three
// speed constants, a positive speed as it is; never below 1.
int32_t SpeedToStep(int32_t speed, int32_t extent, int32_t normalDivisor, int32_t fastDivisor,
                    int32_t slowDivisor);

// Copies a rectangle with BlitBitmap after clipping it to both bitmaps' sizes
// (source offsets first, then destination offsets, then the far edges).
void CopyBitmapClipped(const zvBitmap* src, zvBitmap* dst, const zvBlitArea& area);

// The frame loop. BeginEffectFrame runs the event pump and returns 1 when the
// user asked to quit (the routine then stops drawing and returns 0).
int32_t BeginEffectFrame(const zvTransitionParams* p);
// Waits for the next frame (the display is presented there).
void EndEffectFrame();

// Draw (sx, sy, w, h): that rectangle of the new picture to (X + sx, Y + sy)
// on the display, through the new picture's mask, no alpha channel, flags 0.
void DrawNewRect(const zvTransitionParams* p, int32_t sx, int32_t sy, int32_t w, int32_t h);
// A rectangle of any bitmap for the display: width x height from (sx, sy)
// of a source of sourceWidth x sourceHeight to (dx, dy), through the
// source's mask or alpha plane when one is given.
struct zvDisplayBlit {
  const zvBitmap* source = nullptr;
  int32_t sx = 0, sy = 0, dx = 0, dy = 0, width = 0, height = 0;
  int32_t sourceWidth = 0, sourceHeight = 0;
  const zvPlane* mask = nullptr;
  const zvPlane* alpha = nullptr;
};
// BlitRect of it to the display (flags 0), bounded by the record's
// destination size.
void BlitToDisplay(const zvTransitionParams* p, const zvDisplayBlit& b);

// The runner: 0 or an error code.
int32_t RunTransition(zvTransitionParams* params);

// The graphics a layer shows, cut to the layer's rectangle for part layers
// whose source offset or size differs (those copies are owned).
int32_t GetLayerGraphicsForEffect(const zvLayer* layer, const zvBitmap** bitmap, const zvPlane** mask,
                                  const zvPlane** alpha, int32_t* width, int32_t* height, int32_t* ownsBitmap,
                                  int32_t* ownsMask, int32_t* ownsAlpha);

// Effect routines: each takes the completed record and returns 0 (also after
// a quit), 1000 when its work memory cannot be had, or the error of a failed
// scaling.

// Band and block wipes.
int32_t PlayHStripes(zvTransitionParams* p);
int32_t PlayVStripes(zvTransitionParams* p);
int32_t PlayHBlinds(zvTransitionParams* p);
int32_t PlayVBlinds(zvTransitionParams* p);
int32_t PlayVOpenCurtain(zvTransitionParams* p);
int32_t PlayVCloseCurtain(zvTransitionParams* p);
int32_t PlayHOpenCurtain(zvTransitionParams* p);
int32_t PlayHCloseCurtain(zvTransitionParams* p);
int32_t PlayBars(zvTransitionParams* p);
int32_t PlayQuarters(zvTransitionParams* p);
int32_t PlayRevealLeft(zvTransitionParams* p);
int32_t PlayRevealRight(zvTransitionParams* p);
int32_t PlayRevealTop(zvTransitionParams* p);
int32_t PlayRevealBottom(zvTransitionParams* p);
int32_t PlayVLines2(zvTransitionParams* p);
int32_t PlayHLines2(zvTransitionParams* p);
int32_t PlayHLines(zvTransitionParams* p);
int32_t PlayVLines(zvTransitionParams* p);
int32_t PlayRect(zvTransitionParams* p);
int32_t PlayRectBack(zvTransitionParams* p);

// Sliding, pushing and flowing.
int32_t PlayHFlowTop(zvTransitionParams* p);
int32_t PlayHFlowBottom(zvTransitionParams* p);
int32_t PlayVFlowLeft(zvTransitionParams* p);
int32_t PlayVFlowRight(zvTransitionParams* p);
int32_t PlayHOpenGate(zvTransitionParams* p);
int32_t PlayHCloseGate(zvTransitionParams* p);
int32_t PlayVOpenGate(zvTransitionParams* p);
int32_t PlayVCloseGate(zvTransitionParams* p);
int32_t PlayPush(zvTransitionParams* p);
int32_t PlayStrangePush(zvTransitionParams* p);
int32_t PlaySlide(zvTransitionParams* p);
int32_t PlayCard(zvTransitionParams* p);

// Blending and per-pixel effects.
int32_t PlayCrossFade(zvTransitionParams* p);
int32_t PlayFade(zvTransitionParams* p);
int32_t PlayWater(zvTransitionParams* p);
int32_t PlayStrudel(zvTransitionParams* p);
int32_t PlayPixelZoom(zvTransitionParams* p);
int32_t PlayDissolve(zvTransitionParams* p);
int32_t PlayRoll(zvTransitionParams* p);

// Block patterns and scaling.
int32_t PlayPuzzle(zvTransitionParams* p);
int32_t PlayDiagonal(zvTransitionParams* p);
int32_t PlaySpiral(zvTransitionParams* p);
int32_t PlaySwiss(zvTransitionParams* p);
int32_t PlayQuadRect(zvTransitionParams* p);
int32_t PlaySplit(zvTransitionParams* p);
int32_t PlayUpNDown(zvTransitionParams* p);
int32_t PlayStretchZoom(zvTransitionParams* p);
int32_t PlayTurnDown(zvTransitionParams* p);
int32_t PlayZoomInOut(zvTransitionParams* p);

// Shape masks and squashing.
int32_t PlayStar(zvTransitionParams* p);
int32_t PlayClockWipe(zvTransitionParams* p);
int32_t PlaySun(zvTransitionParams* p);
int32_t PlayFlipCoin(zvTransitionParams* p);
int32_t PlayCrush(zvTransitionParams* p);

// The routine of an effect id, or null (the SCROLL ids 47..54, 113, and ids
// outside 0..139).
typedef int32_t (*zvEffectRoutine)(zvTransitionParams* p);
zvEffectRoutine EffectRoutine(int32_t effect);
