// The move engine. A sprite is placed anew at every frame; every other
// object moves as a layer: the layer of a layer move, the object's most
// recent layer with layers on, or a fresh temporary layer for the run with
// layers off, after which the object is drawn into the display at its last
// position. Each frame places the object, waits for the frame and pumps
// events.
#include "libs/moveobject/move_object.h"

#include <algorithm>
#include <cstdlib>

#include "base/error_codes.h"
#include "gfx/clip.h"
#include "gfx/position.h"
#include "libs/layers/layer_commands.h"
#include "libs/moveobject/move_path.h"
#include "objects/anim_store.h"
#include "objects/blit_rect.h"
#include "objects/draw_target.h"
#include "objects/sprite_store.h"
#include "player/event_pump.h"
#include "platform/display/frame_pacing.h"
#include "player/runtime.h"
#include "vm/state.h"

// Positions far outside every display are held there, so that no rectangle
// sum overflows further on.
static int32_t PlacedCoordinate(int64_t v) {
  return (int32_t)std::clamp<int64_t>(v, -(int64_t(1) << 30), int64_t(1) << 30);
}

// A move needs the display with its record; a sprite moves only without layers.
static int32_t TargetRefusal(int32_t type) {
  if (CurrentTarget == nullptr) {
    int32_t code = DisplayTargetRefusal(false);
    return code != 0 ? code : ZV_ERR_WRONG_USAGE;
  }
  return DisplayTargetRefusal(type == OBJ_SPRITE);
}

static int64_t SpeedStep(int32_t speed) {
  switch (speed) {
    case -2: return 15;
    case -1: return 10;
    case -3: return 5;
    default: return speed > 0 ? speed : 0;
  }
}

// What is moved: its size, its frame count (anims, sprites) and its layer
// (layer moves).
struct zvMoving {
  int32_t width, height, frames;
  zvLayer* layer;
};

static int32_t FindMoving(int32_t type, int32_t id, zvMoving* m) {
  switch (type) {
    case OBJ_BRUSH:
    case OBJ_TEXTOBJECT: return LinkedObjectSize(type, id, &m->width, &m->height);
    case OBJ_ANIM: {
      int32_t code = LinkedObjectSize(type, id, &m->width, &m->height);
      if (code == 0) m->frames = FindAnim(id)->frameCount;
      return code;
    }
    case OBJ_LAYER:
      if (!DrawTarget.layersOn) return ZV_ERR_NEEDS_LAYERS;
      m->layer = FindLayer(CurrentTarget, id);
      if (m->layer == nullptr) return ZV_ERR_LAYER_RANGE;
      m->width = m->layer->width;
      m->height = m->layer->height;
      return 0;
    case OBJ_SPRITE: {
      const zvSprite* sprite = FindSprite(id);
      if (sprite == nullptr) return ZV_ERR_NO_SPRITE;
      m->width = sprite->width;
      m->height = sprite->height;
      m->frames = sprite->frameCount;
      return 0;
    }
    default: return ZV_ERR_WRONG_USAGE;
  }
}

// A start or end coordinate: a layer's own for #USELAYERPOSITION (layer
// moves), else resolved against the target, then held between just outside
// the left (top) edge and the right (bottom) edge.
static int32_t MoveCoordinate(int32_t value, int32_t size, int32_t extent, const zvLayer* layer, bool isX) {
  if (layer != nullptr && value == ZV_KEEP_POSITION) {
    value = isX ? layer->x : layer->y;
  } else {
    value = isX ? ResolveX(value, size, 0) : ResolveY(value, size, 0);
  }
  return HoldBesideArea(value, size, extent);
}

// The topmost layer of exactly that kind and number that shows the object
// itself (not copies of it), or null.
static zvLayer* TopObjectLayer(int32_t kind, int32_t id) {
  for (zvLayer* l = CurrentTarget->layers.last; l != nullptr; l = l->prev)
    if (l->kind == kind && l->id == id && !l->ownsCopies) return l;
  return nullptr;
}

// A new top layer linked to the object at the start position.
static int32_t AddMovingLayer(int32_t type, int32_t id, int32_t x, int32_t y, const zvMoving& m, zvLayer** layer) {
  zvBitmap* frame = nullptr;
  zvPlane* frameMask = nullptr;
  int32_t frames = 0, code = 0;
  if (type == OBJ_ANIM && (code = NewAnimLayerFrame(id, 0, &frame, &frameMask, &frames)) != 0) return code;
  const int32_t tags[] = {LAYERTAG_FRAME, 0, LAYERTAG_FRAMES, frames, 0};
  zvLayer* below = CurrentTarget->layers.last;
  if ((code = AddLayer(type, id, x, y, m.width, m.height, frame, frameMask, nullptr, tags)) != 0) return code;
  if (CurrentTarget->layers.last == below) return ZV_ERR_WRONG_USAGE;
  *layer = CurrentTarget->layers.last;
  return 0;
}

