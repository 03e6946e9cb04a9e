// Move queues: layer operations collected under a number and executed in
// one pass, their changed areas merged and each merged area redrawn once.
#include <algorithm>
#include <cstdlib>

#include "base/error_codes.h"
#include "gfx/clip.h"
#include "gfx/plane.h"
#include "gfx/position.h"
#include "libs/layers/layer_commands.h"
#include "objects/anim_store.h"
#include "objects/draw_target.h"
#include "player/runtime.h"

// MOVE_QUEUE_ENTRIES caps the entries of one queue, so AddMove refuses the next one. A dirtyX1 of
// NO_DIRTY marks an entry with no dirty rectangle. Only dirtyX1 is ever tested for it, so the
// other three corners mean nothing then.
enum : int32_t { MOVE_QUEUE_ENTRIES = 512, NO_DIRTY = 10000 };

// One queue stores its entries in parallel arrays indexed 0..count-1. done records whether a pass
// has handled an entry, and the four dirty arrays hold an inclusive rectangle per entry. Queues
// are allocated zeroed with calloc and freed with free, so they hold no owned pointers besides
// next.
struct zvMoveQueue {
  zvMoveQueue* next;
  int32_t kind[MOVE_QUEUE_ENTRIES], object[MOVE_QUEUE_ENTRIES], x[MOVE_QUEUE_ENTRIES], y[MOVE_QUEUE_ENTRIES];
  int32_t done[MOVE_QUEUE_ENTRIES], extra[MOVE_QUEUE_ENTRIES];
  int32_t dirtyX1[MOVE_QUEUE_ENTRIES], dirtyY1[MOVE_QUEUE_ENTRIES], dirtyX2[MOVE_QUEUE_ENTRIES],
      dirtyY2[MOVE_QUEUE_ENTRIES];
  int32_t count;
  int32_t id;
};

// New queues are appended at the tail. AddMove looks an id up before creating a queue, so each id
// appears at most once in the list.
static zvMoveQueue* MoveQueueList;

static zvMoveQueue* FindMoveQueue(int32_t id) {
  for (zvMoveQueue* q = MoveQueueList; q != nullptr; q = q->next)
    if (q->id == id) return q;
  return nullptr;
}

// Unlinks before freeing, so the list head never points at freed memory and is null at the end.
void FreeMoveQueues() {
  while (MoveQueueList != nullptr) {
    zvMoveQueue* q = MoveQueueList;
    MoveQueueList = q->next;
    std::free(q);
  }
}

// These kinds take their object argument through ReadLayerArg rather than as a plain integer.
static bool TakesLayer(int32_t kind) {
  return kind == OBJ_LAYER || kind == OBJ_HIDELAYER || kind == OBJ_REMOVELAYER || kind == OBJ_NEXTFRAME2;
}

// All arguments are read before the queue is looked up, so a bad argument returns early without
// creating an empty queue. x and y default to 0. extra is a layer argument only for
// OBJ_INSERTBRUSH.
VmCommandResult AddMove(VmThread* L) {
  CheckArgCount(L, 3, 6);
  int32_t id = CheckIntArg(L, 1), kind = CheckIntArg(L, 2), object = 0, extra = 0, code = 0;
  if (TakesLayer(kind)) {
    if ((code = ReadLayerArg(L, 3, &object)) != 0) return code;
  } else {
    object = CheckIntArg(L, 3);
  }
  int32_t x = GetOptionalIntArg(L, 4, 0), y = GetOptionalIntArg(L, 5, 0);
  if (kind == OBJ_INSERTBRUSH) {
    if ((code = ReadLayerArg(L, 6, &extra)) != 0) return code;
  } else {
    extra = GetOptionalIntArg(L, 6, 0);
  }
  zvMoveQueue* q = FindMoveQueue(id);
  if (q == nullptr) {
    q = (zvMoveQueue*)std::calloc(1, sizeof(zvMoveQueue));
    if (q == nullptr) return ZV_ERR_OUT_OF_MEMORY;
    q->id = id;
    zvMoveQueue** link = &MoveQueueList;
    while (*link != nullptr) link = &(*link)->next;
    *link = q;
  }
  // A full queue refuses the entry. A queue created just above stays in the list with zero
  // entries.
  if (q->count >= MOVE_QUEUE_ENTRIES) return ZV_ERR_INTERNAL_LIMIT;
  int32_t i = q->count++;
  q->kind[i] = kind;
  q->object[i] = object;
  q->x[i] = x;
  q->y[i] = y;
  q->extra[i] = extra;
  q->done[i] = 0;
  // calloc's zero is not NO_DIRTY, so each new entry starts with no dirty area until a pass marks
  // one.
  q->dirtyX1[i] = NO_DIRTY;
  return 0;
}

