// The drawing target: where every drawing command draws. Normally the
// display; after SelectBGPic a background picture (drawings become layers);
// after SelectBrush, SelectMask or SelectAlphaChannel a brush's bitmap, mask
// or alpha channel; while double buffering an off-screen back buffer that
// Flip shows.
//
// The states (targetKind, targetBitmap, CurrentTarget, doubleBufferOn):
//   display          19  null              displayed BGPic          0
//   BGPic selected    1  null              the selected BGPic       0
//   brush selected    3  brush bitmap      brush target record      0
//   mask selected    28  brush mask        brush target record      0
//   alpha selected   30  brush alpha       brush target record      0
//   double buffering  3  DoubleBufferBack  DoubleBufferRecord       1
#pragma once

#include <cstdint>

#include "gfx/bitmap.h"
#include "objects/object_types.h"
#include "objects/store.h"

struct VmThread;

struct zvDrawTarget {
  int32_t layersOn;
  zvBitmap* targetBitmap;  // null: the display
  int32_t targetKind;      // OBJ_MAINWINDOW, OBJ_BGPIC, OBJ_BRUSH, OBJ_MASK, OBJ_ALPHACHANNEL
  int32_t displayedBGPicId;
  int32_t doubleBufferOn;
  int32_t doubleBufferSuspended;
};

extern zvDrawTarget DrawTarget;
// The record that bounds all drawing; null before the display opens.
extern zvBGPic* CurrentTarget;
// What the display shows, in the display's size (null while there is none).
extern zvBitmap* DisplayBackStore;

extern zvBitmap* DoubleBufferFront;
extern zvBitmap* DoubleBufferBack;
extern zvBGPic* DoubleBufferRecord;

// The display state with the given BGPic displayed (the display start-up).
void SetDisplayTarget(int32_t bgpicId);
// Gives the text formatter the drawing target (done with the display target).
void InstallTextTarget();
// Back to no target at all (shutdown and tests).
void ResetDrawTarget();

// The refusal of a command that draws on the display only, by the target:
// 1056 with a BGPic selected, 1082 with a brush (1228 while double
// buffering), 1146 with a mask, 1166 with an alpha channel, else 0. With
// noLayers (the sprites' rule), 1161 also while layers are on or the current
// target holds layers.
int32_t DisplayTargetRefusal(bool noLayers);

// True while the brush of the number (its bitmap, mask or alpha channel) is
// the target; the double-buffer record is never a brush.
bool IsActiveBrush(int32_t id);
// Clears CurrentTarget when it is the record (a record about to be freed).
void ForgetTargetRecord(const zvBGPic* record);

// The select core for kinds BRUSH, MASK and ALPHACHANNEL.
int32_t SelectTarget(int32_t kind, int32_t brushId);
// Selects a BGPic: 1078 without layers, 1176 when there is none.
int32_t SelectBGPicTarget(int32_t id);
void LeaveSelect();
// EndSelect: 1055 while double buffering.
int32_t EndSelect();
// Before the first drawing into a selected brush, its mask or alpha channel:
// gives the brush the plane it draws into. 0 or 1000.
int32_t PrepareSelectTarget(zvBrush* brush);
// The brush whose target record is current, or null.
zvBrush* SelectedBrush();
// What every drawing command runs before drawing: prepares a selected brush
// once per select. 0 or the preparation's error.
int32_t PrepareDrawing();

// Double buffering.
int32_t BeginDoubleBuffer();
int32_t StopDoubleBuffer();
// Copies the back buffer to the front buffer (scaled when the display was
// resized meanwhile) and the front buffer to the window.
int32_t Flip();
int32_t ResizeDoubleBuffer(int32_t oldWidth, int32_t oldHeight, int32_t width, int32_t height);
// Disposes the two buffers and the record (exit clean-up).
void FreeDoubleBuffer();

// The text state that a select sets aside (cursor and margins, attribute
// tags 5 to 8, and the layers flag).
struct zvSavedDisplayState {
  int32_t active;
  int32_t cursorX, cursorY, leftMargin, rightMargin;
  int32_t layersOn;
};
extern zvSavedDisplayState SavedDisplayState;
// The thread through which the text state is read and written (the broker's
// handlers take one); set when the display opens.
extern VmThread* DrawThread;
void SaveDisplayState(int32_t kind, int32_t width);
void SetSavedDisplayState(int32_t cursorX, int32_t cursorY, int32_t left, int32_t right);
void RestoreDisplayState();
