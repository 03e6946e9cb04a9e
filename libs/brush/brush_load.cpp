// LoadBrush: a brush from a picture file (or a file linked into the
// applet), with its options table, the graphics cache of the preload list
// and the global alpha.
#include <cstring>
#include <string>

#include "base/error_codes.h"
#include "gfx/alpha.h"
#include "gfx/argb.h"
#include "gfx/gfx_cache.h"
#include "gfx/plane.h"
#include "gfx/position.h"
#include "libs/brush/brush_commands.h"
#include "player/broker.h"
#include "player/linked_file_names.h"
#include "platform/files/chunk_file.h"
#include "platform/locale/messages.h"
#include "platform/pictures/picture_load.h"
#include "player/runtime.h"
#include "player/status_console.h"

// A value of -1 marks transparency, pen and globalAlpha as unset. A width or height of 0 means the
// picture's own size. Empty cache strings mean no cache use.
struct BrushLoadOptions {
  int32_t transparency = -1, pen = -1, makeKey = 0, loadAlpha = 0, globalAlpha = -1;
  int32_t x = 0, y = 0, width = 0, height = 0, cacheAlpha = 0;
  std::string cache, cachedLoad;
};

// The field is pushed and popped around the read, so the stack is balanced either way, and *out is
// untouched when the key is absent. Example: 3000000000 keeps its 32 bits as -1294967296,
// 4294967295 gives -1, and smaller values are saturated into int32.
bool ReadOptionNumber(VmThread* L, int index, const char* key, int32_t* out) {
  VmPushString(L, key);
  VmGetTable(L, index);
  bool present = VmType(L, -1) != VM_TNIL;
  if (present) {
    double d = CheckNumberField(L, -1, key);
    *out = d >= 4294967295.0 ? -1 : d >= 2147483648.0 ? (int32_t)(uint32_t)d : SaturateToInt32(d);
  }
  VmPop(L, 1);
  return present;
}

// *out is left as it was when the field is absent.
void ReadOptionString(VmThread* L, int index, const char* key, std::string* out) {
  VmPushString(L, key);
  VmGetTable(L, index);
  if (VmType(L, -1) != VM_TNIL) {
    size_t length = 0;
    const char* s = CheckStringField(L, -1, &length, key);
    out->assign(s, length);
  }
  VmPop(L, 1);
}

// Three-argument calls take either an options table or a plain transparency. Five-argument calls
// take transparency, pen and makeKey. Options left unread keep the defaults of BrushLoadOptions.
static int32_t ReadOptions(VmThread* L, int args, BrushLoadOptions* o) {
  if (args == 3 && VmType(L, 3) == VM_TTABLE) {
    ReadOptionNumber(L, 3, "transparency", &o->transparency);
    ReadOptionNumber(L, 3, "loadalpha", &o->loadAlpha);
    ReadOptionNumber(L, 3, "globalalpha", &o->globalAlpha);
    ReadOptionNumber(L, 3, "x", &o->x);
    ReadOptionNumber(L, 3, "y", &o->y);
    ReadOptionNumber(L, 3, "width", &o->width);
    ReadOptionNumber(L, 3, "height", &o->height);
    ReadOptionNumber(L, 3, "cachealpha", &o->cacheAlpha);
    ReadOptionString(L, 3, "cache", &o->cache);
    ReadOptionString(L, 3, "cachedload", &o->cachedLoad);
    // 0 stands for the picture's size; a negative size is no size at all.
    if (o->width < 0 || o->height < 0) return ZV_ERR_SIZE_BELOW_ONE;
    // Loading the alpha channel for the brush overrides any request to drop it after caching.
    if (o->loadAlpha) o->cacheAlpha = 0;
    // A transparency key cannot be combined with an alpha channel, whether loaded or made from
    // globalalpha.
    if (o->transparency != -1 && (o->loadAlpha || o->globalAlpha != -1)) return ZV_ERR_MASK_AND_ALPHA;
  } else if (args == 3) {
    o->transparency = CheckIntArg(L, 3);
  } else if (args == 5) {
    o->transparency = CheckIntArg(L, 3);
    o->pen = CheckIntArg(L, 4);
    o->makeKey = CheckIntArg(L, 5);
  }
  return 0;
}

// Cuts the loaded picture (and its alpha plane) to the option rectangle.
static int32_t CutPicture(const BrushLoadOptions& o, zvOwnedARGB* pixels, zvOwnedPlane* alpha, int32_t* width,
                          int32_t* height) {
  int32_t code = CheckInside(o.x, *width);
  if (code == 0) code = CheckInside(o.y, *height);
  if (code != 0) return code;
  int32_t w = o.width > 0 ? o.width : *width, h = o.height > 0 ? o.height : *height;
  if (w > *width - o.x) w = *width - o.x;
  if (h > *height - o.y) h = *height - o.y;
  if (w == *width && h == *height) return 0;
  zvOwnedARGB cut(AllocARGB(w, h));
  zvOwnedPlane cutAlpha(*alpha ? AllocChunkyPlane(w, h, 0) : nullptr);
  if (!cut || (*alpha && !cutAlpha)) return ZV_ERR_OUT_OF_MEMORY;
  const zvPlane* from = alpha->get();
  for (int32_t row = 0; row < h; row++) {
    // Pixel rows are 4 bytes per pixel and tightly packed, while alpha rows follow each plane's
    // BytesPerRow.
    std::memcpy(cut.get() + (size_t)row * w * 4, pixels->get() + ((size_t)(o.y + row) * *width + o.x) * 4,
                (size_t)w * 4);
    if (cutAlpha)
      std::memcpy(cutAlpha->Planes[0] + (size_t)row * cutAlpha->BytesPerRow,
                  from->Planes[0] + (size_t)(o.y + row) * from->BytesPerRow + o.x, (size_t)w);
  }
  *pixels = std::move(cut);
  *alpha = std::move(cutAlpha);
  *width = w;
  *height = h;
  return 0;
}

