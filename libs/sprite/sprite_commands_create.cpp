// Making sprites: the constructor every maker shares (a brush whole or cut
// from a frame sheet, an anim, a text object, another sprite's frames),
// CreateSprite and CopySprite.
#include <cstring>

#include "base/error_codes.h"
#include "gfx/alpha.h"
#include "gfx/argb.h"
#include "gfx/image_ops.h"
#include "gfx/plane.h"
#include "gfx/raster.h"
#include "libs/brush/brush_commands.h"
#include "libs/sprite/sprite_commands.h"
#include "objects/anim_store.h"
#include "objects/text_objects.h"
#include "player/runtime.h"

namespace {

// The picture a brush-type sprite is made from.
struct SheetSource {
  const uint8_t* picture;  // deferred ARGB (LoadSprite while preloading), or null
  const zvBitmap* bitmap;
  const zvPlane* mask;
  const zvPlane* alpha;
  // The sheet's size bounds the cells FromSheet allows and the source area of the alpha copy.
  int32_t width, height;
};

}  // namespace

// Copies one cell of the sheet into frame f.
static int32_t CutCell(const SheetSource& src, int32_t fx, int32_t fy, zvSprite* s, int32_t f) {
  // Every cell has the sprite's frame size, as set by NewSprite.
  const int32_t w = s->width, h = s->height;
  if (src.picture != nullptr) {
    uint8_t* cell = AllocARGB(w, h);
    // On failure the frames made so far stay in s, and FromSheet's DestroySprite frees them.
    if (cell == nullptr) return ZV_ERR_OUT_OF_MEMORY;
    for (int32_t row = 0; row < h; row++)
      std::memcpy(cell + (size_t)row * w * 4, src.picture + ((size_t)(fy + row) * src.width + fx) * 4, (size_t)w * 4);
    s->framePictures[f] = cell;
  } else {
    // Without a deferred picture the brush bitmap is blitted into a new frame bitmap.
    s->frameBitmaps[f] = AllocScreenBitmap(w, h);
    if (s->frameBitmaps[f] == nullptr) return ZV_ERR_OUT_OF_MEMORY;
    BlitBitmap(src.bitmap, fx, fy, s->frameBitmaps[f], 0, 0, w, h);
  }
  if (src.mask != nullptr) {
    s->frameMasks[f] = AllocMaskPlane(s->frameBitmaps[f], w, h, 1);
    if (s->frameMasks[f] == nullptr) return ZV_ERR_OUT_OF_MEMORY;
    BlitTemplatePen(src.mask, fx, fy, s->frameMasks[f], 0, 0, w, h, 1);
  }
  if (src.alpha != nullptr) {
    s->frameAlphas[f] = AllocChunkyPlane(w, h, 1);
    if (s->frameAlphas[f] == nullptr) return ZV_ERR_OUT_OF_MEMORY;
    // The cell's alpha is copied from the sheet's alpha at fx, fy, with the sheet's size as the
    // source bounds.
    CombineAlpha({.source = src.alpha, .destination = s->frameAlphas[f], .area = {.sx = fx, .sy = fy, .width = w,
                  .height = h, .sourceWidth = src.width, .sourceHeight = src.height, .destWidth = w,
                  .destHeight = h}, .mode = 0, .value = 0});
  }
  return 0;
}

