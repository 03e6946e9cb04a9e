// The graphics cache: decoded pictures (ARGB and an optional alpha plane)
// kept under their file names while the preload list runs, so that brushes
// cut from one picture file decode it once.
#pragma once

#include <cstdint>

#include "gfx/bitmap.h"

enum : int32_t { ZV_GFX_CACHE_NAME_SIZE = 1024 };

struct zvGfxCacheEntry {
  zvGfxCacheEntry* next;
  char name[ZV_GFX_CACHE_NAME_SIZE];  // longer names are cut to 1023 characters
  int32_t width, height;
  uint8_t* picture;  // ARGB, owned
  zvPlane* alpha;    // 8-bit, owned, or null
};

extern zvGfxCacheEntry* GfxCacheList;

// Stores copies of the pixels and alpha plane. 0 or 1000.
int32_t StoreInGfxCache(const char* name, int32_t width, int32_t height, const uint8_t* pixels,
                        const zvPlane* alpha);
// Hands out copies of the first entry of the name (without regard to case).
// 0, 1000, or 1245 when there is none or alpha is wanted and none is kept.
int32_t LoadFromGfxCache(const char* name, int wantAlpha, int32_t* width, int32_t* height, uint8_t** pixels,
                         zvPlane** alpha);
void FreeGfxCache();
