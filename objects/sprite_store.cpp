// The sprite list and the instances shown on background pictures: lookup,
// creation and freeing of both, linked sprites, deferred frames.
#include "objects/sprite_store.h"

#include <cstdlib>

#include "base/error_codes.h"
#include "gfx/argb.h"
#include "gfx/plane.h"
#include "objects/draw_target.h"
#include "objects/sprite_internal.h"
#include "player/runtime.h"

zvSprite* SpriteList = nullptr;

// Where the last lookups ended: scripts and the move engine mostly walk the
// sprites in order, so the next search starts behind the last find and
// wraps around. Every unlink forgets the hints.
static zvSprite* SpriteHint = nullptr;
// Valid only for the instance list of InstanceHintOwner; a lookup in any other BGPic starts at its
// head.
static zvSpriteInstance* InstanceHint = nullptr;
static const zvBGPic* InstanceHintOwner = nullptr;

// The box arrays go too, because every unlink that calls this also shifts the box indexes.
void ForgetSpriteLookups() {
  SpriteHint = nullptr;
  InstanceHint = nullptr;
  InstanceHintOwner = nullptr;
  InvalidateSpriteBoxes();
}

// Searches from behind the hint to the tail, then from the head up to where that first part began,
// so each sprite is checked once. In A, B, C with hint B it tries C, then A and B. With no hint,
// or the hint at the tail, start is null and the second loop walks the whole list.
zvSprite* FindSprite(int32_t id) {
  zvSprite* start = SpriteHint != nullptr ? SpriteHint->next : nullptr;
  for (zvSprite* s = start; s != nullptr; s = s->next) {
    if (s->id == id) return SpriteHint = s;
  }
  for (zvSprite* s = SpriteList; s != start; s = s->next) {
    if (s->id == id) return SpriteHint = s;
  }
  // A miss keeps the old hint and records the id as the error argument.
  SetErrorArgNumber(id);
  return nullptr;
}

// Each of the four allocations is tested. Any failure goes through DestroySprite, which checks
// each array for null before touching its entries.
zvSprite* NewSprite(int32_t id, int32_t width, int32_t height, int32_t frameCount, int32_t keyColor) {
  if (frameCount < 1) return nullptr;
  zvSprite* s = (zvSprite*)std::calloc(1, sizeof(zvSprite));
  if (s == nullptr) return nullptr;
  s->id = id;
  s->width = width;
  s->height = height;
  s->frameCount = frameCount;
  s->keyColor = keyColor;
  size_t n = (size_t)frameCount;
  s->frameBitmaps = (zvBitmap**)std::calloc(n, sizeof(zvBitmap*));
  s->frameMasks = (zvPlane**)std::calloc(n, sizeof(zvPlane*));
  s->frameAlphas = (zvPlane**)std::calloc(n, sizeof(zvPlane*));
  s->framePictures = (uint8_t**)std::calloc(n, sizeof(uint8_t*));
  if (s->frameBitmaps == nullptr || s->frameMasks == nullptr || s->frameAlphas == nullptr ||
      s->framePictures == nullptr) {
    DestroySprite(s);
    return nullptr;
  }
  return s;
}

void DestroySprite(zvSprite* s) {
  if (s == nullptr) return;
  FreeSpriteFrames(s);
  std::free(s);
}

// Appending at the tail keeps the list in link order, and clearing next makes the new record end
// the list.
void LinkSprite(zvSprite* sprite) {
  zvSprite** link = &SpriteList;
  while (*link != nullptr) link = &(*link)->next;
  sprite->next = nullptr;
  *link = sprite;
}

// Uses the same wrapping search as FindSprite, started behind the hint only when the hint belongs
// to this BGPic. A find from the head also makes this BGPic the hint's owner.
zvSpriteInstance* FindInstanceIn(const zvBGPic* bgpic, int32_t id) {
  if (bgpic == nullptr) return nullptr;
  zvSpriteInstance* start = InstanceHintOwner == bgpic && InstanceHint != nullptr ? InstanceHint->next : nullptr;
  for (zvSpriteInstance* i = start; i != nullptr; i = i->next) {
    if (i->spriteId == id) return InstanceHint = i;
  }
  for (zvSpriteInstance* i = bgpic->sprites; i != start; i = i->next) {
    if (i->spriteId == id) {
      InstanceHintOwner = bgpic;
      return InstanceHint = i;
    }
  }
  return nullptr;
}

