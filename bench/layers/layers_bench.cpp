// The layer compositor: a 1920x1080 display with 20, 200, 2000 or 20000
// layers of 64x64 brushes with alpha; each run moves one layer and
// recomposes the union of its old and new rectangle: into the work bitmap
// (RedrawRect), or as the refresh of a moved layer shows it, in the window
// (RefreshRect). Beside it, pixman composes the same layers (premultiplied
// a8r8g8b8, OVER) over the same background into the same rectangles, moved
// the same way.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <vector>

#include "bench/pixels/beside.h"
#include "bench/pixels/bench_pictures.h"
#include "gfx/plane.h"
#include "objects/draw_target.h"
#include "objects/layer_store.h"

namespace {

// The brushes are shared: layer i draws brush i % kBrushes + 1, so 8 bitmaps serve up to 20000
// layers.
constexpr int32_t kWidth = 1920, kHeight = 1080, kSide = 64, kBrushes = 8;

using Position = BenchPosition;

// Both scenes call this, so they start from the same fixed positions.
std::vector<Position> StartPositions(int32_t count) { return BenchPositions(count, kWidth, kHeight, kSide); }

// Moves layer k a step; returns the union of its old and new rectangle.
void Step(std::vector<Position>& p, int64_t run, int32_t* x, int32_t* y, int32_t* w, int32_t* h) {
  // Layers move in turn (run modulo count) and wrap inside the display. From (1850, 1010), x
  // becomes 1857 % 1856 = 1 and y becomes 1015, so the union is x = 1, w = 1913, nearly the full
  // width.
  Position& q = p[size_t(run % int64_t(p.size()))];
  Position old = q;
  q.x = (q.x + 7) % (kWidth - kSide);
  q.y = (q.y + 5) % (kHeight - kSide);
  *x = std::min(old.x, q.x);
  *y = std::min(old.y, q.y);
  *w = std::max(old.x, q.x) + kSide - *x;
  *h = std::max(old.y, q.y) + kSide - *y;
}

// Builds our scene in the player's globals: background picture 1, display target 1, the back
// store, the window bitmap, and eight brushes with the round alpha plane. It then adds count brush
// layers. The destructor frees and resets those same globals.
struct ZvScene {
  std::vector<Position> positions;
  std::vector<zvLayer*> layers;  // by number, so that finding one costs nothing
  zvBitmap* window;
  explicit ZvScene(int32_t count) : positions(StartPositions(count)) {
    SetScreenPixelFormat(11);
    AddBGPicRecord(1, kWidth, kHeight, nullptr, BenchBitmap(11, kWidth, kHeight), nullptr, -1, nullptr);
    DisplayBackStore = BenchBitmap(11, kWidth, kHeight);
    window = BenchBitmap(11, kWidth, kHeight);
    SetWindowBitmap(window, 0, 0);
    SetDisplayTarget(1);
    DrawTarget.layersOn = 1;
    for (int32_t i = 0; i < kBrushes; i++)
      AddBrushRecord(i + 1, kSide, kSide, nullptr, BenchBitmap(11, kSide, kSide), -1, nullptr,
                     BenchAlphaPlane(kSide, kSide, false));
    for (int32_t i = 0; i < count; i++)
      AddLayer(OBJ_BRUSH, i % kBrushes + 1, positions[i].x, positions[i].y, kSide, kSide, nullptr, nullptr,
               nullptr, nullptr);
    // layers[k] is used as the layer made from positions[k]. That holds while the target's list
    // keeps the order of the AddLayer calls.
    for (zvLayer* l = CurrentTarget->layers.first; l != nullptr; l = l->next) layers.push_back(l);
  }
  ~ZvScene() {
    FreeAllBrushes();
    FreeAllBGPics();
    DisposeBitmap(DisplayBackStore);
    DisplayBackStore = nullptr;
    SetWindowBitmap(nullptr, 0, 0);
    DisposeBitmap(window);
    CloseLayersLibrary();
    ResetDrawTarget();
  }
  // Step moves positions[k] first. SetLayerRect then gives layers[k] that new place before the
  // union of the old and new rectangles is redrawn.
  void Run(int64_t run, bool inWindow) {
    int32_t x, y, w, h;
    Step(positions, run, &x, &y, &w, &h);
    size_t k = size_t(run % int64_t(positions.size()));
    SetLayerRect(CurrentTarget, layers[k], positions[k].x, positions[k].y, kSide, kSide);
    if (inWindow) RefreshRect(CurrentTarget, nullptr, x, y, w, h);
    else RedrawRect(CurrentTarget, x, y, w, h, 0);
  }
};

// The same scene for pixman. The images wrap the vectors' words in place, so the vectors must
// outlive them. The destructor body unrefs the images before the members are destroyed.
struct PixmanScene {
  std::vector<Position> positions;
  std::vector<uint32_t> backgroundWords, workWords, brushWords;
  pixman_image_t* background;
  pixman_image_t* work;
  pixman_image_t* brush;
  explicit PixmanScene(int32_t count)
      : positions(StartPositions(count)), brushWords(BenchPremultiplied(kSide, kSide, false)) {
    // The background is grey 0x808080; x8r8g8b8 ignores the top byte.
    backgroundWords.assign(size_t(kWidth) * kHeight, 0x00808080);
    workWords.assign(size_t(kWidth) * kHeight, 0);
    background = pixman_image_create_bits(PIXMAN_x8r8g8b8, kWidth, kHeight, backgroundWords.data(), kWidth * 4);
    work = pixman_image_create_bits(PIXMAN_x8r8g8b8, kWidth, kHeight, workWords.data(), kWidth * 4);
    brush = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSide, kSide, brushWords.data(), kSide * 4);
  }
  ~PixmanScene() {
    pixman_image_unref(background);
    pixman_image_unref(work);
    pixman_image_unref(brush);
  }
  void Run(int64_t run) {
    int32_t x, y, w, h;
    Step(positions, run, &x, &y, &w, &h);
    // Each run first copies the background over the union rectangle. It then tests every one of
    // the count layers and composes, in position order, each one that overlaps the rectangle.
    pixman_image_composite32(PIXMAN_OP_SRC, background, nullptr, work, x, y, 0, 0, x, y, w, h);
    for (const Position& p : positions) {
      // Clips the layer to the rectangle. A rectangle at x 100 with w 71 and a layer at x 150 give
      // ox 150 and ow min(171, 214) - 150 = 21, read from brush column 0.
      int32_t ox = std::max(x, p.x), oy = std::max(y, p.y);
      int32_t ow = std::min(x + w, p.x + kSide) - ox, oh = std::min(y + h, p.y + kSide) - oy;
      if (ow <= 0 || oh <= 0) continue;
      pixman_image_composite32(PIXMAN_OP_OVER, brush, nullptr, work, ox - p.x, oy - p.y, 0, 0, ox, oy, ow, oh);
    }
  }
};

void TimeScenes(benchmark::State& state, bool inWindow) {
  int32_t count = int32_t(state.range(0));
  ZvScene ours(count);
  PixmanScene peer(count);
  // The run counters are separate. TimeBeside spends run 0 of each on its untimed first call, and
  // after that both timed loops move the layers in the same order.
  int64_t ourRun = 0, peerRun = 0;
  TimeBeside(state, "pixman", [&] { ours.Run(ourRun++, inWindow); }, [&] { peer.Run(peerRun++); });
  char label[64];
  snprintf(label, sizeof label, "%d layers of 64x64 alpha on 1920x1080", count);
  state.SetLabel(label);
}
void BM_LayerRedraw(benchmark::State& state) { TimeScenes(state, false); }
void BM_LayerRefreshInWindow(benchmark::State& state) { TimeScenes(state, true); }
BENCHMARK(BM_LayerRedraw)->Arg(20)->Arg(200)->Arg(2000)->Arg(20000)->ArgName("layers")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LayerRefreshInWindow)
    ->Arg(20)
    ->Arg(200)
    ->Arg(2000)
    ->Arg(20000)
    ->ArgName("layers")
    ->Unit(benchmark::kMicrosecond);

}  // namespace