// The level is clamped to 0..255. An existing alpha channel is scaled row by row by the level.
// Otherwise a new plane is filled with the level, including any padding bytes of each row.
static int32_t ApplyGlobalAlpha(int32_t level, zvOwnedPlane* alpha, int32_t width, int32_t height) {
  if (level < 0) level = 0;
  if (level > 255) level = 255;
  if (zvPlane* a = alpha->get()) {
    for (int32_t row = 0; row < height; row++) {
      uint8_t* p = a->Planes[0] + (size_t)row * a->BytesPerRow;
      ScaleAlphaPlane(p, p, level, width, 1);
    }
    return 0;
  }
  alpha->reset(AllocChunkyPlane(width, height, 0));
  if (!*alpha) return ZV_ERR_OUT_OF_MEMORY;
  std::memset((*alpha)->Planes[0], level, (size_t)(*alpha)->BytesPerRow * (size_t)height);
  return 0;
}

int32_t LoadOptionPicture(const char* file, int preloading, int32_t pen, int32_t makeKey, int32_t loadAlpha,
                          int32_t cacheAlpha, const std::string& cache, const std::string& cachedLoad,
                          zvLoadedPicture* out) {
  *out = zvLoadedPicture{nullptr, nullptr, 0, 0, -1};
  int32_t code;
  // Alpha is also loaded when the picture is cached with cacheAlpha, so the cache entry holds the
  // alpha even when the brush will drop it.
  bool wantAlpha = loadAlpha != 0 || (!cache.empty() && cacheAlpha != 0);
  // A cached load takes alpha only when loadAlpha is set, and it leaves the key at -1, since only
  // LoadPictureDT reports a key.
  if (preloading && !cachedLoad.empty()) {
    code = LoadFromGfxCache(cachedLoad.c_str(), loadAlpha, &out->width, &out->height, &out->pixels,
                            loadAlpha ? &out->alpha : nullptr);
  } else {
    code = LoadPictureDT(file, nullptr, pen, makeKey, wantAlpha, &out->pixels, &out->alpha, nullptr, &out->key,
                         &out->width, &out->height);
  }
  if (code != 0) return code;
  if (preloading && !cache.empty()) {
    code = StoreInGfxCache(cache.c_str(), out->width, out->height, out->pixels, out->alpha);
    // The alpha is dropped after storing when cacheAlpha is set, or when storing failed. On
    // failure the pixels are freed too, so an error return leaves nothing allocated.
    if (cacheAlpha || code != 0) {
      FreePlane(out->alpha);
      out->alpha = nullptr;
    }
    if (code != 0) {
      FreeARGB(out->pixels);
      out->pixels = nullptr;
    }
  }
  return code;
}

VmCommandResult LoadBrush(VmThread* L) {
  // The argument count is taken before any check, because ReadOptions chooses its form from it.
  int args = VmGetTop(L);
  CheckArgCount(L, 2, 5);
  int32_t id = CheckIntArg(L, 1);
  std::string file = CheckFileNameArg(L, 2);
  // The brush of the number goes first: a load that fails after this leaves
  // it freed.
  int32_t code = ClearBrushNumber(id);
  if (code != 0) return code;
  ShowStatusLine(LookupCatalogText(MSG_LOADING_BRUSH), file.c_str(), 1);
  BrushLoadOptions o;
  if ((code = ReadOptions(L, args, &o)) != 0) return code;
  int32_t preloading = 0;
  // When preloading, the brush keeps deferred ARGB pixels, because there is no display to convert
  // them for yet.
  GetAttribute(L, ZVA_PRELOADING, &preloading);
  zvLoadedPicture picture{};
  code = LoadOptionPicture(file.c_str(), preloading, o.pen, o.makeKey, o.loadAlpha, o.cacheAlpha, o.cache,
                           o.cachedLoad, &picture);
  if (code != 0) return code;
  // From here on the owners free the pixels and alpha on every early return.
  zvOwnedARGB pixels(picture.pixels);
  zvOwnedPlane alpha(picture.alpha);
  int32_t width = picture.width, height = picture.height, key = picture.key;
  if ((code = CutPicture(o, &pixels, &alpha, &width, &height)) != 0) return code;
  if (o.globalAlpha != -1 && (code = ApplyGlobalAlpha(o.globalAlpha, &alpha, width, height)) != 0) return code;
  // A key found in the picture file takes precedence over the transparency option.
  int32_t transparency = key != -1 ? key : o.transparency;
  // The brush record takes the graphics, or frees them when it cannot be made.
  if (preloading) {
    code = AddBrushRecord(id, width, height, pixels.release(), nullptr, transparency, nullptr, alpha.release());
  } else {
    zvBitmap* bitmap = nullptr;
    zvPlane* mask = nullptr;
    // A brush has a mask or an alpha channel, never both.
    code = ARGBToBitmap(pixels.get(), alpha ? -1 : transparency, width, height, &bitmap, &mask);
    // The ARGB pixels are freed after conversion whether or not it succeeded.
    pixels.reset();
    if (code != 0) return code;
    code = AddBrushRecord(id, width, height, nullptr, bitmap, transparency, mask, alpha.release());
  }
  // The status line is completed only on success.
  if (code == 0) ShowStatusDone();
  return code;
}