// With layers off: the temporary layer goes without a redraw, and what it
// showed is drawn into the display and its back store where it stopped.
static void DropTemporaryLayer(zvLayer* l) {
  zvBGPic* t = CurrentTarget;
  const zvBitmap* bitmap = nullptr;
  const zvPlane *mask = nullptr, *alpha = nullptr;
  int32_t width = 0, height = 0;
  int32_t code = GetLayerGraphics(l, &bitmap, &mask, &alpha, &width, &height);
  UnlinkLayer(t, l);
  if (code == 0 && bitmap != nullptr)
    BlitRect({.source = bitmap, .destination = DrawTarget.targetBitmap, .area = {.dx = l->x, .dy = l->y,
              .width = width, .height = height, .sourceWidth = width, .sourceHeight = height,
              .destWidth = t->width, .destHeight = t->height}, .flags = BLIT_BACKSTORE, .mask = mask,
              .alpha = alpha});
  FreeLayerContents(l, 0);
  std::free(l);
}

// Waits for the frame; true when the run goes on (the path has not ended and
// no quit arrived while the events were pumped).
static bool NextFrame(VmThread* L, const zvMovePath& p) {
  WaitFrame();
  if (p.ended) return false;
  PumpEvents(L, nullptr);
  return vmEngine.QuitFlag == 0;
}

// The anim frame counter: true when this frame moves the anim on.
static bool FrameDue(int32_t* counter, int32_t frameStep) {
  if (++*counter < std::max(frameStep, 1)) return false;
  *counter = 0;
  return true;
}

static int32_t RunLayerMove(VmThread* L, int32_t type, int32_t id, zvMoving& m, zvMovePath& p, int32_t frameStep) {
  int32_t wasOn = DrawTarget.layersOn, code = 0;
  DrawTarget.layersOn = 1;
  zvLayer* l = m.layer;
  bool temporary = false;
  int32_t x = (int32_t)p.x.pos, y = (int32_t)p.y.pos;
  if (l == nullptr && wasOn) l = TopObjectLayer(type, id);
  if (l == nullptr) {
    // With layers off never an old layer of the object: the run's own one,
    // which is dropped again at the end.
    if ((code = AddMovingLayer(type, id, x, y, m, &l)) != 0) {
      DrawTarget.layersOn = wasOn;
      return code;
    }
    temporary = !wasOn;
  }
  SetLayerPosition(l, x, y);
  int32_t counter = 0;
  for (;;) {
    StepMovePath(&p);
    SetLayerPosition(l, PlacedCoordinate(p.x.pos), PlacedCoordinate(p.y.pos));
    if (!NextFrame(L, p)) break;
    if (type == OBJ_ANIM && FrameDue(&counter, frameStep)) {
      int32_t was = l->frame;
      l->frame = m.frames > 0 ? (l->frame + 1) % m.frames : 0;
      if ((code = DecodeAnimLayerFrame(l)) != 0) {
        l->frame = was;  // it still shows that frame
        break;
      }
    }
  }
  DrawTarget.layersOn = wasOn;
  if (temporary) DropTemporaryLayer(l);
  return code;
}

// A sprite floats above the display: shown at the start on its first frame,
// then placed with the frame the counter gives; it stays where it stopped.
static int32_t RunSpriteMove(VmThread* L, int32_t id, const zvMoving& m, zvMovePath& p, int32_t frameStep) {
  int32_t frame = 1, counter = 0;
  int32_t code = PlaceSprite(id, (int32_t)p.x.pos, (int32_t)p.y.pos, frame);
  while (code == 0) {
    StepMovePath(&p);
    if ((code = PlaceSprite(id, PlacedCoordinate(p.x.pos), PlacedCoordinate(p.y.pos), frame)) != 0) break;
    if (!NextFrame(L, p)) break;
    if (FrameDue(&counter, frameStep)) frame = frame % m.frames + 1;
  }
  return code;
}

int32_t MoveObject(VmThread* L, int32_t type, int32_t id, int32_t xStart, int32_t yStart, int32_t xEnd, int32_t yEnd,
                   int32_t speed, int32_t frameStep, int32_t path) {
  int32_t code = TargetRefusal(type);
  if (code != 0) return code;
  int64_t step = SpeedStep(speed);
  if (step == 0) return ZV_ERR_WRONG_USAGE;
  zvMoving m{};
  if ((code = FindMoving(type, id, &m)) != 0) return code;
  const zvBGPic* t = CurrentTarget;
  xStart = MoveCoordinate(xStart, m.width, t->width, m.layer, true);
  xEnd = MoveCoordinate(xEnd, m.width, t->width, m.layer, true);
  yStart = MoveCoordinate(yStart, m.height, t->height, m.layer, false);
  yEnd = MoveCoordinate(yEnd, m.height, t->height, m.layer, false);
  if (xStart == xEnd && yStart == yEnd) return 0;
  zvMovePath p;
  StartMovePath(&p, xStart, yStart, xEnd, yEnd, m.width, m.height, step, path, t->height);
  if (type == OBJ_SPRITE) return RunSpriteMove(L, id, m, p, frameStep);
  return RunLayerMove(L, type, id, m, p, frameStep);
}