static int32_t FromSheet(const zvSpriteParams* p, const SheetSource& src, zvSprite** out) {
  // A sheet needs arguments 4 to 7 and a frame size and count of at least 1. A call with only 4 to
  // 6 arguments therefore ends here with the usage error.
  if (p->argCount < 7 || p->frameWidth < 1 || p->frameHeight < 1 || p->frameCount < 1) return ZV_ERR_WRONG_USAGE;
  // A framesPerRow below 1 puts every frame in one row.
  int64_t perRow = p->framesPerRow < 1 ? p->frameCount : p->framesPerRow;
  if (p->sheetX < 0 || p->sheetY < 0) return ZV_ERR_NEGATIVE_COORDINATES;
  // The row count is rounded up, so 10 frames at 4 per row make 3 rows.
  int64_t rows = (p->frameCount + perRow - 1) / perRow;
  // The sums are 64-bit so large frame sizes cannot wrap. For example, 4 frames per row 32 wide
  // from x 10 need a sheet at least 138 wide.
  if (p->sheetX + (int64_t)p->frameWidth * perRow > src.width ||
      p->sheetY + (int64_t)p->frameHeight * rows > src.height)
    return ZV_ERR_BRUSH_SIZE_MISMATCH;
  zvSprite* s = NewSprite(p->id, p->frameWidth, p->frameHeight, p->frameCount, p->keyColor);
  if (s == nullptr) return ZV_ERR_OUT_OF_MEMORY;
  for (int32_t f = 0; f < p->frameCount; f++) {
    // Frame f is at column f % perRow and row f / perRow, so frame 5 at 4 per row is column 1, row
    // 1.
    int32_t fx = p->sheetX + p->frameWidth * (int32_t)(f % perRow);
    int32_t fy = p->sheetY + p->frameHeight * (int32_t)(f / perRow);
    int32_t code = CutCell(src, fx, fy, s, f);
    if (code != 0) {
      DestroySprite(s);
      return code;
    }
  }
  *out = s;
  return 0;
}

static int32_t FromBrush(const zvSpriteParams* p, int* taken, zvSprite** out) {
  SheetSource src{};
  // A brush number's pieces are only read and copied and are never taken over.
  if (p->source != -1) {
    const zvBrush* b = FindBrush(p->source);
    if (b == nullptr) return ZV_ERR_NO_BRUSH;
    if (b->bitmap == nullptr) return ZV_ERR_WRONG_USAGE;
    src = {nullptr, b->bitmap, b->mask, b->alpha, b->width, b->height};
  } else {
    // Source -1 uses the pieces and sizes LoadSprite passed in. From a script call they are null
    // and the usage error follows.
    src = {p->picture, p->bitmap, p->mask, p->alpha, p->sourceWidth, p->sourceHeight};
    if (src.picture == nullptr && src.bitmap == nullptr) return ZV_ERR_WRONG_USAGE;
  }
  // With 4 or more arguments frames are cut from a sheet. For source -1 those cuts are copies, so
  // *taken stays 0.
  if (p->argCount >= 4) return FromSheet(p, src, out);
  // Otherwise the sprite is one frame the size of the whole picture.
  zvSprite* s = NewSprite(p->id, src.width, src.height, 1, p->keyColor);
  if (s == nullptr) return ZV_ERR_OUT_OF_MEMORY;
  if (p->source == -1) {
    // The loaded pieces become the frame.
    s->framePictures[0] = p->picture;
    s->frameBitmaps[0] = p->bitmap;
    s->frameMasks[0] = p->mask;
    s->frameAlphas[0] = p->alpha;
    *taken = 1;
  } else {
    // The brush image is duplicated, and a mask or alpha copy is made only when the brush has one.
    int32_t code = DuplicateImage(src.bitmap, src.mask, src.alpha, src.width, src.height, &s->frameBitmaps[0],
                                  src.mask != nullptr ? &s->frameMasks[0] : nullptr,
                                  src.alpha != nullptr ? &s->frameAlphas[0] : nullptr);
    if (code != 0) {
      DestroySprite(s);
      return code;
    }
  }
  *out = s;
  return 0;
}

static int32_t FromAnim(const zvSpriteParams* p, zvSprite** out) {
  zvAnim* a = FindAnim(p->source);
  if (a == nullptr) return ZV_ERR_NO_ANIM;
  // The frame count and size come from the anim.
  zvSprite* s = NewSprite(p->id, a->width, a->height, a->frameCount, p->keyColor);
  if (s == nullptr) return ZV_ERR_OUT_OF_MEMORY;
  for (int32_t f = 0; f < a->frameCount; f++) {
    // Each anim frame gives a bitmap and a mask, and these sprites get no alpha frames.
    int32_t code = CopyAnimFrame(a, f, &s->frameBitmaps[f], &s->frameMasks[f]);
    if (code != 0) {
      DestroySprite(s);
      return code;
    }
  }
  *out = s;
  return 0;
}

