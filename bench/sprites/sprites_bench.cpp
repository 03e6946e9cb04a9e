// Sprites: 500 sprites of 32x32 with masks on a 1920x1080 display, every one
// moved a few pixels each frame (PlaceSprite, which recomposes the union of
// its old and new rectangle and copies it to the window). Beside it, the
// bare work of the same frame: every sprite's old rectangle restored from
// the background by memcpy, then every sprite drawn at its new place
// through its mask.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/pixels/beside.h"
#include "bench/pixels/bench_pictures.h"
#include "gfx/plane.h"
#include "gfx/raster.h"
#include "objects/draw_target.h"
#include "objects/layer_store.h"
#include "objects/sprite_store.h"

namespace {

constexpr int32_t kWidth = 1920, kHeight = 1080, kSide = 32, kSprites = 500;

using Position = BenchPosition;

std::vector<Position> StartPositions() { return BenchPositions(kSprites, kWidth, kHeight, kSide); }

void Move(Position* q) {
  q->x = (q->x + 3) % (kWidth - kSide);
  q->y = (q->y + 2) % (kHeight - kSide);
}

struct ZvScene {
  std::vector<Position> positions = StartPositions();
  zvBitmap* window;
  ZvScene() {
    SetScreenPixelFormat(11);
    AddBGPicRecord(1, kWidth, kHeight, nullptr, BenchBitmap(11, kWidth, kHeight), nullptr, -1, nullptr);
    DisplayBackStore = BenchBitmap(11, kWidth, kHeight);
    window = BenchBitmap(11, kWidth, kHeight);
    SetWindowBitmap(window, 0, 0);
    SetDisplayTarget(1);
    for (int32_t i = 0; i < kSprites; i++) {
      zvSprite* s = NewSprite(i + 1, kSide, kSide, 1, -1);
      s->frameBitmaps[0] = BenchBitmap(11, kSide, kSide);
      s->frameMasks[0] = BenchMask(kSide, kSide, false);
      LinkSprite(s);
      PlaceSprite(i + 1, positions[i].x, positions[i].y, 1);
    }
  }
  ~ZvScene() {
    FreeAllSprites();
    FreeAllBGPics();
    DisposeBitmap(DisplayBackStore);
    DisplayBackStore = nullptr;
    SetWindowBitmap(nullptr, 0, 0);
    DisposeBitmap(window);
    CloseLayersLibrary();
    ResetDrawTarget();
  }
  void Frame() {
    for (int32_t i = 0; i < kSprites; i++) {
      Move(&positions[i]);
      PlaceSprite(i + 1, positions[i].x, positions[i].y, 1);
    }
  }
};

struct BareScene {
  std::vector<Position> positions = StartPositions();
  std::vector<uint32_t> background, screen, sprite;
  std::vector<uint8_t> mask;  // one byte per pixel
  BareScene() : background(size_t(kWidth) * kHeight), sprite(size_t(kSide) * kSide), mask(size_t(kSide) * kSide) {
    for (int32_t y = 0; y < kHeight; y++)
      for (int32_t x = 0; x < kWidth; x++) background[size_t(y) * kWidth + x] = BenchColour(x, y);
    screen = background;
    zvPlane* m = BenchMask(kSide, kSide, false);
    for (int32_t y = 0; y < kSide; y++)
      for (int32_t x = 0; x < kSide; x++) {
        sprite[size_t(y) * kSide + x] = BenchColour(x, y);
        mask[size_t(y) * kSide + x] = MaskBit(m->Planes[0] + size_t(y) * m->BytesPerRow, x) ? 0xFF : 0;
      }
    FreeMaskPlane(m);
    for (const Position& p : positions) Draw(p);
  }
  void Restore(const Position& p) {
    for (int32_t row = 0; row < kSide; row++) {
      size_t at = size_t(p.y + row) * kWidth + p.x;
      std::memcpy(&screen[at], &background[at], kSide * 4);
    }
  }
  void Draw(const Position& p) {
    for (int32_t row = 0; row < kSide; row++) {
      uint32_t* d = &screen[size_t(p.y + row) * kWidth + p.x];
      const uint32_t* s = &sprite[size_t(row) * kSide];
      const uint8_t* m = &mask[size_t(row) * kSide];
      for (int32_t x = 0; x < kSide; x++) d[x] = m[x] ? s[x] : d[x];
    }
  }
  void Frame() {
    for (const Position& p : positions) Restore(p);
    for (Position& p : positions) {
      Move(&p);
      Draw(p);
    }
  }
};

void BM_SpriteFrame(benchmark::State& state) {
  ZvScene ours;
  BareScene peer;
  TimeBeside(state, "bare", [&] { ours.Frame(); }, [&] { peer.Frame(); });
  state.SetLabel("500 masked 32x32 sprites moved on 1920x1080");
}
BENCHMARK(BM_SpriteFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