VmCommandResult ClearMove(VmThread* L) {
  CheckArgCount(L, 1, 1);
  int32_t id = CheckIntArg(L, 1);
  // Walking the link pointers lets the head and an inner queue be unlinked the same way.
  for (zvMoveQueue** link = &MoveQueueList; *link != nullptr; link = &(*link)->next) {
    if ((*link)->id == id) {
      zvMoveQueue* q = *link;
      *link = q->next;
      std::free(q);
      return 0;
    }
  }
  SetErrorArgNumber(id);
  return ZV_ERR_NO_MOVE_QUEUE;
}

// Records the rectangle as the entry's dirty area when it touches the target.
// Reckoned in 64 bits: a layer may lie anywhere a script puts it.
static bool MarkDirty(zvMoveQueue* q, int32_t i, int64_t x, int64_t y, int64_t width, int64_t height) {
  // With no target, or a rectangle wholly outside 0..width-1 by 0..height-1, the entry's dirty
  // area is left as it was.
  const zvBGPic* t = CurrentTarget;
  zvCorners c;
  if (t == nullptr || !RectCorners(x, y, width, height, &c) ||
      !TestRectOverlap(c.x1, c.y1, c.x2, c.y2, 0, 0, t->width - 1, t->height - 1))
    return false;
  q->dirtyX1[i] = c.x1;
  q->dirtyY1[i] = c.y1;
  q->dirtyX2[i] = c.x2;
  q->dirtyY2[i] = c.y2;
  return true;
}

// When the new position still touches the target, the dirty area is the bounding box of the old
// and new rectangles. Otherwise it is only the old one. Example: a 30x40 layer moves from (10,10)
// to (50,20). The area is left 10, top 10, width 50-10+30 = 70, height 20-10+40 = 50.
static void MoveAndShow(zvMoveQueue* q, int32_t i, zvLayer* l) {
  int32_t x = ResolveX(q->x[i], l->width, 0), y = ResolveY(q->y[i], l->height, 0);
  if (TouchesTarget(x, y, l->width, l->height)) {
    int64_t left = std::min(x, l->x), top = std::min(y, l->y);
    MarkDirty(q, i, left, top, std::max(x, l->x) - left + l->width, std::max(y, l->y) - top + l->height);
  } else {
    MarkDirty(q, i, l->x, l->y, l->width, l->height);
  }
  SetLayerRect(CurrentTarget, l, x, y, l->width, l->height);
  l->hidden = 0;
  l->pending = 0;
}

static int32_t StepAnimLayer(zvMoveQueue* q, int32_t i, zvLayer* l) {
  // StepFrame derives the next frame from the current frame, the frame count and the entry's extra
  // value.
  int32_t frame = 0, code = StepFrame(l->frame, l->frames, q->extra[i], &frame);
  if (code != 0) return code;
  if (l->frame != frame) {
    int32_t was = l->frame;
    l->frame = frame;
    if ((code = DecodeAnimLayerFrame(l)) != 0) {
      // Restoring the old frame keeps frame consistent with the decoded image when decoding fails.
      l->frame = was;
      return code;
    }
  }
  // The layer is moved and shown even when the frame did not change.
  MoveAndShow(q, i, l);
  return 0;
}