// The id is stored as the error argument before the search, whether or not the instance is found.
zvSpriteInstance* FindSpriteInstance(int32_t id) {
  SetErrorArgNumber(id);
  return FindInstanceIn(CurrentTarget, id);
}

zvBGPic* DisplayedSpriteBGPic() {
  for (zvBGPic* p = BGPicList; p != nullptr; p = p->next) {
    if (p->id == DrawTarget.displayedBGPicId) return p;
  }
  return nullptr;
}

// Hints and boxes are forgotten first, so none keeps pointing at a freed instance.
void FreeSpriteInstances(zvBGPic* bgpic) {
  if (bgpic == nullptr) return;
  ForgetSpriteLookups();
  while (bgpic->sprites != nullptr) {
    zvSpriteInstance* next = bgpic->sprites->next;
    std::free(bgpic->sprites);
    bgpic->sprites = next;
  }
}

// Unlinks the sprite's instance from the BGPic; the caller frees it.
zvSpriteInstance* UnlinkInstance(zvBGPic* bgpic, int32_t id) {
  if (bgpic == nullptr) return nullptr;
  // The forgetting comes before the unlink, so no hint or box entry outlives the removed instance.
  ForgetSpriteLookups();
  for (zvSpriteInstance** link = &bgpic->sprites; *link != nullptr; link = &(*link)->next) {
    if ((*link)->spriteId == id) {
      zvSpriteInstance* inst = *link;
      *link = inst->next;
      return inst;
    }
  }
  return nullptr;
}

// A linked sprite's entries point at its root's frames, so only its own arrays are freed and the
// root frees the contents. Null arrays are skipped, which covers a record that NewSprite gave up
// on.
void FreeSpriteFrames(zvSprite* s) {
  if (s->linkedSource == nullptr) {
    for (int32_t f = 0; f < s->frameCount; f++) {
      if (s->frameBitmaps != nullptr) DisposeBitmap(s->frameBitmaps[f]);
      if (s->frameMasks != nullptr) FreeMaskPlane(s->frameMasks[f]);
      if (s->frameAlphas != nullptr) FreePlane(s->frameAlphas[f]);
      if (s->framePictures != nullptr) FreeARGB(s->framePictures[f]);
    }
  }
  std::free(s->frameBitmaps);
  std::free(s->frameMasks);
  std::free(s->frameAlphas);
  std::free(s->framePictures);
  // The nulls make a second call free nothing twice.
  s->frameBitmaps = nullptr;
  s->frameMasks = nullptr;
  s->frameAlphas = nullptr;
  s->framePictures = nullptr;
}

// Takes the sprite off every picture that shows it; the displayed one is
// refreshed where it was.
static void DropInstances(int32_t id) {
  // Every picture is searched because the sprite may be shown on several. Only the displayed one
  // is refreshed, and the double-buffer record's instance is freed without a redraw.
  zvBGPic* shown = DisplayedSpriteBGPic();
  for (zvBGPic* p = BGPicList; p != nullptr; p = p->next) {
    zvSpriteInstance* inst = UnlinkInstance(p, id);
    if (inst == nullptr) continue;
    if (p == shown) RefreshShown(shown, inst->x, inst->y, inst->width, inst->height);
    std::free(inst);
  }
  std::free(UnlinkInstance(DoubleBufferRecord, id));
}

static void UnlinkSprite(zvSprite* s) {
  ForgetSpriteLookups();
  for (zvSprite** link = &SpriteList; *link != nullptr; link = &(*link)->next) {
    if (*link == s) {
      *link = s->next;
      return;
    }
  }
}