static int32_t FromTextObject(const zvSpriteParams* p, zvSprite** out) {
  const zvTextObject* t = FindTextObject(p->source);
  if (t == nullptr) return ZV_ERR_NO_TEXT_OBJECT;
  // A text object without a bitmap has nothing to copy.
  if (t->bitmap == nullptr) return ZV_ERR_WRONG_USAGE;
  zvSprite* s = NewSprite(p->id, t->width, t->height, 1, p->keyColor);
  if (s == nullptr) return ZV_ERR_OUT_OF_MEMORY;
  int32_t code = DuplicateImage(t->bitmap, t->mask, t->alpha, t->width, t->height, &s->frameBitmaps[0],
                                t->mask != nullptr ? &s->frameMasks[0] : nullptr,
                                t->alpha != nullptr ? &s->frameAlphas[0] : nullptr);
  if (code != 0) {
    DestroySprite(s);
    return code;
  }
  *out = s;
  return 0;
}

// The root whose frames a new sprite made from sprite id shares, or null.
static zvSprite* SharedRoot(int32_t id) {
  zvSprite* s = FindSprite(id);
  if (s == nullptr) return nullptr;
  // A linked sprite points at its root, so a sprite made from it links to that same root and not
  // to the linked sprite.
  return s->linkedSource != nullptr ? s->linkedSource : s;
}

static int32_t FromSprite(const zvSpriteParams* p, zvSprite** out) {
  zvSprite* root = SharedRoot(p->source);
  if (root == nullptr) return ZV_ERR_NO_SPRITE;
  // A sprite cannot share the frames of the sprite it replaces.
  if (root->id == p->id) return ZV_ERR_WRONG_USAGE;
  zvSprite* s = NewSprite(p->id, root->width, root->height, root->frameCount, p->keyColor);
  if (s == nullptr) return ZV_ERR_OUT_OF_MEMORY;
  size_t n = (size_t)root->frameCount;
  // Only the pointers are copied, so the new sprite shows the root's frames without copies of its
  // own, and linkedSource records the root.
  std::memcpy(s->frameBitmaps, root->frameBitmaps, n * sizeof(zvBitmap*));
  std::memcpy(s->frameMasks, root->frameMasks, n * sizeof(zvPlane*));
  std::memcpy(s->frameAlphas, root->frameAlphas, n * sizeof(zvPlane*));
  std::memcpy(s->framePictures, root->framePictures, n * sizeof(uint8_t*));
  s->linkedSource = root;
  *out = s;
  return 0;
}

int32_t CreateSpriteFrom(const zvSpriteParams* p, int* taken) {
  *taken = 0;
  zvSprite* s = nullptr;
  int32_t code;
  // Only these four kinds can be a source.
  if (p->type != OBJ_BRUSH && p->type != OBJ_SPRITE && p->type != OBJ_ANIM && p->type != OBJ_TEXTOBJECT)
    return ZV_ERR_WRONG_USAGE;
  // Arguments past the source are meaningful only for brush sheets.
  if (p->type != OBJ_BRUSH && p->argCount > 3) return ZV_ERR_TOO_MANY_ARGUMENTS;
  switch (p->type) {
    case OBJ_BRUSH: code = FromBrush(p, taken, &s); break;
    case OBJ_ANIM: code = FromAnim(p, &s); break;
    case OBJ_TEXTOBJECT: code = FromTextObject(p, &s); break;
    // Only OBJ_SPRITE reaches the default case after the check above.
    default: code = FromSprite(p, &s); break;
  }
  if (code != 0) return code;
  // The sprite is appended only on success, so on any error nothing is linked.
  LinkSprite(s);
  return 0;
}

