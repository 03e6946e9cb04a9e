// The graphics cache list.
#include "gfx/gfx_cache.h"

#include <cstdlib>
#include <cstring>

#include "base/error_codes.h"
#include "base/name_case.h"
#include "gfx/argb.h"
#include "gfx/plane.h"

// Head of a singly linked list of entries, each owning its picture and alpha copies. Stores append
// at the tail, so a lookup meets the earliest stored entry of a name first. FreeGfxCache empties
// it.
zvGfxCacheEntry* GfxCacheList = nullptr;

static uint8_t* CopyARGB(const uint8_t* pixels, int32_t width, int32_t height) {
  uint8_t* copy = AllocARGB(width, height);
  // Copies width * height * 4 bytes, one ARGB pixel being four bytes. The product is formed in
  // size_t so large sides do not overflow int32 arithmetic.
  if (copy != nullptr) std::memcpy(copy, pixels, (size_t)width * (size_t)height * 4);
  return copy;
}

static zvPlane* CopyAlpha(const zvPlane* alpha, int32_t width, int32_t height) {
  zvPlane* copy = AllocChunkyPlane(width, height, 0);
  if (copy == nullptr) return nullptr;
  for (int32_t y = 0; y < height; y++) {
    // Copies row by row because the source plane's BytesPerRow may differ from the new plane's.
    // Only the first width bytes of each row are taken.
    std::memcpy(copy->Planes[0] + (size_t)y * copy->BytesPerRow, alpha->Planes[0] + (size_t)y * alpha->BytesPerRow,
                (size_t)width);
  }
  return copy;
}

int32_t StoreInGfxCache(const char* name, int32_t width, int32_t height, const uint8_t* pixels,
                        const zvPlane* alpha) {
  if (pixels == nullptr || !BitmapSizeAllowed(width, height)) return ZV_ERR_OUT_OF_MEMORY;
  // The alpha plane must cover at least width x height, so CopyAlpha reads only inside it.
  if (alpha != nullptr && (alpha->Width < width || alpha->Height < height)) return ZV_ERR_OUT_OF_MEMORY;
  zvGfxCacheEntry* e = (zvGfxCacheEntry*)std::calloc(1, sizeof(zvGfxCacheEntry));
  uint8_t* copy = e != nullptr ? CopyARGB(pixels, width, height) : nullptr;
  zvPlane* alphaCopy = copy != nullptr && alpha != nullptr ? CopyAlpha(alpha, width, height) : nullptr;
  // On any failed allocation everything made so far is freed. alphaCopy is always null on this
  // path, so nothing leaks.
  if (copy == nullptr || (alpha != nullptr && alphaCopy == nullptr)) {
    FreeARGB(copy);
    std::free(e);
    return ZV_ERR_OUT_OF_MEMORY;
  }
  // calloc zeroed the name, so copying at most 1023 characters always leaves a terminating zero.
  std::strncpy(e->name, name, ZV_GFX_CACHE_NAME_SIZE - 1);
  e->width = width;
  e->height = height;
  e->picture = copy;
  e->alpha = alphaCopy;
  // Walking through the link pointers treats an empty and a filled list alike. A duplicate name is
  // appended, not replaced.
  zvGfxCacheEntry** link = &GfxCacheList;
  while (*link != nullptr) link = &(*link)->next;
  *link = e;
  return 0;
}

static bool SameName(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; a++, b++) {
    if (NameLowerCase((unsigned char)*a) != NameLowerCase((unsigned char)*b)) return false;
  }
  // Both strings must end together, so "pic" and "picture" differ.
  return *a == *b;
}

int32_t LoadFromGfxCache(const char* name, int wantAlpha, int32_t* width, int32_t* height, uint8_t** pixels,
                         zvPlane** alpha) {
  char key[ZV_GFX_CACHE_NAME_SIZE] = {};
  // The key is cut to 1023 characters like stored names, so an overlong name still matches its
  // stored form.
  std::strncpy(key, name, ZV_GFX_CACHE_NAME_SIZE - 1);
  for (zvGfxCacheEntry* e = GfxCacheList; e != nullptr; e = e->next) {
    if (!SameName(e->name, key)) continue;
    // An entry without alpha is an error when alpha is wanted; there is no fallback to a later
    // entry.
    if (wantAlpha && e->alpha == nullptr) return ZV_ERR_GFX_CACHE;
    uint8_t* copy = CopyARGB(e->picture, e->width, e->height);
    if (copy == nullptr) return ZV_ERR_OUT_OF_MEMORY;
    zvPlane* alphaCopy = nullptr;
    if (wantAlpha) {
      alphaCopy = CopyAlpha(e->alpha, e->width, e->height);
      if (alphaCopy == nullptr) {
        FreeARGB(copy);
        return ZV_ERR_OUT_OF_MEMORY;
      }
    }
    *width = e->width;
    *height = e->height;
    *pixels = copy;
    // When alpha is null, only the pixels and size are handed out.
    if (alpha != nullptr) *alpha = alphaCopy;
    return 0;
  }
  return ZV_ERR_GFX_CACHE;
}

void FreeGfxCache() {
  while (GfxCacheList != nullptr) {
    zvGfxCacheEntry* e = GfxCacheList;
    // The entry is unlinked before it is freed, so the list is always valid and ends empty and
    // reusable.
    GfxCacheList = e->next;
    FreeARGB(e->picture);
    FreePlane(e->alpha);
    std::free(e);
  }
}
