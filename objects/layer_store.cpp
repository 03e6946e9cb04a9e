// The layer lists: making a layer, what each kind shows, numbering, names,
// and freeing layers with the hand-over of shared copies.
#include "objects/layer_store.h"

#include <cstdlib>
#include <utility>

#include "base/error_codes.h"
#include "base/name_case.h"
#include "gfx/plane.h"
#include "gfx/raster.h"
#include "objects/anim_store.h"
#include "objects/draw_target.h"
#include "objects/layer_index.h"
#include "objects/text_objects.h"

// Keeps each BGPic's layers in a doubly linked list, bottom first, numbered from 1. AddLayer makes
// a layer that owns the graphics it is given and appends it. InsertLayerAt, UnlinkLayer,
// SetLayerRect and SwapLayerRecords each keep the layer index in step with the list.
// GetLayerGraphics finds what a layer shows: its own copies, or the brush, anim, text object or
// BGPic it names. Freeing can hand shared copies to a borrower. RedrawBitmap and its size are the
// compositor's work bitmap.
zvBitmap* RedrawBitmap;
int32_t RedrawWidth, RedrawHeight;
uint64_t RedrawRectCount;
void (*FreeMoveQueuesHook)();

static void FreeGraphics(zvBitmap* bitmap, zvPlane* mask, zvPlane* alpha) {
  DisposeBitmap(bitmap);
  FreeMaskPlane(mask);
  FreePlane(alpha);
}

int32_t AddLayer(int32_t kind, int32_t id, int32_t x, int32_t y, int32_t width, int32_t height, zvBitmap* bitmap,
                 zvPlane* mask, zvPlane* alpha, const int32_t* tags) {
  int32_t target = DrawTarget.targetKind;
  // On a brush, mask or alpha-channel target, with layers off, or with no current target, no layer
  // is made. The graphics passed in are still freed and 0 is returned, so AddLayer takes them over
  // on every path, including the allocation failure below.
  if (target == OBJ_BRUSH || target == OBJ_MASK || target == OBJ_ALPHACHANNEL || !DrawTarget.layersOn ||
      CurrentTarget == nullptr) {
    WaitBlitter();
    FreeGraphics(bitmap, mask, alpha);
    return 0;
  }
  zvLayer* layer = (zvLayer*)std::calloc(1, sizeof(zvLayer));
  if (layer == nullptr) {
    FreeGraphics(bitmap, mask, alpha);
    return ZV_ERR_OUT_OF_MEMORY;
  }
  layer->kind = kind;
  layer->id = id;
  layer->x = x;
  layer->y = y;
  layer->width = width;
  layer->height = height;
  layer->ownBitmap = bitmap;
  layer->ownMask = mask;
  layer->ownAlpha = alpha;
  // A layer added to the displayed BGPic starts pending, and Drawn in the compositor skips pending
  // layers.
  layer->pending = target == OBJ_BGPIC && DrawTarget.displayedBGPicId == CurrentTarget->id;
  // Tags are id/value pairs ended by a 0 id. Source offsets count only for part layers, and
  // unknown ids are skipped.
  for (const int32_t* t = tags; t != nullptr && t[0] != 0; t += 2) {
    switch (t[0]) {
      case LAYERTAG_SOURCE_X:
        if (kind == OBJ_BRUSHPART || kind == OBJ_BGPICPART) layer->sourceX = t[1];
        break;
      case LAYERTAG_SOURCE_Y:
        if (kind == OBJ_BRUSHPART || kind == OBJ_BGPICPART) layer->sourceY = t[1];
        break;
      case LAYERTAG_FRAME: layer->frame = t[1]; break;
      case LAYERTAG_FRAMES: layer->frames = t[1]; break;
      default: break;
    }
  }
  // Position count+1 finds no layer, so InsertLayerAt puts the new layer on top.
  InsertLayerAt(CurrentTarget, layer, CurrentTarget->layers.count + 1);
  return 0;
}

