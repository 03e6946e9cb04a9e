// The layer index: on random stacks of layers changed in every way a layer
// changes, redraws that ask the index give the pixels of a plain walk of the
// list (and the same straight in the window), and the index names exactly
// the layers that overlap a rectangle, in list order.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <random>
#include <vector>

#include "gfx/plane.h"
#include "gfx/raster.h"
#include "objects/draw_target.h"
#include "objects/layer_index.h"
#include "objects/layer_store.h"
#include "objects/support/store_fixture.h"

namespace {

// Brush ids 1 to kBrushes.
enum : int32_t { kBrushes = 4 };

struct StackCase {
  const char* name;
  uint32_t seed;
  int32_t width, height;  // the picture
  int32_t layers, steps;  // layers made first, then random changes
  int32_t largest;        // the largest layer side
  bool far;               // some rectangles near the ends of 32 bits
};

// The largest layer side is 400, so brush 4 at 500 is larger than any layer.
const StackCase kStacks[] = {
    {"many_small_layers", 1, 160, 100, 120, 300, 40, false},
    {"few_large_layers", 2, 160, 100, 12, 200, 400, false},
    {"mixed_sizes_and_far_rectangles", 3, 160, 100, 60, 300, 200, true},
    {"tall_thin_picture", 4, 9, 300, 40, 200, 80, true},
    {"one_pixel_picture", 5, 1, 1, 10, 60, 3, true},
};

// Makes gtest print a case by its name.
void PrintTo(const StackCase& c, std::ostream* os) { *os << c.name; }

class LayerIndexTest : public StoreTest, public ::testing::WithParamInterface<StackCase> {
 protected:
  // RedrawWalksList is global and put back to 0 first. The layers library is closed after the
  // store fixture's own teardown.
  void TearDown() override {
    RedrawWalksList = 0;
    StoreTest::TearDown();
    CloseLayersLibrary();
  }

  // Brushes: opaque, masked, with alpha, and one larger than any layer.
  void MakeBrushes() {
    for (int32_t i = 1; i <= kBrushes; i++) {
      // Brush 4 is 500 on a side, brushes 1 to 3 are 37.
      int32_t side = i == kBrushes ? 500 : 37;
      zvBrush* b = MakeBrush(i, side, side, 0x203040u * (uint32_t)i);
      // Each row gets its own colour, which also depends on the brush, so a wrong source row
      // changes the pixels.
      for (int32_t y = 0; y < side; y++) FillRectRGB(b->bitmap, 0, y, side, 1, 0x010203u * (uint32_t)(y + 7 * i));
      if (i == 2) b->mask = MakeMask(b, [](int32_t x, int32_t y) { return (x + y) % 3 != 0; });
      if (i == 3) {
        b->alpha = AllocChunkyPlane(side, side, 1);
        for (int32_t y = 0; y < side; y++)
          for (int32_t x = 0; x < side; x++) b->alpha->Planes[0][(size_t)y * b->alpha->BytesPerRow + x] = uint8_t(x * 7 + y);
      }
    }
  }

  // With far set, one call in eight returns a value at or next to the ends of 32 bits, or -1.
  // Otherwise the result lies in [-40, extent + 40): for extent 160 that is rng % 240 - 40, from
  // -40 to 199.
  int32_t Coordinate(int32_t extent, bool far) {
    if (far && rng() % 8 == 0) {
      const int32_t ends[] = {INT32_MIN, INT32_MIN + 3, INT32_MAX - 2, INT32_MAX, -1};
      return ends[rng() % 5];
    }
    return int32_t(rng() % uint32_t(extent + 80)) - 40;
  }
  int32_t Side(int32_t largest, bool far) {
    // One call in ten gives INT32_MAX or an empty side of 0.
    if (far && rng() % 10 == 0) return rng() % 2 ? INT32_MAX : 0;
    return 1 + int32_t(rng() % uint32_t(largest));
  }

  // Moves by -7 to +7. The sum is taken in 64 bits and clamped, so values near the ends cannot
  // overflow.
  int32_t Nudge(int32_t v) { return (int32_t)std::clamp<int64_t>((int64_t)v + int32_t(rng() % 15) - 7, INT32_MIN, INT32_MAX); }

  // Picks by a position from 1 to count. It needs at least one layer, or the modulo would divide
  // by zero.
  zvLayer* RandomLayer(zvBGPic* p) { return FindLayer(p, 1 + int32_t(rng() % uint32_t(p->layers.count))); }