// The sprite leaves the list, and every picture, before anything is freed. A root also frees each
// sprite linked to it. That walk restarts from the head after each one, because the recursive call
// unlinks it. A linked sprite's own call skips the walk, so the recursion goes one level deep.
static void FreeSpriteRecord(zvSprite* s) {
  UnlinkSprite(s);
  DropInstances(s->id);
  if (s->linkedSource == nullptr) {
    zvSprite* l = SpriteList;
    while (l != nullptr) {
      if (l->linkedSource == s) {
        FreeSpriteRecord(l);
        l = SpriteList;  // the list changed
      } else {
        l = l->next;
      }
    }
  }
  DestroySprite(s);
}

int32_t FreeSpriteById(int32_t id) {
  zvSprite* s = FindSprite(id);
  if (s == nullptr) return ZV_ERR_NO_SPRITE;
  FreeSpriteRecord(s);
  return 0;
}

bool SpriteIsShared(const zvSprite* sprite) {
  for (const zvSprite* s = SpriteList; s != nullptr; s = s->next) {
    if (s->linkedSource == sprite) return true;
  }
  return false;
}

// Checks the displayed picture first, then the current target.
bool SpriteOnScreen(int32_t id) {
  if (FindInstanceIn(DisplayedSpriteBGPic(), id) != nullptr) return true;
  return FindInstanceIn(CurrentTarget, id) != nullptr;
}

// Turns each root's pending ARGB frames into screen bitmaps. The first conversion error is
// returned at once: earlier frames are already converted, the failing frame keeps its picture, and
// that root's linked sprites are not yet updated.
int32_t RealizeDeferredSprites() {
  for (zvSprite* s = SpriteList; s != nullptr; s = s->next) {
    if (s->linkedSource != nullptr || s->framePictures == nullptr) continue;
    for (int32_t f = 0; f < s->frameCount; f++) {
      if (s->framePictures[f] == nullptr) continue;
      zvBitmap* bitmap = nullptr;
      zvPlane* mask = nullptr;
      // A frame with an alpha channel keeps it and gets no mask.
      bool wantMask = s->keyColor != -1 && s->frameAlphas[f] == nullptr && s->frameMasks[f] == nullptr;
      // -1 tells the conversion that no key colour applies, and then no mask pointer is passed.
      int32_t code = ARGBToBitmap(s->framePictures[f], wantMask ? s->keyColor : -1, s->width, s->height, &bitmap,
                                  wantMask ? &mask : nullptr);
      if (code != 0) return code;
      // The frame's old bitmap is disposed only after the conversion has succeeded.
      DisposeBitmap(s->frameBitmaps[f]);
      s->frameBitmaps[f] = bitmap;
      if (mask != nullptr) s->frameMasks[f] = mask;
      FreeARGB(s->framePictures[f]);
      s->framePictures[f] = nullptr;
    }
    // Sprites that share these frames see the new ones.
    for (zvSprite* l = SpriteList; l != nullptr; l = l->next) {
      if (l->linkedSource != s) continue;
      // Only frames that both sprites have are copied, so a linked sprite with fewer frames stays
      // inside its arrays. Its picture entries are cleared because the root has freed them.
      for (int32_t f = 0; f < s->frameCount && f < l->frameCount; f++) {
        l->frameBitmaps[f] = s->frameBitmaps[f];
        l->frameMasks[f] = s->frameMasks[f];
        l->frameAlphas[f] = s->frameAlphas[f];
        l->framePictures[f] = nullptr;
      }
    }
  }
  return 0;
}

void FreeAllSprites() {
  ForgetSpriteLookups();
  FreeSpriteBoxes();
  // Instances first, so that no picture keeps pointing at a freed sprite.
  for (zvBGPic* p = BGPicList; p != nullptr; p = p->next) FreeSpriteInstances(p);
  FreeSpriteInstances(DoubleBufferRecord);
  // Linked sprites before the roots whose frames they share.
  for (zvSprite** link = &SpriteList; *link != nullptr;) {
    // The link pointer moves only past roots that stay, so after a linked sprite is removed, the
    // one that took its place is checked.
    zvSprite* s = *link;
    if (s->linkedSource != nullptr) {
      *link = s->next;
      DestroySprite(s);
    } else {
      link = &s->next;
    }
  }
  // Only roots remain here, and each one frees its own frames.
  while (SpriteList != nullptr) {
    zvSprite* s = SpriteList;
    SpriteList = s->next;
    DestroySprite(s);
  }
}