int32_t GetLayerGraphics(const zvLayer* layer, const zvBitmap** bitmap, const zvPlane** mask,
                         const zvPlane** alpha, int32_t* width, int32_t* height) {
  const zvBitmap* b = nullptr;
  const zvPlane *m = nullptr, *a = nullptr;
  int32_t w = layer->width, h = layer->height;
  // Once a layer owns copies, it shows them at their copy size, whatever has become of the object
  // it names.
  if (layer->ownsCopies) {
    b = layer->ownBitmap;
    m = layer->ownMask;
    a = layer->ownAlpha;
    w = layer->copyWidth;
    h = layer->copyHeight;
  } else {
    switch (layer->kind) {
      case OBJ_BRUSH:
      case OBJ_BRUSHPART: {
        const zvBrush* brush = FindBrush(layer->id);
        if (brush == nullptr) return ZV_ERR_NO_BRUSH;
        b = brush->bitmap;
        m = brush->mask;
        a = brush->alpha;
        w = brush->width;
        h = brush->height;
        break;
      }
      case OBJ_ANIM:
        // A from-disk anim's layer holds its decoded frame; an anim in
        // memory is shown from its own frames.
        if (layer->ownBitmap != nullptr) {
          b = layer->ownBitmap;
          m = layer->ownMask;
        } else {
          const zvAnim* anim = FindAnim(layer->id);
          if (anim == nullptr || anim->fromDisk || anim->bitmaps == nullptr) return ZV_ERR_NO_ANIM;
          int32_t frame = layer->frame;
          if (frame < 0 || frame >= anim->frameCount || anim->bitmaps[frame] == nullptr) return ZV_ERR_NO_ANIM;
          b = anim->bitmaps[frame];
          m = anim->masks[frame];
          w = anim->width;
          h = anim->height;
        }
        break;
      case OBJ_TEXTOBJECT: {
        const zvTextObject* text = FindTextObject(layer->id);
        if (text == nullptr) return ZV_ERR_NO_TEXT_OBJECT;
        b = text->bitmap;
        m = text->mask;
        a = text->alpha;
        w = text->width;
        h = text->height;
        break;
      }
      case OBJ_TEXTOUT:
      case OBJ_PRINT:
      case OBJ_BOX:
      case OBJ_CIRCLE:
      case OBJ_ELLIPSE:
      case OBJ_LINE:
      case OBJ_POLYGON:
      case OBJ_ARC:
        b = layer->ownBitmap;
        m = layer->ownMask;
        a = layer->ownAlpha;
        break;
      case OBJ_BGPICPART:
        if (layer->ownBitmap != nullptr) {
          b = layer->ownBitmap;
        } else {
          const zvBGPic* p = FindBGPic(layer->id);
          if (p == nullptr) return ZV_ERR_NO_BGPIC;
          b = p->bitmap;
          m = p->mask;
          w = p->width;
          h = p->height;
        }
        break;
      default: return ZV_ERR_WRONG_USAGE;
    }
  }
  // Null out-pointers are skipped, so callers ask only for what they need. On an error return
  // nothing is written.
  if (bitmap) *bitmap = b;
  if (mask) *mask = m;
  if (alpha) *alpha = a;
  if (width) *width = w;
  if (height) *height = h;
  return 0;
}

zvLayer* FindLayer(const zvBGPic* bgpic, int32_t number) {
  if (bgpic == nullptr || number < 1 || number > bgpic->layers.count) return nullptr;
  // From the nearer end: scripts mostly name the layers they added last.
  zvLayer* l = nullptr;
  // With 10 layers, number 8 starts from the last layer and steps back twice; number 5 walks four
  // steps up from the first.
  if (number > bgpic->layers.count / 2) {
    l = bgpic->layers.last;
    for (int32_t i = bgpic->layers.count; l != nullptr && i > number; i--) l = l->prev;
  } else {
    l = bgpic->layers.first;
    for (int32_t i = 1; l != nullptr && i < number; i++) l = l->next;
  }
  return l;
}

int32_t LayerNumber(const zvBGPic* bgpic, const zvLayer* layer) {
  int32_t n = 1;
  for (const zvLayer* l = bgpic->layers.first; l != nullptr; l = l->next, n++)
    if (l == layer) return n;
  return 0;
}

static bool SameName(const char* a, const char* b) {
  for (; *a != 0 && *b != 0; a++, b++)
    if (NameLowerCase((unsigned char)*a) != NameLowerCase((unsigned char)*b)) return false;
  // The loop stops at the shorter name, and the names are equal only when both have ended, so "ab"
  // and "abc" differ.
  return *a == *b;
}

int32_t FindLayerByName(const zvBGPic* bgpic, const char* name) {
  if (bgpic == nullptr) return 0;
  int32_t n = 1;
  for (const zvLayer* l = bgpic->layers.first; l != nullptr; l = l->next, n++)
    if (l->name != nullptr && SameName(l->name, name)) return n;
  return 0;
}

int32_t TestRectOverlap(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t x4,
                        int32_t y4) {
  // Corners are inclusive, so rectangles that share an edge (x2 equal to x3) count as overlapping.
  return !(y2 < y3 || y4 < y1 || x2 < x3 || x4 < x1);
}