  void AddRandomLayer(zvBGPic* p, const StackCase& c) {
    // Zeroed by calloc, so the fields not set here start at 0. Removal frees it with std::free.
    auto* l = (zvLayer*)std::calloc(1, sizeof(zvLayer));
    l->kind = OBJ_BRUSH;
    l->id = 1 + int32_t(rng() % kBrushes);
    l->x = Coordinate(c.width, c.far);
    l->y = Coordinate(c.height, c.far);
    l->width = Side(c.largest, c.far);
    l->height = Side(c.largest, c.far);
    // The position runs from 1 to count + 2.
    InsertLayerAt(p, l, 1 + int32_t(rng() % uint32_t(p->layers.count + 2)));
  }

  // One random change of the kinds scripts make.
  void Change(zvBGPic* p, const StackCase& c) {
    // An empty picture gets a new layer instead of a change.
    if (p->layers.count == 0) return AddRandomLayer(p, c);
    zvLayer* l = RandomLayer(p);
    switch (rng() % 10) {
      case 0: AddRandomLayer(p, c); break;
      case 1:  // moved a little
        SetLayerRect(p, l, Nudge(l->x), Nudge(l->y), l->width, l->height);
        break;
      case 2:  // moved far, resized
        SetLayerRect(p, l, Coordinate(c.width, c.far), Coordinate(c.height, c.far), Side(c.largest, c.far),
                     Side(c.largest, c.far));
        break;
      case 3: l->hidden = !l->hidden; break;
      case 4:
        // The old tint is cleared before the new level and colour are set.
        ClearLayerTint(l);
        l->tintLevel = int32_t(rng() % 256);
        l->tintColor = rng() & 0xFFFFFF;
        break;
      case 5: l->transparency = int32_t(rng() % 256); break;
      case 6: {  // reordered
        UnlinkLayer(p, l);
        InsertLayerAt(p, l, 1 + int32_t(rng() % uint32_t(p->layers.count + 2)));
        break;
      }
      case 7: {
        zvLayer* other = RandomLayer(p);
        // A layer is never swapped with itself.
        if (other != l) SwapLayerRecords(p, l, other);
        break;
      }
      case 8:  // removed
        // Contents are freed first, then the layer is unlinked from the list, and only then is the
        // record itself freed.
        FreeLayerContents(l, 1);
        UnlinkLayer(p, l);
        std::free(l);
        break;
      default: l->kind = rng() % 4 == 0 ? OBJ_NOOBJECT : OBJ_BRUSH; break;
    }
  }

  // The rectangle recomposed from the index, from a walk of the list and
  // straight in the window.
  void ExpectSameRedraw(zvBGPic* p, int32_t x, int32_t y, int32_t w, int32_t h) {
    // Indexed redraw first, then the same rectangle by a walk of the list, then a refresh into the
    // window. Both later results must equal the first. The rectangle is cut at the picture's right
    // and bottom edges.
    std::vector<uint32_t> indexed;
    RedrawWalksList = 0;
    RedrawRect(p, x, y, w, h, 0);
    for (int32_t j = y; j < std::min(y + h, p->height); j++)
      for (int32_t i = x; i < std::min(x + w, p->width); i++) indexed.push_back(PixelAt(RedrawBitmap, i, j));
    RedrawWalksList = 1;
    RedrawRect(p, x, y, w, h, 0);
    size_t k = 0;
    for (int32_t j = y; j < std::min(y + h, p->height); j++)
      for (int32_t i = x; i < std::min(x + w, p->width); i++, k++)
        ASSERT_EQ(PixelAt(RedrawBitmap, i, j), indexed[k]) << "at " << i << "," << j;
    RedrawWalksList = 0;
    // RedrawWalksList is back at 0, so the refresh also goes through the index.
    RefreshRect(p, nullptr, x, y, w, h);
    k = 0;
    for (int32_t j = y; j < std::min(y + h, p->height); j++)
      for (int32_t i = x; i < std::min(x + w, p->width); i++, k++)
        ASSERT_EQ(PixelAt(window, i, j), indexed[k]) << "window at " << i << "," << j;
  }