VmCommandResult CreateSprite(VmThread* L) {
  // The count given is kept so FromBrush and FromSheet can tell sheet calls apart.
  int args = VmGetTop(L);
  CheckArgCount(L, 3, 9);
  zvSpriteParams p{};
  p.id = CheckIntArg(L, 1);
  p.type = CheckIntArg(L, 2);
  p.source = CheckIntArg(L, 3);
  p.frameWidth = GetOptionalIntArg(L, 4, 0);
  p.frameHeight = GetOptionalIntArg(L, 5, 0);
  p.frameCount = GetOptionalIntArg(L, 6, 0);
  p.framesPerRow = GetOptionalIntArg(L, 7, 0);
  p.sheetX = GetOptionalIntArg(L, 8, 0);
  p.sheetY = GetOptionalIntArg(L, 9, 0);
  p.argCount = args;
  // Every sprite made here gets key colour -1.
  p.keyColor = -1;
  // The source is found before the old sprite of the number goes, so that a
  // sprite made from the one it replaces never shares freed frames.
  if (p.type == OBJ_SPRITE && args <= 3) {
    zvSprite* root = SharedRoot(p.source);
    if (root != nullptr && root->id == p.id) return ZV_ERR_WRONG_USAGE;
    // The root's number replaces a linked source. For example, if sprite 2 shares root 1,
    // CreateSprite(2, sprite, 2) reads source 1, so FromSprite still finds it after sprite 2 is
    // freed.
    if (root != nullptr) p.source = root->id;
  }
  // The old sprite goes before the new one is built, so an error after this leaves the number
  // empty.
  FreeSpriteById(p.id);
  int taken = 0;
  // Nothing here is loaded, so *taken is not looked at.
  return CreateSpriteFrom(&p, &taken);
}

// Independent copies of every frame of the source.
static int32_t CopyFrames(const zvSprite* from, zvSprite* to) {
  // Shared frames are copied as well, so the new sprite owns every frame it holds.
  for (int32_t f = 0; f < from->frameCount; f++) {
    // A frame with a bitmap is duplicated together with its mask and alpha. Only a frame without
    // one falls back to its deferred picture.
    if (from->frameBitmaps[f] != nullptr) {
      const zvPlane *m = from->frameMasks[f], *a = from->frameAlphas[f];
      int32_t code = DuplicateImage(from->frameBitmaps[f], m, a, from->width, from->height, &to->frameBitmaps[f],
                                    m != nullptr ? &to->frameMasks[f] : nullptr,
                                    a != nullptr ? &to->frameAlphas[f] : nullptr);
      // On failure the caller destroys the partial copy, frames included.
      if (code != 0) return code;
    } else if (from->framePictures[f] != nullptr) {
      to->framePictures[f] = AllocARGB(from->width, from->height);
      if (to->framePictures[f] == nullptr) return ZV_ERR_OUT_OF_MEMORY;
      std::memcpy(to->framePictures[f], from->framePictures[f], (size_t)from->width * from->height * 4);
      if (from->frameAlphas[f] != nullptr) {
        to->frameAlphas[f] = DuplicateAlpha(from->frameAlphas[f], from->width, from->height);
        if (to->frameAlphas[f] == nullptr) return ZV_ERR_OUT_OF_MEMORY;
      }
    }
  }
  return 0;
}

VmCommandResult CopySprite(VmThread* L) {
  CheckArgCount(L, 2, 2);
  int32_t source = CheckIntArg(L, 1), id = CheckIntArg(L, 2);
  if (source == id) return ZV_ERR_WRONG_USAGE;
  const zvSprite* from = FindSprite(source);
  if (from == nullptr) return ZV_ERR_NO_SPRITE;
  // The copy is made before sprite id goes: freeing it may free the source
  // too when the source shares its frames.
  zvSprite* s = NewSprite(id, from->width, from->height, from->frameCount, from->keyColor);
  if (s == nullptr) {
    // The old sprite id is freed even when the new one cannot be made.
    FreeSpriteById(id);
    return ZV_ERR_OUT_OF_MEMORY;
  }
  int32_t code = CopyFrames(from, s);
  // The old sprite is freed after the copy and before linking, so the new sprite takes the number.
  FreeSpriteById(id);
  if (code != 0) {
    DestroySprite(s);
    return code;
  }
  LinkSprite(s);
  return 0;
}