// Pass 1: the entries that name a layer or a stack position.
static int32_t ApplyLayerEntries(zvMoveQueue* q) {
  // Every entry is marked done up front, and the default case clears the mark for the kinds the
  // later passes handle. The first failing entry ends the pass, and entries already applied stay
  // applied.
  for (int32_t i = 0; i < q->count; i++) {
    int32_t code = 0, x = 0, y = 0, w = 0, h = 0;
    int removed = 0;
    zvLayer* l = nullptr;
    q->done[i] = 1;
    switch (q->kind[i]) {
      case OBJ_UNDO:
        RemoveLayerEntry(0, q->object[i], q->x[i], q->y[i] == 0 ? 1 : q->y[i], 1, &x, &y, &w, &h, &removed);
        // Only an entry actually taken out reports a rectangle worth redrawing.
        if (removed) MarkDirty(q, i, x, y, w, h);
        break;
      case OBJ_REMOVELAYER:
        RemoveLayerEntry(1, 0, q->object[i], 0, 1, &x, &y, &w, &h, &removed);
        if (removed) MarkDirty(q, i, x, y, w, h);
        break;
      case OBJ_LAYER:
        if ((code = FindTargetLayer(q->object[i], &l)) != 0) return code;
        MoveAndShow(q, i, l);
        break;
      case OBJ_INSERTBRUSH: {
        const zvBrush* b = FindBrush(q->object[i]);
        if (b == nullptr) return ZV_ERR_NO_BRUSH;
        if ((code = InsertLayerEntry(q->extra[i], OBJ_BRUSH, q->object[i], q->x[i], q->y[i], 1, 0)) != 0)
          return code;
        // The dirty area uses the brush size with the same ResolveX and ResolveY calls that moves
        // use.
        MarkDirty(q, i, ResolveX(q->x[i], b->width, 0), ResolveY(q->y[i], b->height, 0), b->width, b->height);
        break;
      }
      case OBJ_HIDELAYER:
        if ((code = FindTargetLayer(q->object[i], &l)) != 0) return code;
        MarkDirty(q, i, l->x, l->y, l->width, l->height);
        l->hidden = 1;
        break;
      case OBJ_NEXTFRAME2:
        if ((code = FindTargetLayer(q->object[i], &l)) != 0) return code;
        // Frame stepping by layer is refused for non-anim layers and for layers with ownsCopies
        // set.
        if (l->kind != OBJ_ANIM || l->ownsCopies) return ZV_ERR_WRONG_USAGE;
        if ((code = StepAnimLayer(q, i, l)) != 0) return code;
        break;
      default: q->done[i] = 0; break;
    }
  }
  return 0;
}

static bool NamesObject(int32_t kind) {
  return kind == OBJ_BRUSH || kind == OBJ_TEXTOBJECT || kind == OBJ_HIDEBRUSH || kind == OBJ_NEXTFRAME;
}

// Pass 2: each entry that names an object moves the lowest layer showing it;
// the walk ends once every such entry found its layer.
static int32_t ApplyObjectEntries(zvMoveQueue* q) {
  // left counts the open object-naming entries, so the layer walk can stop early. Each visited
  // layer serves at most one entry, the first matching one in queue order. Example: two OBJ_BRUSH
  // entries for brush 7 and two layers showing it. The first layer takes entry 0 and the second
  // takes entry 1.
  int32_t left = 0;
  for (int32_t i = 0; i < q->count; i++) left += !q->done[i] && NamesObject(q->kind[i]);
  for (zvLayer* l = CurrentTarget->layers.first; l != nullptr && left > 0; l = l->next) {
    for (int32_t i = 0; i < q->count; i++) {
      if (q->done[i] || l->id != q->object[i]) continue;
      int32_t kind = q->kind[i];
      if ((kind == OBJ_BRUSH || kind == OBJ_TEXTOBJECT) && l->kind == kind) {
        MoveAndShow(q, i, l);
      } else if (kind == OBJ_HIDEBRUSH && l->kind == OBJ_BRUSH) {
        MarkDirty(q, i, l->x, l->y, l->width, l->height);
        l->hidden = 1;
      } else if (kind == OBJ_NEXTFRAME && l->kind == OBJ_ANIM) {
        int32_t code = StepAnimLayer(q, i, l);
        if (code != 0) return code;
      } else {
        // A kind mismatch tries the next entry, so this layer may still serve another one.
        continue;
      }
      q->done[i] = 1;
      left--;
      break;
    }
  }
  return 0;
}