  // Seeded from the case, so each run replays the same stack and changes.
  std::mt19937 rng;
};

TEST_P(LayerIndexTest, RedrawsGiveThePixelsOfAPlainWalk) {
  const StackCase& c = GetParam();
  rng.seed(c.seed);
  zvBGPic* p = OpenTestWindow(c.width, c.height, 0x405060);
  DrawTarget.layersOn = 1;
  MakeBrushes();
  for (int32_t i = 0; i < c.layers; i++) AddRandomLayer(p, c);
  for (int32_t step = 0; step < c.steps; step++) {
    Change(p, c);
    // The index is checked for consistency after every change, before redrawing.
    ASSERT_EQ(CheckLayerIndex(p), 0) << "step " << step;
    int32_t x = int32_t(rng() % uint32_t(c.width)), y = int32_t(rng() % uint32_t(c.height));
    ExpectSameRedraw(p, x, y, 1 + int32_t(rng() % 60), 1 + int32_t(rng() % 60));
    // A failed ASSERT in ExpectSameRedraw leaves only the helper, so the test stops here itself.
    if (HasFatalFailure()) return;
  }
  ExpectSameRedraw(p, 0, 0, c.width, c.height);
}

// The index's answer beside every layer of the list whose rectangle overlaps,
// on pictures too large to draw (coarser finest cells) and after the picture
// changed its size.
TEST_P(LayerIndexTest, NamesExactlyTheLayersThatOverlapInListOrder) {
  const StackCase& base = GetParam();
  // Scale 4000 gives pictures too large to draw, with sizes capped at 1 << 20. For example, 160 x
  // 100 becomes 640000 x 400000, and the tall picture's height of 1200000 is cut to 1048576.
  for (int32_t scale : {1, 4000}) {
    StackCase c = base;
    c.width = (int32_t)std::min<int64_t>((int64_t)base.width * scale, 1 << 20);
    c.height = (int32_t)std::min<int64_t>((int64_t)base.height * scale, 1 << 20);
    c.largest = (int32_t)std::min<int64_t>((int64_t)base.largest * scale, INT32_MAX);
    // The seed differs per scale, so the two passes see different stacks.
    rng.seed(c.seed + (uint32_t)scale);
    // Picture 7 has no bitmap and is freed at the end of each pass, so the id is free again for
    // the next one.
    ASSERT_EQ(AddBGPicRecord(7, c.width, c.height, nullptr, nullptr, nullptr, -1, nullptr), 0);
    zvBGPic* p = FindBGPic(7);
    for (int32_t i = 0; i < c.layers; i++) AddRandomLayer(p, c);
    for (int32_t step = 0; step < c.steps; step++) {
      Change(p, c);
      if (step == c.steps / 2) {
        // Halfway through, the picture's width and height fields are changed directly.
        p->width = std::max(1, p->width / 2 + 3);  // a rescaled picture
        p->height += 5;
      }
      int32_t x = int32_t(rng() % uint32_t(p->width)), y = int32_t(rng() % uint32_t(p->height));
      // The origin lies inside the picture, but w and h can reach far past its edges.
      int32_t w = 1 + int32_t(rng() % uint32_t(c.largest)), h = 1 + int32_t(rng() % uint32_t(c.largest));
      zvLayer* const* found = nullptr;
      int32_t n = FindLayersOver(p, x, y, w, h, &found);
      ASSERT_EQ(CheckLayerIndex(p), 0) << "step " << step;
      // A negative count is taken as no layers.
      std::vector<zvLayer*> expected, got(found, found + std::max(n, 0));
      // x + w can pass INT32_MAX, so the edge is taken in 64 bits and cut to the picture.
      int64_t x2 = std::min<int64_t>((int64_t)x + w, p->width), y2 = std::min<int64_t>((int64_t)y + h, p->height);
      for (zvLayer* l = p->layers.first; l != nullptr; l = l->next) {
        zvLayerBox b = LayerBox(l);
        // The reference ignores hidden and kind, so the index must also name hidden layers and
        // layers of kind OBJ_NOOBJECT whose box is not empty.
        if (b.x1 < b.x2 && b.y1 < b.y2 && b.x1 < x2 && b.x2 > x && b.y1 < y2 && b.y2 > y) expected.push_back(l);
      }
      // The vectors are compared in order, so the index must give the list order too.
      ASSERT_EQ(got, expected) << "step " << step << " picture " << p->width << "x" << p->height;
    }
    EXPECT_EQ(FreeBGPicById(7), 0);
  }
}

// The stack names already use underscores only, so they serve as test names as they are.
INSTANTIATE_TEST_SUITE_P(Stacks, LayerIndexTest, ::testing::ValuesIn(kStacks),
                         [](const ::testing::TestParamInfo<StackCase>& i) { return std::string(i.param.name); });

}  // namespace
