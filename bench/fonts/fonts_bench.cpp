// Text drawing speed: 10,000 lines of 60 characters into a line's coverage
// plane, in one run:
//   ours        RenderFontText with an outline font at 16 px, ANTIALIAS;
//   freetype    FreeType by itself on the same lines: each glyph loaded,
//               rendered and blended where it is drawn, with kerning;
//   ft_cached   the same with every glyph rendered once beforehand (only
//               the blending and kerning left per glyph);
//   bitmap      RenderFontText with the 8 x 8 default font into a 1-bit plane.
// Counters: outline_vs_freetype = ours / freetype (goal <= 1.3),
// outline_vs_ft_cached = ours / ft_cached, bitmap_speedup = ours / bitmap
// (goal >= 10).
#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "gfx/plane.h"
#include "objects/font.h"

namespace {

// Both sides open this one file: ours through the .otag written by InstallOutlineFont, and
// FreeType directly through FT_New_Face.
const char* const kOutlineFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
enum { LINES = 10000, CHARS = 60, SIZE = 16, WIDTH = 1024, HEIGHT = 24 };

// Builds the same text on every run: a fixed seed drives a 64-bit linear congruential step, and
// the top bits of each state pick one character from the 73-character alphabet, in which space
// appears three times.
std::vector<std::string> MakeLines() {
  const char* alphabet = "abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789 .,;:!?'-";
  size_t n = strlen(alphabet);
  uint64_t seed = 12345;
  // The strings start empty, and the loop appends exactly CHARS characters to each one.
  std::vector<std::string> lines(LINES);
  for (std::string& line : lines)
    for (int i = 0; i < CHARS; i++) {
      seed = seed * 6364136223846793005ull + 1442695040888963407ull;
      line += alphabet[(seed >> 33) % n];
    }
  return lines;
}

// A .font and .otag pair for the outline file in a scratch drawer.
std::string InstallOutlineFont() {
  // mkdtemp rewrites the XXXXXX in place; on failure the empty string returned here becomes the
  // path handed to OpenFontFile.
  char dir[] = "/tmp/zv_bench_fonts_XXXXXX";
  if (!mkdtemp(dir)) return "";
  std::string font = std::string(dir) + "/sans.font", otag = std::string(dir) + "/sans.otag";
  FILE* f = fopen(font.c_str(), "wb");
  fwrite("\x0F\x03\x00\x00", 1, 4, f);
  fclose(f);
  // Tags: identifier with the size, the engine name, the font file, the end.
  std::vector<uint8_t> b(32);
  // Stores v big-endian: 0x12345678 becomes bytes 12 34 56 78 at b[at] onwards.
  auto put = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++) b[at + i] = (uint8_t)(v >> (24 - 8 * i));
  };
  std::string engine = "freetype", file = kOutlineFile;
  // The 32 is the offset where the engine name starts, because b is exactly 32 bytes long at this
  // point.
  put(8, 0x80009002), put(12, 32);
  b.insert(b.end(), engine.begin(), engine.end()), b.push_back(0);
  // The size is taken after the engine name and its NUL, so 32 + 8 + 1 = 41 is where the file name
  // begins.
  put(16, 0x80009101), put(20, (uint32_t)b.size());
  b.insert(b.end(), file.begin(), file.end()), b.push_back(0);
  while (b.size() % 4) b.push_back(0);
  // Written last so that the size counts the padding: 41 + 47 + 1 = 89 bytes, padded to 92.
  put(0, 0x80001001), put(4, (uint32_t)b.size());
  f = fopen(otag.c_str(), "wb");
  fwrite(b.data(), 1, b.size(), f);
  fclose(f);
  // Only the .font path is returned; cleanup rebuilds the .otag path from its directory.
  return font;
}

// FreeType state for the two reference sides; baseline is copied from our outline font so both
// draw on the same row.
struct Bare {
  FT_Library lib;
  FT_Face face;
  int baseline;
};

