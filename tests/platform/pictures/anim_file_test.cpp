// The anim-file interface and both of its back ends (the IFF ANIM reader and
// the animation datatype), on IFF ANIM files made by the test-side writer
// and animated GIFs made by ImageMagick. Every decoded frame is compared with
// the pens it was written from, through each back end's colour rules.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "gfx/argb.h"
#include "gfx/pixel_convert.h"
#include "pictures/iff_anim.h"
#include "platform/pictures/anim_datatype.h"
#include "platform/pictures/anim_file.h"
#include "player/support/anim_writer.h"
#include "player/support/netpbm.h"
#include "player/support/temp_dir.h"
#include "zv_flavour.h"

namespace {

using Pens = std::vector<uint32_t>;
using Open = int32_t (*)(const char*, zvAnimHandle**, int32_t*, int32_t*, int32_t*);

struct Backend {
  const char* name;
  Open open;
  bool readerColours;  // HAM rows from black with unrepeated nibbles
};
const Backend kReader = {"reader", ReaderOpenAnimFile, true};
const Backend kDatatype = {"datatype", DatatypeOpenAnimFile, false};
const Backend kBackends[] = {kReader, kDatatype};

struct Anim {
  int32_t rc = -1, width = 0, height = 0, frames = 0;
  zvAnimHandle* handle = nullptr;
  Anim(const Backend& b, const std::string& path) { rc = b.open(path.c_str(), &handle, &width, &height, &frames); }
  ~Anim() { CloseAnimFile(handle); }
  // Frame n as words, or empty for no frame.
  std::vector<uint32_t> Frame(int32_t n) const {
    uint8_t* argb = ReadAnimFrame(handle, n);
    std::vector<uint32_t> words;
    if (argb == nullptr) return words;
    for (size_t i = 0; i < (size_t)width * height; i++) words.push_back(ARGBWord(argb, i));
    FreeARGB(argb);
    return words;
  }
};

// A small generator of pens, so that every run of the tests is the same.
struct Lcg {
  uint32_t state;
  uint32_t Next(uint32_t range) {
    state = state * 1103515245u + 12345u;
    return (state >> 16) % range;
  }
};

// Frame k + 1 is frame k with a rectangle repainted: a band of one pen (so
// the deltas hold repeat runs) and scattered pens (literal runs), with rows
// left alone (skips).
std::vector<Pens> MakeFrames(int32_t width, int32_t height, int32_t pens, int32_t count, uint32_t seed) {
  Lcg rng{seed};
  std::vector<Pens> frames(1, Pens((size_t)width * height));
  for (auto& p : frames[0]) p = rng.Next((uint32_t)pens);
  for (int32_t k = 1; k < count; k++) {
    Pens next = frames.back();
    int32_t x0 = (int32_t)rng.Next((uint32_t)width), y0 = (int32_t)rng.Next((uint32_t)height);
    // Narrow enough that pixels right of it stay, wide enough for runs.
    int32_t x1 = x0 + 1 + (int32_t)rng.Next((uint32_t)std::min(width - x0, width / 3 + 3));
    int32_t y1 = y0 + 1 + (int32_t)rng.Next((uint32_t)(height - y0));
    uint32_t band = rng.Next((uint32_t)pens);
    for (int32_t y = y0; y < y1; y++)
      for (int32_t x = x0; x < x1; x++)
        next[(size_t)y * width + x] = (x - x0) % 3 == 0 ? band : rng.Next((uint32_t)pens);
    frames.push_back(next);
  }
  return frames;
}

// A block that walks over a still background and is drawn afresh in each
// frame: what a frame covers the next one gives back, so the frame before
// the last differs from the last where the one before it does not.
std::vector<Pens> MakeWalkingFrames(int32_t width, int32_t height, int32_t pens, int32_t count,
                                    uint32_t seed) {
  Lcg rng{seed};
  Pens background((size_t)width * height);
  for (auto& p : background) p = rng.Next((uint32_t)pens);
  int32_t bw = std::max(1, width / 3), bh = std::max(1, height / 2);
  std::vector<Pens> frames;
  for (int32_t k = 0; k < count; k++) {
    Pens next = background;
    int32_t x0 = (k * (bw / 2 + 1)) % (width - bw + 1), y0 = k % (height - bh + 1);
    for (int32_t y = y0; y < y0 + bh; y++)
      for (int32_t x = x0; x < x0 + bw; x++) {
        uint32_t& p = next[(size_t)y * width + x];
        p = (p + 1 + rng.Next((uint32_t)pens - 1)) % (uint32_t)pens;
      }
    frames.push_back(next);
  }
  return frames;
}

// The colours of pens as each back end shows them.
std::vector<uint32_t> Expected(const Backend& b, const Pens& pens, std::vector<uint32_t> palette,
                               int32_t width, int32_t height, int32_t planes, uint32_t camg) {
  palette.resize(256, 0);
  int32_t ham = (camg & 0x800) ? (planes > 6 ? 8 : 6) : 0;
  if ((camg & 0x80) && ham == 0)
    for (int i = 0; i < 32; i++) palette[32 + i] = palette[i] >> 1 & 0x7F7F7F;
  std::vector<uint32_t> out;
  if (!b.readerColours) {
    std::vector<uint8_t> chunky(pens.begin(), pens.end()), argb(pens.size() * 4);
    PaletteToARGB(chunky.data(), argb.data(), palette.data(), width, height, width, ham);
    for (size_t i = 0; i < pens.size(); i++) out.push_back(ARGBWord(argb.data(), i));
    return out;
  }
  for (int32_t y = 0; y < height; y++) {
    uint32_t r = 0, g = 0, bl = 0;
    for (int32_t x = 0; x < width; x++) {
      uint32_t v = pens[(size_t)y * width + x];
      if (ham == 0) {
        out.push_back(palette[v]);
        continue;
      }
      uint32_t top = ham == 8 ? v >> 6 : v >> 4, low = ham == 8 ? (v & 63) * 4 : (v & 15) * 16;
      if (top == 0) {
        uint32_t e = palette[ham == 8 ? v & 63 : v & 15];
        r = e >> 16 & 0xFF, g = e >> 8 & 0xFF, bl = e & 0xFF;
      } else if (top == 1) {
        bl = low;
      } else if (top == 2) {
        r = low;
      } else {
        g = low;
      }
      out.push_back(r << 16 | g << 8 | bl);
    }
  }
  return out;
}

std::vector<uint32_t> Palette(int32_t n, uint32_t seed) {
  Lcg rng{seed};
  std::vector<uint32_t> p;
  for (int32_t i = 0; i < n; i++) p.push_back(rng.Next(0x10000) << 8 | rng.Next(256));
  return p;
}

struct Case {
  const char* name;
  int32_t width, height, planes, compression, interleave;
  uint32_t camg;
  int32_t frames;
  int32_t paletteSize;   // CMAP entries
  int32_t cmapFrame;     // delta frame that brings a new CMAP, or 0
  bool noOpBytes;
  int32_t masking;
  bool walking = false;  // MakeWalkingFrames instead of MakeFrames
};

const Case kCases[] = {
    {"four_planes_packed_double_buffered", 21, 7, 4, 1, 0, 0, 6, 16, 0, false, 0},
    {"eight_planes_stored_xor", 40, 9, 8, 0, 1, 0, 5, 256, 0, false, 0},
    {"extra_halfbrite", 17, 5, 6, 1, 0, 0x80, 4, 32, 0, false, 0},
    {"ham6_xor", 19, 4, 6, 1, 1, 0x800, 4, 16, 0, false, 0},
    {"ham8_double_buffered", 24, 3, 8, 0, 0, 0x800, 4, 64, 0, false, 0},
    {"ham6_wide", 64, 6, 6, 1, 1, 0x800, 8, 16, 0, false, 0},
    {"byterun1_no_op_bytes", 16, 4, 3, 1, 0, 0, 4, 8, 0, true, 0},
    {"palette_change", 12, 4, 2, 1, 1, 0, 5, 4, 2, false, 0},
    {"mask_rows_dropped", 10, 3, 3, 1, 0, 0, 3, 8, 0, false, 1},
    {"one_pixel", 1, 1, 1, 0, 0, 0, 3, 2, 0, false, 0},
    {"tall_columns", 8, 300, 2, 1, 1, 0, 3, 4, 0, false, 0},
    {"walking_double_buffered", 40, 6, 3, 1, 0, 0, 7, 8, 0, false, 0, true},
    {"walking_xor", 40, 6, 3, 1, 1, 0, 7, 8, 0, false, 0, true},
    {"walking_interleave_two", 40, 6, 3, 1, 2, 0, 7, 8, 0, false, 0, true},
    {"walking_interleave_two_ham8", 48, 5, 8, 0, 2, 0x800, 6, 64, 3, false, 0, true},
    {"walking_interleave_two_one_plane", 33, 4, 1, 0, 2, 0, 5, 2, 0, false, 0, true},
    {"interleave_two_growing", 21, 7, 4, 1, 2, 0, 7, 16, 0, false, 0},
};

struct Written {
  AnimSpec spec;
  std::vector<Pens> frames;
  std::vector<std::vector<uint32_t>> palettes;  // in force at each frame
};

Written MakeAnim(const Case& c) {
  Written w;
  uint32_t pens = 1u << c.planes;
  uint32_t seed = (uint32_t)c.width * 31 + c.planes;
  w.frames = c.walking ? MakeWalkingFrames(c.width, c.height, (int32_t)pens, c.frames, seed)
                       : MakeFrames(c.width, c.height, (int32_t)pens, c.frames, seed);
  IlbmSpec& f = w.spec.first;
  f.width = c.width, f.height = c.height, f.planes = c.planes, f.compression = c.compression;
  f.camg = c.camg, f.noOpBytes = c.noOpBytes, f.masking = c.masking;
  f.palette = Palette(c.paletteSize, (uint32_t)c.frames);
  f.pixels = w.frames[0];
  w.spec.interleave = c.interleave;
  w.spec.frames.assign(w.frames.begin() + 1, w.frames.end());
  std::vector<uint32_t> inForce = f.palette;
  for (int32_t k = 0; k < c.frames; k++) {
    if (k > 0 && k == c.cmapFrame) {
      inForce = Palette(c.paletteSize, 99);
      w.spec.palettes.resize((size_t)k);
      w.spec.palettes[(size_t)k - 1] = inForce;
    }
    w.palettes.push_back(inForce);
  }
  return w;
}

class AnimFrames : public ::testing::TestWithParam<Case> {};

// Every frame, in order twice (the reader wraps round), then jumping back and
// forth, equals its source through both back ends.
TEST_P(AnimFrames, DecodeAsWritten) {
  const Case& c = GetParam();
  Written w = MakeAnim(c);
  TempDir dir;
  std::string path = dir.Write("a.anim", WriteAnim(w.spec));
  std::vector<int32_t> order;
  for (int round = 0; round < 2; round++)
    for (int32_t n = 0; n < c.frames; n++) order.push_back(n);
  for (int32_t n : {c.frames - 1, 0, 2 % c.frames, 1, c.frames - 1, c.frames - 2, 1}) order.push_back(n);
  for (const Backend& b : kBackends) {
    SCOPED_TRACE(b.name);
    Anim a(b, path);
    ASSERT_EQ(a.rc, 0);
    EXPECT_EQ(a.width, c.width);
    EXPECT_EQ(a.height, c.height);
    ASSERT_EQ(a.frames, c.frames);
    for (int32_t n : order) {
      std::vector<uint32_t> want = Expected(b, w.frames[(size_t)n], w.palettes[(size_t)n], c.width,
                                            c.height, c.planes, c.camg);
      ASSERT_EQ(a.Frame(n), want) << "frame " << n;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, AnimFrames, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

AnimSpec SmallSpec(int32_t frames, int32_t planes = 2) {
  Case c = {"small", 16, 4, planes, 1, 0, 0, frames, 1 << planes, 0, false, 0};
  return MakeAnim(c).spec;
}

std::vector<uint8_t> Concat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A FORM ANIM around frame 0's FORM (from the writer) and given frame FORMs.
std::vector<uint8_t> AnimOf(const AnimSpec& spec, const std::vector<std::vector<uint8_t>>& frames) {
  std::vector<uint8_t> chunks = WriteIlbm(spec.first);
  for (const auto& f : frames) chunks = Concat(chunks, f);
  std::vector<uint8_t> file = {'F', 'O', 'R', 'M', 0, 0, 0, 0, 'A', 'N', 'I', 'M'};
  uint32_t size = (uint32_t)chunks.size() + 4;
  for (int i = 0; i < 4; i++) file[4 + i] = (uint8_t)(size >> (24 - 8 * i));
  return Concat(file, chunks);
}

std::vector<uint8_t> Delta(const std::vector<uint8_t>& dlta, int32_t op = 5) {
  return DeltaFrame(AnimHeaderBytes(op, 0), dlta, {});
}

// A DLTA whose plane 0 holds the given column operations (16 x 4 picture:
// 2 byte columns); column 1 has none.
std::vector<uint8_t> PlaneZero(std::vector<uint8_t> column0) {
  std::vector<uint8_t> d(64, 0);
  d[3] = 64;
  d = Concat(d, column0);
  d.push_back(0);
  return d;
}

std::vector<uint8_t> WithBmhd(AnimSpec spec, const std::function<void(std::vector<uint8_t>*)>& edit) {
  std::vector<uint8_t> bytes = WriteAnim(spec);
  // The BMHD is frame 0's first chunk: its data starts at 32.
  std::vector<uint8_t> bmhd(bytes.begin() + 32, bytes.begin() + 52);
  edit(&bmhd);
  std::copy(bmhd.begin(), bmhd.end(), bytes.begin() + 32);
  return bytes;
}

struct OpenCase {
  const char* name;
  std::function<std::vector<uint8_t>()> make;
  int32_t rc;
};

// Files that must not open, and what each back end says.
TEST(AnimFileOpen, RefusesMalformedFiles) {
  AnimSpec three = SmallSpec(3);
  const OpenCase cases[] = {
      {"plain ilbm", [&] { return WriteIlbm(three.first); }, 1063},
      {"empty file", [] { return std::vector<uint8_t>{}; }, 1063},
      {"header only", [] { return std::vector<uint8_t>{'F', 'O', 'R', 'M', 0, 0, 0, 4, 'A', 'N', 'I', 'M'}; }, 1063},
      {"single frame", [&] { return WriteAnim(SmallSpec(1)); }, 1063},
      {"nine planes", [&] { return WithBmhd(three, [](auto* h) { (*h)[8] = 9; }); }, 1063},
      {"no planes", [&] { return WithBmhd(three, [](auto* h) { (*h)[8] = 0; }); }, 1063},
      {"zero width", [&] { return WithBmhd(three, [](auto* h) { (*h)[0] = (*h)[1] = 0; }); }, 1063},
      {"zero height", [&] { return WithBmhd(three, [](auto* h) { (*h)[2] = (*h)[3] = 0; }); }, 1063},
      {"width beyond the limits", [&] { return WithBmhd(three, [](auto* h) { (*h)[0] = 0xFF; }); }, 1063},
      {"large picture, small body",
       [&] { return WithBmhd(three, [](auto* h) { (*h)[0] = (*h)[2] = 0x0F, (*h)[1] = (*h)[3] = 0xA0; }); },
       1063},
      {"no bmhd before body",
       [&] {
         std::vector<uint8_t> b = WriteAnim(three);
         std::copy_n("XXXX", 4, b.begin() + 24);
         return b;
       },
       1063},
      {"dpan count zero",
       [&] {
         AnimSpec s = three;
         s.dpan = 0;
         return WriteAnim(s);
       },
       1063},
      {"junk between frames",
       [&] {
         std::vector<uint8_t> junk;
         AppendChunk(&junk, "JUNK", {1, 2, 3});
         std::vector<uint8_t> b = WriteAnim(three);
         return Concat(b, junk);
       },
       1063},
      {"body cut short",
       [&] {
         std::vector<uint8_t> b = WriteIlbm(three.first);
         b.resize(b.size() - 3);
         return Concat({'F', 'O', 'R', 'M', 0, 0, 0, 0, 'A', 'N', 'I', 'M'}, b);
       },
       1063},
      {"runs that do not fill the body",
       [&] {
         // Only no-op run bytes (-128) in a body that claims ByteRun1.
         std::vector<uint8_t> b = WriteAnim(three);
         size_t body = std::search(b.begin(), b.end(), "BODY", "BODY" + 4) - b.begin();
         size_t length = (size_t)b[body + 6] << 8 | b[body + 7];
         std::fill_n(b.begin() + (long)body + 8, length, 0x80);
         return b;
       },
       1063},
  };
  for (const OpenCase& c : cases) {
    TempDir dir;
    std::string path = dir.Write("bad.anim", c.make());
    for (const Backend& b : kBackends) {
      Anim a(b, path);
      EXPECT_EQ(a.rc, c.rc) << c.name << " (" << b.name << ")";
      EXPECT_EQ(a.handle, nullptr);
    }
  }
  for (const Backend& b : kBackends) EXPECT_EQ(Anim(b, "/nonexistent/a.anim").rc, 1045) << b.name;
}

struct FrameCase {
  const char* name;
  std::vector<uint8_t> frame;  // the FORM of frame 1
  bool decodes;
};

// Malformed deltas fail their frame and nothing else: frame 0 still
// decodes, and asking again fails again.
TEST(AnimFileOpen, MalformedDeltasFailTheirFrame) {
  AnimSpec spec = SmallSpec(1);
  std::vector<uint8_t> noAnhd;
  AppendChunk(&noAnhd, "DLTA", PlaneZero({0}));
  std::vector<uint8_t> offsetPastChunk(64, 0);
  offsetPastChunk[2] = 0x10;
  std::vector<uint8_t> farPlane(64, 0);  // plane 5 of a 2-plane picture
  farPlane[4 * 5 + 3] = 64;
  farPlane = Concat(farPlane, {255, 0x85, 1, 2, 3, 4, 5});
  const FrameCase cases[] = {
      {"literal past the height", Delta(PlaneZero({1, 0x85, 1, 2, 3, 4, 5})), false},
      {"repeat past the height", Delta(PlaneZero({1, 0, 5, 0xFF})), false},
      {"skip then literal past the height", Delta(PlaneZero({2, 3, 0x82, 1, 2})), false},
      {"operations cut short", Delta(PlaneZero({3, 0x81})), false},
      {"offset past the chunk", Delta(offsetPastChunk), false},
      {"table cut short", Delta(std::vector<uint8_t>(40, 0)), false},
      {"operation 3", Delta(PlaneZero({0}), 3), false},
      {"no anim header", WrapForm("ILBM", noAnhd), false},
      {"plane the picture lacks", Delta(farPlane), true},
      {"literal to the last row", Delta(PlaneZero({2, 1, 0x83, 7, 8, 9})), true},
  };
  for (const FrameCase& c : cases) {
    TempDir dir;
    std::vector<uint8_t> second = Delta(PlaneZero({0}));
    std::string path = dir.Write("d.anim", AnimOf(spec, {c.frame, second}));
    for (const Backend& b : kBackends) {
      SCOPED_TRACE(std::string(c.name) + " (" + b.name + ")");
      Anim a(b, path);
      ASSERT_EQ(a.rc, 0);
      std::vector<uint32_t> first = a.Frame(0);
      ASSERT_FALSE(first.empty());
      EXPECT_EQ(!a.Frame(1).empty(), c.decodes);
      EXPECT_EQ(a.Frame(0), first);
      EXPECT_EQ(!a.Frame(1).empty(), c.decodes);
    }
  }
}

TEST(AnimFileOpen, LastFrameCutShortFailsAlone) {
  AnimSpec spec = SmallSpec(3);
  std::vector<uint8_t> bytes = WriteAnim(spec);
  bytes.resize(bytes.size() - 4);
  TempDir dir;
  std::string path = dir.Write("cut.anim", bytes);
  for (const Backend& b : kBackends) {
    Anim a(b, path);
    ASSERT_EQ(a.rc, 0) << b.name;
    EXPECT_FALSE(a.Frame(1).empty());
    EXPECT_TRUE(a.Frame(2).empty());
    EXPECT_FALSE(a.Frame(1).empty());
  }
}

TEST(AnimFileOpen, IndicesOutsideTheAnimGiveNoFrame) {
  TempDir dir;
  std::string path = dir.Write("a.anim", WriteAnim(SmallSpec(3)));
  for (const Backend& b : kBackends) {
    Anim a(b, path);
    ASSERT_EQ(a.rc, 0);
    for (int32_t n : {-1, 3, 4, INT32_MAX, INT32_MIN}) EXPECT_TRUE(a.Frame(n).empty()) << b.name << " " << n;
    EXPECT_FALSE(a.Frame(2).empty());
  }
  EXPECT_EQ(ReadAnimFrame(nullptr, 0), nullptr);
}

// The DPAN count is the frame count: fewer frames than the file holds, or
// more (those give no frame).
TEST(AnimFileOpen, DpanCountIsTheFrameCount) {
  for (int32_t dpan : {2, 6}) {
    Case c = {"dpan", 16, 4, 2, 1, 0, 0, 4, 4, 0, false, 0};
    Written w = MakeAnim(c);
    w.spec.dpan = dpan;
    TempDir dir;
    std::string path = dir.Write("a.anim", WriteAnim(w.spec));
    for (const Backend& b : kBackends) {
      Anim a(b, path);
      ASSERT_EQ(a.rc, 0);
      EXPECT_EQ(a.frames, dpan) << b.name;
      for (int32_t n = 0; n < dpan; n++) {
        if (n < 4) EXPECT_EQ(a.Frame(n), Expected(b, w.frames[n], w.palettes[n], 16, 4, 2, 0)) << n;
        else EXPECT_TRUE(a.Frame(n).empty()) << n;
      }
      EXPECT_EQ(a.Frame(0), Expected(b, w.frames[0], w.palettes[0], 16, 4, 2, 0));
    }
  }
}

// Frame 1 found right after the BODY when frame 0's FORM size is wrong.
TEST(AnimFileOpen, WrongFirstFormSize) {
  for (int32_t error : {-6, 6, 1000}) {
    Case c = {"size", 16, 4, 2, 1, 0, 0, 3, 4, 0, false, 0};
    Written w = MakeAnim(c);
    w.spec.firstFormSizeError = error;
    TempDir dir;
    std::string path = dir.Write("a.anim", WriteAnim(w.spec));
    for (const Backend& b : kBackends) {
      Anim a(b, path);
      ASSERT_EQ(a.rc, 0) << error;
      ASSERT_EQ(a.frames, 3);
      for (int32_t n : {0, 1, 2, 1})
        EXPECT_EQ(a.Frame(n), Expected(b, w.frames[n], w.palettes[n], 16, 4, 2, 0));
    }
  }
}

// Any compression byte but 0 means ByteRun1; masking values other than 1
// put no mask rows into the body.
TEST(AnimFileOpen, HeaderVariants) {
  Case c = {"variants", 20, 4, 3, 1, 0, 0, 3, 8, 0, false, 0};
  Written w = MakeAnim(c);
  struct Row { int32_t byte, value; };
  for (const Row& row : {Row{10, 2}, Row{10, 255}, Row{9, 2}, Row{9, 3}, Row{9, 200}}) {
    TempDir dir;
    std::string path = dir.Write("v.anim", WithBmhd(w.spec, [&](auto* h) { (*h)[row.byte] = (uint8_t)row.value; }));
    for (const Backend& b : kBackends) {
      Anim a(b, path);
      ASSERT_EQ(a.rc, 0) << row.byte << "=" << row.value;
      for (int32_t n : {0, 1, 2})
        EXPECT_EQ(a.Frame(n), Expected(b, w.frames[n], w.palettes[n], 20, 4, 3, 0)) << b.name << n;
    }
  }
}

// HAM6: a row starting with pen 0x2F sets red to 0xF0 from black (the
// reader); the datatype shows the nibble repeated over palette entry 0.
TEST(AnimFileOpen, Ham6RowStart) {
  AnimSpec s;
  s.first.width = 2, s.first.height = 1, s.first.planes = 6, s.first.camg = 0x800;
  s.first.palette = {0x123456};
  s.first.pixels = {0x2F, 0x1A};
  s.frames = {{0x2F, 0x3B}};
  TempDir dir;
  std::string path = dir.Write("h.anim", WriteAnim(s));
  Anim reader(kReader, path), datatype(kDatatype, path);
  ASSERT_EQ(reader.rc, 0);
  ASSERT_EQ(datatype.rc, 0);
  EXPECT_EQ(reader.Frame(0), (std::vector<uint32_t>{0xF00000, 0xF000A0}));
  EXPECT_EQ(reader.Frame(1), (std::vector<uint32_t>{0xF00000, 0xF0B000}));
  EXPECT_EQ(datatype.Frame(0), (std::vector<uint32_t>{0xFF3355, 0xFF33AA}));
}

// A HAM pen changed at the left of a row changes the colours up to the
// row's end, also when only that pen's column is in the delta.
TEST(AnimFileOpen, HamChangeCarriesToTheRowEnd) {
  AnimSpec s;
  s.first.width = 32, s.first.height = 2, s.first.planes = 6, s.first.camg = 0x800;
  s.first.palette = {0x000000, 0x102030, 0xFF0000};
  s.interleave = 1;
  Pens f0(64, 0x1F);  // every pixel: blue to 0xF0, red and green held
  f0[0] = f0[32] = 1;
  Pens f1 = f0, f2 = f0, f3 = f0;
  f1[20] = 0x25;
  f2 = f1, f2[0] = 2;
  f3 = f2, f3[33] = 0x3A;
  s.first.pixels = f0;
  s.frames = {f1, f2, f3};
  std::vector<Pens> frames = {f0, f1, f2, f3};
  TempDir dir;
  std::string path = dir.Write("h.anim", WriteAnim(s));
  for (const Backend& b : kBackends) {
    Anim a(b, path);
    ASSERT_EQ(a.rc, 0);
    for (int32_t n : {0, 1, 2, 3, 0, 1, 2, 3})
      EXPECT_EQ(a.Frame(n), Expected(b, frames[n], s.first.palette, 32, 2, 6, 0x800)) << b.name << n;
  }
}

// A file linked into an applet is read in place through its view.
TEST(AnimFileOpen, LinkedFileView) {
  Case c = {"view", 16, 4, 2, 1, 0, 0, 3, 4, 0, false, 0};
  Written w = MakeAnim(c);
  std::vector<uint8_t> anim = WriteAnim(w.spec);
  std::vector<uint8_t> host(100, 0xAB);
  host = Concat(Concat(host, anim), std::vector<uint8_t>(50, 0xCD));
  TempDir dir;
  std::string path = dir.Write("applet", host);
  std::string view = ":::chunk100:" + std::to_string(anim.size()) + "*.anim@" + path;
  for (const Backend& b : kBackends) {
    Anim a(b, view);
    ASSERT_EQ(a.rc, 0) << b.name;
    EXPECT_EQ(a.frames, 3);
    for (int32_t n : {0, 1, 2, 0}) EXPECT_EQ(a.Frame(n), Expected(b, w.frames[n], w.palettes[n], 16, 4, 2, 0));
  }
}

std::string MakeGif(const TempDir& dir, const std::string& name, const std::string& frames) {
  std::string path = dir.File(name);
  EXPECT_TRUE(RunShell("convert " + frames + " " + path + " 2>/dev/null")) << frames;
  return path;
}

// Animated GIFs through the datatype; the reader refuses them.
TEST(AnimFileGif, FramesThroughTheDatatype) {
  TempDir dir;
  std::string path = MakeGif(dir, "a.gif",
                             "-size 8x6 xc:red xc:lime "
                             "\\( -size 8x6 xc:blue -fill yellow -draw 'rectangle 0,0 3,5' \\)");
  Anim a(kDatatype, path);
  ASSERT_EQ(a.rc, 0);
  EXPECT_EQ(a.width, 8);
  EXPECT_EQ(a.height, 6);
  ASSERT_EQ(a.frames, 3);
  for (int32_t n : {0, 1, 2, 1, 0}) {
    std::vector<uint32_t> f = a.Frame(n);
    ASSERT_EQ(f.size(), 48u);
    for (int32_t i = 0; i < 48; i++) {
      uint32_t want = n == 0 ? 0xFF0000 : n == 1 ? 0x00FF00 : (i % 8 < 4 ? 0xFFFF00 : 0x0000FF);
      ASSERT_EQ(f[i], want) << "frame " << n << " pixel " << i;
    }
  }
  EXPECT_TRUE(a.Frame(3).empty());
  EXPECT_EQ(Anim(kReader, path).rc, 1063);
  EXPECT_EQ(DatatypeIsAnimFile(path.c_str()), 1);
  EXPECT_EQ(ReaderIsAnimFile(path.c_str()), 0);

  std::string still = MakeGif(dir, "still.gif", "-size 8x6 xc:red");
  EXPECT_EQ(Anim(kDatatype, still).rc, 1063);
  EXPECT_EQ(DatatypeIsAnimFile(still.c_str()), 0);
}

// Frames smaller than the screen are drawn over what the frames before them
// left, at their place.
TEST(AnimFileGif, FramesComposeOnTheScreen) {
  TempDir dir;
  std::string path = MakeGif(dir, "c.gif",
                             "-dispose none -size 8x6 xc:red "
                             "\\( -size 4x6 xc:blue -set page +4+0 \\) "
                             "\\( -size 2x2 xc:lime -set page +0+0 \\)");
  Anim a(kDatatype, path);
  ASSERT_EQ(a.rc, 0);
  ASSERT_EQ(a.width, 8);
  ASSERT_EQ(a.frames, 3);
  for (int32_t n : {2, 1, 2, 0}) {
    std::vector<uint32_t> f = a.Frame(n);
    ASSERT_EQ(f.size(), 48u);
    for (int32_t i = 0; i < 48; i++) {
      int32_t x = i % 8, y = i / 8;
      uint32_t want = n == 2 && x < 2 && y < 2 ? 0x00FF00 : n >= 1 && x >= 4 ? 0x0000FF : 0xFF0000;
      ASSERT_EQ(f[i], want) << "frame " << n << " pixel " << x << "," << y;
    }
  }
}

TEST(AnimFileGif, BrokenGifsRefused) {
  TempDir dir;
  std::string path = MakeGif(dir, "a.gif", "-size 8x6 xc:red xc:lime xc:blue");
  std::vector<uint8_t> bytes = dir.Read("a.gif");
  for (size_t cut : {size_t(6), size_t(13), size_t(20), bytes.size() / 2}) {
    std::vector<uint8_t> part(bytes.begin(), bytes.begin() + (long)cut);
    std::string p = dir.Write("cut.gif", part);
    Anim a(kDatatype, p);
    if (a.rc == 0) {
      // What opens delivers whole frames or none.
      for (int32_t n = 0; n < a.frames; n++) {
        std::vector<uint32_t> f = a.Frame(n);
        EXPECT_TRUE(f.empty() || f.size() == 48u);
      }
    } else {
      EXPECT_EQ(a.rc, 1063) << cut;
    }
  }
}

TEST(AnimFileIs, WhatCountsAsAnAnimation) {
  TempDir dir;
  std::string anim = dir.Write("a.anim", WriteAnim(SmallSpec(2)));
  std::string ilbm = dir.Write("p.ilbm", WriteIlbm(SmallSpec(1).first));
  std::string tiny = dir.Write("t", {'F', 'O', 'R', 'M'});
  std::string headerOnly = dir.Write("h", {'F', 'O', 'R', 'M', 0, 0, 0, 4, 'A', 'N', 'I', 'M'});
  struct Row { std::string path; int32_t reader, datatype; };
  for (const Row& r : {Row{anim, 1, 1}, Row{ilbm, 0, 0}, Row{tiny, 0, 0}, Row{headerOnly, 1, 1},
                       Row{dir.File("missing"), 0, 0}, Row{dir.path(), 0, 0}}) {
    EXPECT_EQ(ReaderIsAnimFile(r.path.c_str()), r.reader) << r.path;
    EXPECT_EQ(DatatypeIsAnimFile(r.path.c_str()), r.datatype) << r.path;
  }
}

// The flavour's back end stands behind OpenAnimFile and IsAnimFile.
TEST(AnimFileIs, FlavourPicksTheBackend) {
  TempDir dir;
  std::string gif = MakeGif(dir, "a.gif", "-size 4x4 xc:red xc:blue");
  zvAnimHandle* h = nullptr;
  int32_t w, hh, n;
  int32_t rc = OpenAnimFile(gif.c_str(), &h, &w, &hh, &n);
#if defined(ZV_FLAVOUR_MORPHOS)
  EXPECT_EQ(rc, 1063);
  EXPECT_EQ(IsAnimFile(gif.c_str()), 0);
#else
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(h->kind, ZV_ANIM_DATATYPE);
  EXPECT_EQ(IsAnimFile(gif.c_str()), 1);
#endif
  CloseAnimFile(h);
  std::string anim = dir.Write("a.anim", WriteAnim(SmallSpec(2)));
  ASSERT_EQ(OpenAnimFile(anim.c_str(), &h, &w, &hh, &n), 0);
#if defined(ZV_FLAVOUR_MORPHOS)
  EXPECT_EQ(h->kind, ZV_ANIM_READER);
#else
  EXPECT_EQ(h->kind, ZV_ANIM_DATATYPE);
#endif
  CloseAnimFile(h);
}

}  // namespace