void ClearLayerTint(zvLayer* layer) {
  DisposeBitmap(layer->tintedBitmap);
  layer->tintedBitmap = nullptr;
  if (layer->tintCache != nullptr) {
    // There is one cached tint per frame, so the array is frames long, as TintedSource allocates
    // it.
    for (int32_t i = 0; i < layer->frames; i++) DisposeBitmap(layer->tintCache[i]);
    std::free(layer->tintCache);
    layer->tintCache = nullptr;
  }
}

void FreeLayerContents(zvLayer* layer, int handOver) {
  bool handed = false;
  // Only an owner that did not borrow its bitmap hands over. When a borrower takes the bitmap,
  // nothing is freed here, because HandOverLayerGraphics frees the planes the taker does not
  // share.
  if (layer->ownsCopies && !layer->borrowedBitmap && handOver && layer->ownBitmap != nullptr)
    handed = HandOverLayerGraphics(layer->ownBitmap, layer->ownMask, layer->ownAlpha) == 0;
  if (!handed) {
    if (!layer->borrowedBitmap) DisposeBitmap(layer->ownBitmap);
    if (!layer->borrowedMask) FreeMaskPlane(layer->ownMask);
    if (!layer->borrowedAlpha) FreePlane(layer->ownAlpha);
  }
  layer->ownBitmap = nullptr;
  layer->ownMask = nullptr;
  layer->ownAlpha = nullptr;
  std::free(layer->name);
  layer->name = nullptr;
  ClearLayerTint(layer);
}

void UnlinkLayer(zvBGPic* bgpic, zvLayer* layer) {
  zvLayerList& list = bgpic->layers;
  // The entry is removed while the layer is still linked; its order key stays.
  UnindexLayer(bgpic, layer);
  if (layer->prev != nullptr) layer->prev->next = layer->next; else list.first = layer->next;
  if (layer->next != nullptr) layer->next->prev = layer->prev; else list.last = layer->prev;
  layer->next = layer->prev = nullptr;
  list.count--;
}

void InsertLayerAt(zvBGPic* bgpic, zvLayer* layer, int32_t position) {
  zvLayerList& list = bgpic->layers;
  // The layer's successor (none: on top).
  zvLayer* above = position < 1 ? list.first : FindLayer(bgpic, position);
  layer->next = above;
  layer->prev = above != nullptr ? above->prev : list.last;
  if (layer->prev != nullptr) layer->prev->next = layer; else list.first = layer;
  if (above != nullptr) above->prev = layer; else list.last = layer;
  list.count++;
  // Indexing comes after linking because IndexLayer takes an order key between the new neighbours'
  // keys.
  IndexLayer(bgpic, layer);
}

void SetLayerRect(zvBGPic* bgpic, zvLayer* layer, int32_t x, int32_t y, int32_t width, int32_t height) {
  layer->x = x;
  layer->y = y;
  layer->width = width;
  layer->height = height;
  ReindexLayer(bgpic, layer);
}

void SwapLayerRecords(zvBGPic* bgpic, zvLayer* a, zvLayer* b) {
  UnindexLayer(bgpic, a);
  UnindexLayer(bgpic, b);
  // The records' contents are exchanged, but the links and order keys stay with the list
  // positions, so the two layers trade places. Both were left without an entry by UnindexLayer, so
  // ReindexLayer places them afresh.
  zvLayer t = *a;
  *a = *b;
  *b = t;
  std::swap(a->next, b->next);
  std::swap(a->prev, b->prev);
  std::swap(a->order, b->order);
  ReindexLayer(bgpic, a);
  ReindexLayer(bgpic, b);
}

void FreeBGPicLayers(zvBGPic* bgpic, int handOver) {
  // The whole index is freed first, so each UnlinkLayer below finds no index and skips per-layer
  // removal.
  FreeLayerIndex(bgpic);
  while (bgpic->layers.first != nullptr) {
    zvLayer* l = bgpic->layers.first;
    if (l->kind != OBJ_NOOBJECT) FreeLayerContents(l, handOver);
    UnlinkLayer(bgpic, l);
    std::free(l);
  }
}

void CloseLayersLibrary() {
  // Move queues are freed only when a hook is set.
  if (FreeMoveQueuesHook != nullptr) FreeMoveQueuesHook();
  DisposeBitmap(RedrawBitmap);
  RedrawBitmap = nullptr;
  RedrawWidth = RedrawHeight = 0;
}
