// Collision: boxes, brushes, layers and sprites tested for a shared pixel.
#include <algorithm>

#include "base/error_codes.h"
#include "gfx/plane.h"
#include "libs/layers/layer_commands.h"
#include "objects/draw_target.h"
#include "objects/sprite_store.h"
#include "player/runtime.h"


// Solid at (x, y) of the shape's graphics: its mask bit, else its alpha byte
// not 0, else everywhere.
static bool Solid(const zvCollisionShape& s, int32_t x, int32_t y) {
  // A mask holds one bit per pixel, read from the start of row y. An alpha plane holds one byte
  // per pixel, and any nonzero byte counts as solid.
  if (s.mask != nullptr) return MaskBit(s.mask->Planes[0] + (size_t)y * (size_t)s.mask->BytesPerRow, x);
  if (s.alpha != nullptr) return s.alpha->Planes[0][(size_t)y * (size_t)s.alpha->BytesPerRow + (size_t)x] != 0;
  return true;
}

int32_t TestPixelCollision(const zvCollisionShape& a, const zvCollisionShape& b) {
  // A shape with no width or height never collides.
  if (a.width < 1 || a.height < 1 || b.width < 1 || b.height < 1) return 0;
  // The overlap is computed in 64 bits so that x + width cannot overflow near the int32 limits.
  int64_t x1 = std::max(a.x, b.x), y1 = std::max(a.y, b.y);
  int64_t x2 = std::min<int64_t>((int64_t)a.x + a.width, (int64_t)b.x + b.width);
  int64_t y2 = std::min<int64_t>((int64_t)a.y + a.height, (int64_t)b.y + b.height);
  // Right and bottom edges are exclusive: a at x 0 with width 10 and b at x 10 give x1 = x2 = 10,
  // so there is no hit.
  if (x1 >= x2 || y1 >= y2) return 0;
  // When neither shape has a mask or alpha plane, any overlap is already a hit and no pixels are
  // read.
  if (a.mask == nullptr && a.alpha == nullptr && b.mask == nullptr && b.alpha == nullptr) return 1;
  for (int64_t y = y1; y < y2; y++)
    for (int64_t x = x1; x < x2; x++)
      if (Solid(a, (int32_t)(x - a.x + a.sourceX), (int32_t)(y - a.y + a.sourceY)) &&
          Solid(b, (int32_t)(x - b.x + b.sourceX), (int32_t)(y - b.y + b.sourceY)))
        return 1;
  return 0;
}

int32_t LayerShape(const zvLayer* l, zvCollisionShape* s) {
  const zvPlane *mask = nullptr, *alpha = nullptr;
  int32_t gw = 0, gh = 0;
  // Errors from fetching the layer's graphics are passed on, and *s is left untouched.
  int32_t code = GetLayerGraphics(l, nullptr, &mask, &alpha, &gw, &gh);
  if (code != 0) return code;
  // Negative source offsets count as 0. Width is then cut to what remains of the graphics:
  // graphics 100 wide with sourceX 30 and layer width 80 give 70.
  int32_t sx = std::max(l->sourceX, 0), sy = std::max(l->sourceY, 0);
  *s = {l->x, l->y, std::min(l->width, gw - sx), std::min(l->height, gh - sy), mask, alpha, sx, sy};
  return 0;
}

static VmCommandResult PushResult(VmThread* L, int32_t hit) {
  VmPushNumber(L, hit);
  return 1;
}

VmCommandResult Collision(VmThread* L) {
  // The type plus at least two more arguments.
  CheckArgCount(L, 3, 0);
  int32_t type = CheckIntArg(L, 1);
  switch (type) {
    case OBJ_BOX: {
      int32_t v[8];
      // Box form: x, y, width and height of the first box, then of the second, from arguments 2 to
      // 9.
      for (int i = 0; i < 8; i++) v[i] = CheckIntArg(L, 2 + i);
      int64_t x1 = v[0], y1 = v[1], w1 = v[2], h1 = v[3], x2 = v[4], y2 = v[5], w2 = v[6], h2 = v[7];
      // Edges are inclusive here: x1 0 with w1 10 ends at column 9, so a box at x2 10 is apart.
      // This agrees with the exclusive edges of the pixel test.
      bool apart = y1 + h1 - 1 < y2 || y2 + h2 - 1 < y1 || x1 + w1 - 1 < x2 || x2 + w2 - 1 < x1;
      return PushResult(L, !apart);
    }
    case OBJ_BRUSH: {
      int32_t id1 = CheckIntArg(L, 2), x1 = CheckIntArg(L, 3), y1 = CheckIntArg(L, 4);
      int32_t id2 = CheckIntArg(L, 5), x2 = CheckIntArg(L, 6), y2 = CheckIntArg(L, 7);
      const zvBrush* a = FindBrush(id1);
      if (a == nullptr) return ZV_ERR_NO_BRUSH;
      const zvBrush* b = FindBrush(id2);
      if (b == nullptr) return ZV_ERR_NO_BRUSH;
      // Each brush is tested whole, from its top-left corner, at the given position.
      zvCollisionShape sa = {x1, y1, a->width, a->height, a->mask, a->alpha, 0, 0};
      zvCollisionShape sb = {x2, y2, b->width, b->height, b->mask, b->alpha, 0, 0};
      return PushResult(L, TestPixelCollision(sa, sb));
    }
    case OBJ_LAYER: {
      int32_t n1 = 0, n2 = 0, code = ReadLayerArg(L, 2, &n1);
      if (code != 0 || (code = ReadLayerArg(L, 3, &n2)) != 0) return code;
      // Both layer arguments are read before this check, so an argument type error is reported
      // ahead of the missing-layers one.
      if (!DrawTarget.layersOn || CurrentTarget == nullptr) return ZV_ERR_NEEDS_LAYERS;
      zvLayer *a = nullptr, *b = nullptr;
      if ((code = FindTargetLayer(n1, &a)) != 0 || (code = FindTargetLayer(n2, &b)) != 0) return code;
      zvCollisionShape sa, sb;
      if ((code = LayerShape(a, &sa)) != 0 || (code = LayerShape(b, &sb)) != 0) return code;
      return PushResult(L, TestPixelCollision(sa, sb));
    }
    case OBJ_SPRITE: {
      // Sprites are looked up by number; one not on show gives ZV_ERR_SPRITE_NOT_SHOWN.
      const zvSpriteInstance* a = FindSpriteInstance(CheckIntArg(L, 2));
      if (a == nullptr) return ZV_ERR_SPRITE_NOT_SHOWN;
      const zvSpriteInstance* b = FindSpriteInstance(CheckIntArg(L, 3));
      if (b == nullptr) return ZV_ERR_SPRITE_NOT_SHOWN;
      zvCollisionShape sa = {a->x, a->y, a->width, a->height, a->mask, a->alpha, 0, 0};
      zvCollisionShape sb = {b->x, b->y, b->width, b->height, b->mask, b->alpha, 0, 0};
      return PushResult(L, TestPixelCollision(sa, sb));
    }
    default: return ZV_ERR_WRONG_USAGE;
  }
}
