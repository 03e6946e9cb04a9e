// The layers library: the cores of its commands, which the move queues and
// other libraries call too, and the collision test.
#pragma once

#include <cstdint>

#include "gfx/bitmap.h"
#include "objects/layer_store.h"
#include "vm/api.h"

// The refusals every layer command shares: 1082, 1146, 1166 for a selected
// brush (or double buffering), mask or alpha channel; 1078 with layers off.
int32_t LayerRefusal();
// A layer reference: a number, or a name among the current target's layers
// (its position, 0 when none has it). 1182 for other types, with the index.
int32_t ReadLayerArg(VmThread* L, int index, int32_t* number);
// The layer of the number in the current target: 0, or 1081.
int32_t FindTargetLayer(int32_t number, zvLayer** layer);
// True while a BGPic is selected: layer commands change only the records.
bool BGPicSelected();

int32_t ShowHideLayer(int32_t number, int32_t x, int32_t y, int hidden);
void SetLayerPosition(zvLayer* layer, int32_t x, int32_t y);
// Removes by number, or (Undo) the level-th most recent layer of the kind
// and object. The rectangle of what was removed goes to the out pointers
// (each may be null); *removed tells whether anything was.
int32_t RemoveLayerEntry(int byNumber, int32_t kind, int32_t numberOrId, int32_t level, int noRedraw,
                         int32_t* x, int32_t* y, int32_t* width, int32_t* height, int* removed);
// The size of a brush, text object or anim that a new layer shows: 0,
// 1173, 1174, 1175, or 1055 for any other kind.
int32_t LinkedObjectSize(int32_t kind, int32_t id, int32_t* width, int32_t* height);
int32_t InsertLayerEntry(int32_t position, int32_t kind, int32_t id, int32_t x, int32_t y, int noRedraw,
                         int hidden);
// The frame after stepping: 0 the next (after the last the first), -1 the
// last, 1..frames that one (0-based result). 1093 for anything else.
int32_t StepFrame(int32_t current, int32_t frames, int32_t request, int32_t* frame);

// One shape of a pixel collision test: its rectangle on the target, the
// graphics it shows and where in them the rectangle starts.
struct zvCollisionShape {
  int32_t x, y, width, height;
  const zvPlane* mask;
  const zvPlane* alpha;
  int32_t sourceX, sourceY;
};
// A layer's shape: its rectangle cut to the graphics it shows from its
// source offset on, so that a part never reads beyond its picture.
int32_t LayerShape(const zvLayer* l, zvCollisionShape* s);
// 1 when the shapes share a pixel that is solid in both, else 0.
int32_t TestPixelCollision(const zvCollisionShape& a, const zvCollisionShape& b);

VmCommandResult Collision(VmThread* L);
VmCommandResult AddMove(VmThread* L);
VmCommandResult ClearMove(VmThread* L);
VmCommandResult DoMove(VmThread* L);
int32_t ExecuteMoveQueue(int32_t id);
void FreeMoveQueues();