// Pass 3: objects without a layer get a new one.
static int32_t AddMissingLayers(zvMoveQueue* q) {
  for (int32_t i = 0; i < q->count; i++) {
    // Entries still open here found no layer in pass 2. An open OBJ_HIDEBRUSH therefore falls into
    // the wrong-usage error below.
    if (q->done[i]) continue;
    int32_t kind = q->kind[i], id = q->object[i], width = 0, height = 0;
    if (kind == OBJ_NEXTFRAME) kind = OBJ_ANIM;
    if (kind != OBJ_TEXTOBJECT && kind != OBJ_ANIM && kind != OBJ_BRUSH) return ZV_ERR_WRONG_USAGE;
    int32_t code = LinkedObjectSize(kind, id, &width, &height);
    if (code != 0) return code;
    int32_t x = ResolveX(q->x[i], width, 0), y = ResolveY(q->y[i], height, 0);
    zvBitmap* frame = nullptr;
    zvPlane* frameMask = nullptr;
    int32_t frames = 0;
    if (kind == OBJ_ANIM && (code = NewAnimLayerFrame(id, 0, &frame, &frameMask, &frames)) != 0) return code;
    // The tag list is a key, its value and a 0 terminator. It is passed only for anim layers,
    // which start at frame 0.
    const int32_t tags[] = {LAYERTAG_FRAMES, frames, 0};
    code = AddLayer(kind, id, x, y, width, height, frame, frameMask, nullptr, kind == OBJ_ANIM ? tags : nullptr);
    if (code != 0) return code;
    q->done[i] = 1;
    MarkDirty(q, i, x, y, width, height);
  }
  return 0;
}

// Pass 4: every rectangle that overlaps an earlier one is merged into it.
static void MergeDirtyAreas(zvMoveQueue* q) {
  // Each live rectangle k absorbs every live rectangle it overlaps at the moment of the test, and
  // the absorbed one is marked NO_DIRTY. Example: (0,0)-(10,10) and (5,5)-(20,20) become one
  // rectangle (0,0)-(20,20).
  for (int32_t k = 0; k < q->count; k++) {
    if (q->dirtyX1[k] == NO_DIRTY) continue;
    for (int32_t l = 0; l < q->count; l++) {
      if (l == k || q->dirtyX1[l] == NO_DIRTY) continue;
      if (!TestRectOverlap(q->dirtyX1[k], q->dirtyY1[k], q->dirtyX2[k], q->dirtyY2[k], q->dirtyX1[l],
                           q->dirtyY1[l], q->dirtyX2[l], q->dirtyY2[l]))
        continue;
      q->dirtyX1[k] = std::min(q->dirtyX1[k], q->dirtyX1[l]);
      q->dirtyY1[k] = std::min(q->dirtyY1[k], q->dirtyY1[l]);
      q->dirtyX2[k] = std::max(q->dirtyX2[k], q->dirtyX2[l]);
      q->dirtyY2[k] = std::max(q->dirtyY2[k], q->dirtyY2[l]);
      q->dirtyX1[l] = NO_DIRTY;
    }
  }
}

int32_t ExecuteMoveQueue(int32_t id) {
  if (!DrawTarget.layersOn || CurrentTarget == nullptr) return ZV_ERR_NEEDS_LAYERS;
  int32_t code = LayerRefusal();
  if (code != 0) return code;
  zvMoveQueue* q = FindMoveQueue(id);
  if (q == nullptr) {
    SetErrorArgNumber(id);
    return ZV_ERR_NO_MOVE_QUEUE;
  }
  // The passes run in this order, and an error in any of them skips the rest and the redraw.
  // Changes already made stay on the layers.
  if ((code = ApplyLayerEntries(q)) != 0 || (code = ApplyObjectEntries(q)) != 0 ||
      (code = AddMissingLayers(q)) != 0)
    return code;
  MergeDirtyAreas(q);
  // Only the main window is refreshed. Other targets keep their changed layers without a redraw
  // here.
  if (DrawTarget.targetKind != OBJ_MAINWINDOW) return 0;
  zvBGPic* t = CurrentTarget;
  for (int32_t i = 0; i < q->count; i++) {
    if (q->dirtyX1[i] == NO_DIRTY) continue;
    // Corners are clamped to the target before redrawing. Inclusive corners turn into a size, for
    // example x 5..9 gives width 5.
    int32_t x = std::max(q->dirtyX1[i], 0), y = std::max(q->dirtyY1[i], 0);
    int32_t x2 = std::min(q->dirtyX2[i], t->width - 1), y2 = std::min(q->dirtyY2[i], t->height - 1);
    if (x2 < x || y2 < y) continue;
    RefreshRect(t, nullptr, x, y, x2 - x + 1, y2 - y + 1);
  }
  return 0;
}

VmCommandResult DoMove(VmThread* L) {
  CheckArgCount(L, 1, 1);
  return ExecuteMoveQueue(CheckIntArg(L, 1));
}
