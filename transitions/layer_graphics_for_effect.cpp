// The graphics a layer shows, as an effect needs them: the layer's own
// graphics, or for a part layer that starts inside its picture (or is smaller
// than it) copies cut to the layer's rectangle.
#include <cstring>

#include "base/error_codes.h"
#include "gfx/image_ops.h"
#include "gfx/plane.h"
#include "gfx/raster.h"
#include "objects/layer_store.h"
#include "transitions/transition.h"

int32_t GetLayerGraphicsForEffect(const zvLayer* layer, const zvBitmap** bitmap, const zvPlane** mask,
                                  const zvPlane** alpha, int32_t* width, int32_t* height, int32_t* ownsBitmap,
                                  int32_t* ownsMask, int32_t* ownsAlpha) {
  *ownsBitmap = *ownsMask = *ownsAlpha = 0;
  const zvBitmap* bm = nullptr;
  const zvPlane *m = nullptr, *a = nullptr;
  int32_t gw = 0, gh = 0;
  int32_t code = GetLayerGraphics(layer, &bm, &m, &a, &gw, &gh);
  if (code != 0) return code;
  *bitmap = bm;
  *mask = m;
  *alpha = a;
  *width = gw;
  *height = gh;
  bool part = layer->kind == OBJ_BRUSHPART || layer->kind == OBJ_BGPICPART;
  if (!part || (layer->sourceX == 0 && layer->sourceY == 0 && layer->width == gw && layer->height == gh)) return 0;

  const int32_t w = layer->width, h = layer->height, sx = layer->sourceX, sy = layer->sourceY;
  zvOwnedBitmap cut(AllocScreenBitmap(w, h));
  zvOwnedMask cutMask(m != nullptr && cut != nullptr ? AllocMaskPlane(cut.get(), w, h, 1) : nullptr);
  zvOwnedPlane cutAlpha(a != nullptr && cut != nullptr ? AllocChunkyPlane(w, h, 0) : nullptr);
  if (cut == nullptr || (m != nullptr && cutMask == nullptr) || (a != nullptr && cutAlpha == nullptr))
    return ZV_ERR_OUT_OF_MEMORY;
  BlitBitmap(bm, sx, sy, cut.get(), 0, 0, w, h);
  if (cutMask != nullptr) BlitTemplatePen(m, sx, sy, cutMask.get(), 0, 0, w, h, 1);
  if (cutAlpha != nullptr) {
    // Rows of the source as far as it reaches; the rest stays transparent.
    std::memset(cutAlpha->Planes[0], 0, (size_t)cutAlpha->BytesPerRow * (size_t)h);
    for (int32_t y = 0; y < h; y++) {
      int64_t row = (int64_t)sy + y;
      if (row < 0 || row >= gh || row >= a->Height) continue;
      for (int32_t x = 0; x < w; x++) {
        int64_t col = (int64_t)sx + x;
        if (col < 0 || col >= gw || col >= a->Width) continue;
        cutAlpha->Planes[0][(size_t)y * (size_t)cutAlpha->BytesPerRow + (size_t)x] =
            a->Planes[0][(size_t)row * (size_t)a->BytesPerRow + (size_t)col];
      }
    }
  }
  *width = w;
  *height = h;
  *ownsBitmap = 1;
  *ownsMask = cutMask != nullptr;
  *ownsAlpha = cutAlpha != nullptr;
  *bitmap = cut.release();
  *mask = cutMask.release();
  *alpha = cutAlpha.release();
  return 0;
}