// Blends a glyph bitmap into the line plane where its coverage is not 0.
inline void Blend(uint8_t* plane, const FT_Bitmap& b, int left, int top) {
  // Rows and columns outside the plane are skipped, and a glyph pixel with coverage 0 leaves the
  // plane alone; a nonzero coverage overwrites the plane byte rather than adding to it.
  for (int r = 0; r < (int)b.rows; r++) {
    int y = top + r;
    if (y < 0 || y >= HEIGHT) continue;
    const uint8_t* s = b.buffer + r * b.pitch;
    uint8_t* d = plane + y * WIDTH;
    for (int c = 0; c < (int)b.width; c++) {
      int x = left + c;
      if (x >= 0 && x < WIDTH && s[c]) d[x] = s[c];
    }
  }
}

// The uncached reference: each glyph is looked up, kerned against the previous one, loaded and
// rendered anew, then placed; advances and kerning are in 26.6 units, so an advance of 640 moves
// the pen 10 pixels.
void FreeTypeLine(Bare& bare, uint8_t* plane, const std::string& line) {
  int pen = 0;
  FT_UInt previous = 0;
  for (unsigned char ch : line) {
    FT_UInt gi = FT_Get_Char_Index(bare.face, ch);
    // previous is 0 for the first glyph and gi is 0 for an unmapped character, and neither case is
    // kerned.
    if (previous && gi) {
      FT_Vector k;
      FT_Get_Kerning(bare.face, previous, gi, FT_KERNING_DEFAULT, &k);
      pen += (int)(k.x / 64);
    }
    FT_Load_Glyph(bare.face, gi, FT_LOAD_TARGET_NORMAL);
    FT_Render_Glyph(bare.face->glyph, FT_RENDER_MODE_NORMAL);
    FT_GlyphSlot g = bare.face->glyph;
    // A space is not blended but still advances the pen.
    if (ch != ' ') Blend(plane, g->bitmap, pen + g->bitmap_left, bare.baseline - g->bitmap_top);
    pen += (int)(g->advance.x / 64);
    previous = gi;
  }
}

// bitmap is a copy of the slot's FT_Bitmap whose buffer is pointed at pixels, so it outlives the
// next FT_Load_Glyph; the cache must not reallocate after it is filled.
struct CachedGlyph {
  FT_Bitmap bitmap;
  std::vector<uint8_t> pixels;
  int left, top, advance;
  FT_UInt index;
};

void CachedLine(Bare& bare, std::vector<CachedGlyph>& cache, uint8_t* plane, const std::string& line) {
  int pen = 0;
  FT_UInt previous = 0;
  for (unsigned char ch : line) {
    // ch is unsigned, so it always indexes within the 256 entries.
    const CachedGlyph& g = cache[ch];
    if (previous && g.index) {
      FT_Vector k;
      FT_Get_Kerning(bare.face, previous, g.index, FT_KERNING_DEFAULT, &k);
      pen += (int)(k.x / 64);
    }
    if (ch != ' ') Blend(plane, g.bitmap, pen + g.left, bare.baseline - g.top);
    pen += g.advance;
    previous = g.index;
  }
}

