// BlitRect of a whole 1920x1080 picture into the display's back store,
// plain and clipped by a shaped region of 8 rectangles, beside memcpy of the
// same bytes. The ratios are BlitRect time / memcpy time of the same run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "gfx/plane.h"
#include "gfx/raster.h"
#include "objects/blit_rect.h"
#include "objects/clip_region.h"
#include "objects/draw_target.h"

namespace {

const int32_t W = 1920, H = 1080;

// Built once and shared by both BlitRect benchmarks. It sets up background 1 as the display
// target, brush 1 as a picture of 8-row stripes, and clip region 1 shaped by brush 2's mask.
struct Scene {
  zvBrush* picture = nullptr;
  Scene() {
    AddBGPicRecord(1, W, H, nullptr, AllocScreenBitmap(W, H), nullptr, -1, nullptr);
    DisplayBackStore = AllocScreenBitmap(W, H);
    SetDisplayTarget(1);
    zvBitmap* bm = AllocScreenBitmap(W, H);
    // The stripe colour is y * 0x010203 kept to 24 bits, so y = 8 gives 0x081018.
    for (int32_t y = 0; y < H; y += 8) FillRectRGB(bm, 0, y, W, 8, (uint32_t)(y * 0x010203) & 0xFFFFFF);
    AddBrushRecord(1, W, H, nullptr, bm, -1, nullptr, nullptr);
    picture = FindBrush(1);
    // The shape: 8 rectangles, two rows of four.
    zvBitmap* shapeBm = AllocScreenBitmap(W, H);
    zvPlane* mask = AllocMaskPlane(shapeBm, W, H, 1);
    for (int r = 0; r < 8; r++) {
      // Rectangle r sits in column r % 4 and row r / 4, with a 16-pixel margin, and each is 448 x
      // 508. For example, r = 5 starts at (496, 556).
      int32_t x0 = (r % 4) * (W / 4) + 16, y0 = (r / 4) * (H / 2) + 16;
      for (int32_t y = y0; y < y0 + H / 2 - 32; y++)
        for (int32_t x = x0; x < x0 + W / 4 - 32; x++) SetMaskBit(mask->Planes[0] + (size_t)y * mask->BytesPerRow, x, true);
    }
    AddBrushRecord(2, W, H, nullptr, shapeBm, 0xAFC0DE, mask, nullptr);
    CreateClipRegionRecord(1, ZV_REGION_SHAPE, 0, 0, 0, 0, 2);
  }
};

// Function-static, so the scene is made on first use and kept for the rest of the process.
Scene& TheScene() {
  static Scene scene;
  return scene;
}

void Blit(benchmark::State& state, bool shaped) {
  Scene& s = TheScene();
  // Reset after the loop, so a plain run that follows is not clipped.
  CurrentTarget->clipRegion = shaped ? FindClipRegion(1) : nullptr;
  const zvBrush* b = s.picture;
  for (auto _ : state) {
    BlitRect({.source = b->bitmap, .destination = DisplayBackStore, .area = {.width = W, .height = H,
              .sourceWidth = W, .sourceHeight = H, .destWidth = W, .destHeight = H}});
    benchmark::ClobberMemory();
  }
  CurrentTarget->clipRegion = nullptr;
  // Counts all 1920x1080 pixels at 4 bytes, as memcpy does, even though the shape covers only 8 x
  // 448 x 508 = 1820672 of the 2073600 pixels.
  state.SetBytesProcessed(int64_t(state.iterations()) * W * H * 4);
}

void BM_BlitRectPlain(benchmark::State& state) { Blit(state, false); }
void BM_BlitRectShaped8(benchmark::State& state) { Blit(state, true); }

void BM_Memcpy(benchmark::State& state) {
  size_t n = (size_t)W * H * 4;
  std::vector<uint8_t> a(n, 1), b(n, 2);
  for (auto _ : state) {
    memcpy(b.data(), a.data(), n);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * (int64_t)n);
}

BENCHMARK(BM_Memcpy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BlitRectPlain)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BlitRectShaped8)->Unit(benchmark::kMicrosecond);

}  // namespace
