// The graphics cache: copies in and out, names without regard to case,
// alpha wanted where none is kept.
#include <gtest/gtest.h>

#include <cstring>

#include "base/error_codes.h"
#include "gfx/argb.h"
#include "gfx/gfx_cache.h"
#include "gfx/plane.h"

namespace {

class GfxCache : public ::testing::Test {
 protected:
  // The cache is global, so it is freed after each test and no entries carry over.
  void TearDown() override { FreeGfxCache(); }
};

TEST_F(GfxCache, StoresCopiesAndHandsOutCopies) {
  uint8_t* argb = AllocARGB(3, 2);
  // Word i is i << 24 | 0x102030, so word 5 reads 0x05102030.
  for (int i = 0; i < 6; i++) SetARGBWord(argb, i, 0x01000000u * i + 0x00102030u);
  zvPlane* alpha = AllocChunkyPlane(3, 2, 1);
  alpha->Planes[0][4] = 99;
  ASSERT_EQ(StoreInGfxCache("Pics/Sheet.PNG", 3, 2, argb, alpha), 0);
  ASSERT_EQ(StoreInGfxCache("plain.iff", 3, 2, argb, nullptr), 0);
  // The caller's own pixels may change or go: the cache kept copies.
  SetARGBWord(argb, 0, 0xDEADBEEF);
  FreeARGB(argb);
  FreePlane(alpha);

  struct Case {
    const char* name;
    int wantAlpha;
    int32_t code;
  } cases[] = {{"pics/sheet.png", 1, 0}, {"PICS/SHEET.PNG", 0, 0}, {"plain.iff", 0, 0},
               {"plain.iff", 1, ZV_ERR_GFX_CACHE}, {"pics/sheet.pn", 0, ZV_ERR_GFX_CACHE}, {"", 0, ZV_ERR_GFX_CACHE}};
  for (const Case& c : cases) {
    int32_t w = 0, h = 0;
    uint8_t* px = nullptr;
    zvPlane* a = nullptr;
    ASSERT_EQ(LoadFromGfxCache(c.name, c.wantAlpha, &w, &h, &px, &a), c.code) << c.name;
    if (c.code != 0) {
      // A failed load leaves the pixel pointer null.
      EXPECT_EQ(px, nullptr);
      continue;
    }
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(ARGBWord(px, 0), 0x00102030u);
    EXPECT_EQ(ARGBWord(px, 5), 0x05102030u);
    if (c.wantAlpha) {
      ASSERT_NE(a, nullptr);
      EXPECT_EQ(a->Planes[0][4], 99);
      a->Planes[0][4] = 1;  // a copy: the next load still sees 99
    } else {
      EXPECT_EQ(a, nullptr);
    }
    FreeARGB(px);
    FreePlane(a);
  }
}

TEST_F(GfxCache, LongNamesAreCutToTheField) {
  std::string longName(1500, 'a');
  uint8_t* argb = AllocARGB(1, 1);
  SetARGBWord(argb, 0, 7);
  ASSERT_EQ(StoreInGfxCache(longName.c_str(), 1, 1, argb, nullptr), 0);
  FreeARGB(argb);
  // The 1500-character name is stored cut to 1023 characters.
  EXPECT_EQ(std::strlen(GfxCacheList->name), 1023u);
  int32_t w, h;
  uint8_t* px = nullptr;
  // Loading with the full long name still finds the entry, so the lookup cuts the name the same
  // way.
  ASSERT_EQ(LoadFromGfxCache(longName.c_str(), 0, &w, &h, &px, nullptr), 0);
  FreeARGB(px);
}

}  // namespace