// Calls body runs times, with ClobberMemory after each call, and returns the mean in seconds.
template <typename Body>
double SecondsPerRun(int64_t runs, Body body) {
  auto t0 = std::chrono::steady_clock::now();
  for (int64_t i = 0; i < runs; i++) {
    body();
    benchmark::ClobberMemory();
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / (double)runs;
}

void BM_TextLines(benchmark::State& state) {
  std::vector<std::string> lines = MakeLines();
  zvFont* topaz = nullptr;
  zvFont* outline = nullptr;
  std::string path = InstallOutlineFont();
  if (OpenFontService(&topaz) != 0 || OpenFontFile(path.c_str(), SIZE, &outline) != 0) {
    state.SkipWithError("no outline font");
    return;
  }
  // Outline text needs a byte of coverage per pixel; the 8 x 8 font draws into a 1-bit mask plane.
  zvPlane* coverage = AllocChunkyPlane(WIDTH, HEIGHT, 1);
  zvPlane* bits = AllocMaskPlane(nullptr, WIDTH, HEIGHT, 1);
  auto ours = [&] {
    for (const std::string& line : lines)
      RenderFontText(outline, coverage, nullptr, 0, 0, line.data(), CHARS, ZV_STYLE_ANTIALIAS, WIDTH, HEIGHT);
  };
  auto bitmap = [&] {
    for (const std::string& line : lines)
      RenderFontText(topaz, bits, nullptr, 0, 0, line.data(), CHARS, 0, WIDTH, HEIGHT);
  };
  Bare bare;
  FT_Init_FreeType(&bare.lib);
  FT_New_Face(bare.lib, kOutlineFile, 0, &bare.face);
  FT_Set_Char_Size(bare.face, 0, SIZE * 64, 72, 72);
  bare.baseline = outline->baseline;
  std::vector<uint8_t> plane(WIDTH * HEIGHT);
  auto freetype = [&] {
    for (const std::string& line : lines) FreeTypeLine(bare, plane.data(), line);
  };
  // All 256 codes are rendered before any timing, and unmapped codes get glyph index 0.
  std::vector<CachedGlyph> cache(256);
  for (int c = 0; c < 256; c++) {
    CachedGlyph& g = cache[c];
    g.index = FT_Get_Char_Index(bare.face, c);
    FT_Load_Glyph(bare.face, g.index, FT_LOAD_TARGET_NORMAL);
    FT_Render_Glyph(bare.face->glyph, FT_RENDER_MODE_NORMAL);
    FT_GlyphSlot s = bare.face->glyph;
    g.bitmap = s->bitmap;
    g.pixels.assign(s->bitmap.buffer, s->bitmap.buffer + (size_t)s->bitmap.rows * s->bitmap.pitch);
    g.bitmap.buffer = g.pixels.data();
    g.left = s->bitmap_left, g.top = s->bitmap_top, g.advance = (int)(s->advance.x / 64);
  }
  auto cached = [&] {
    for (const std::string& line : lines) CachedLine(bare, cache, plane.data(), line);
  };

  ours();  // glyphs rendered once, as in a running player
  // Ours is timed with the same steady clock as the other sides, not with the benchmark's own
  // timer.
  auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) {
    ours();
    benchmark::ClobberMemory();
  }
  // Every side repeats this run count (fixed at 5 below), so each ratio compares the same work.
  int64_t runs = state.iterations();
  double oursSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / (double)runs;
  double freetypeSeconds = SecondsPerRun(runs, freetype);
  double cachedSeconds = SecondsPerRun(runs, cached);
  // Warmed once like ours; the FreeType sides get no warm-up run.
  bitmap();
  double bitmapSeconds = SecondsPerRun(runs, bitmap);
  state.counters["ours_ms"] = oursSeconds * 1e3;
  state.counters["freetype_ms"] = freetypeSeconds * 1e3;
  state.counters["ft_cached_ms"] = cachedSeconds * 1e3;
  state.counters["bitmap_ms"] = bitmapSeconds * 1e3;
  // Above 1 means ours is slower: 26 ms against 20 ms gives 1.3.
  state.counters["outline_vs_freetype"] = oursSeconds / freetypeSeconds;
  state.counters["outline_vs_ft_cached"] = oursSeconds / cachedSeconds;
  state.counters["bitmap_speedup"] = oursSeconds / bitmapSeconds;

  FT_Done_Face(bare.face);
  FT_Done_FreeType(bare.lib);
  FreePlane(coverage);
  FreeMaskPlane(bits);
  CloseFont(outline);
  CloseFontService();
  // rmdir needs the directory to be empty, so both files are unlinked first.
  std::string dir = path.substr(0, path.rfind('/'));
  unlink(path.c_str());
  unlink((dir + "/sans.otag").c_str());
  rmdir(dir.c_str());
}
BENCHMARK(BM_TextLines)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
