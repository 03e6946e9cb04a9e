// Writes the first seeds of the targets that read the player's files into
// <folder>/<target>/: valid applets (written by the applet writer around
// compiled scripts), catalogs, view names with operations and link-file
// databases. The saved corpora began from these; run it again only to start
// a corpus over:
//   fuzz_seed_writer <folder>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/objects/support/font_writer.h"
#include "tests/player/support/catalog_writer.h"
#include "tools/zvc/zvc.h"
#include "tools/zvpack/applet_writer.h"

namespace fs = std::filesystem;

namespace {

fs::path Root;

void Save(const std::string& target, const std::string& name, const Bytes& bytes) {
  fs::path folder = Root / target;
  fs::create_directories(folder);
  std::ofstream f(folder / name, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// ---- Applets ----------------------------------------------------------------------

// The compiled script and its labels.
Bytes Compile(const std::string& source, std::vector<AppletLabel>* labels) {
  ZvcOutput out;
  std::string error;
  if (CompileScript(source, "=seed", ZvcOptions{}, &out, &error) != 0) {
    std::fprintf(stderr, "seed script: %s\n", error.c_str());
    std::exit(1);
  }
  if (labels != nullptr)
    for (const ZvcLabel& l : out.labels) labels->push_back({l.name, l.index});
  return out.chunk;
}

std::vector<AppletPreload> Preloads() {
  AppletPreload brush;
  brush.type = uint8_t(PreloadType::Brush);
  brush.id = 2;
  brush.name = "Pics/Brush.png";
  brush.hasData = true;
  brush.data = {0xAA, 0xBB, 0xCC};
  brush.width = 64, brush.height = 48, brush.globalAlpha = 128;
  AppletPreload anim;
  anim.type = uint8_t(PreloadType::Anim);
  anim.id = 3;
  anim.name = "a.anim";
  anim.fromDisk = 1;
  AppletPreload button;
  button.type = uint8_t(PreloadType::Button);
  button.hasName = false;
  button.button[2] = 300;
  AppletPreload sprite;
  sprite.type = uint8_t(PreloadType::Sprite);
  sprite.name = "s.png";
  sprite.frames = 8, sprite.framesPerRow = 4;
  AppletPreload key;
  key.type = uint8_t(PreloadType::KeyDown);
  key.name = "ESC";
  return {brush, anim, button, sprite, key};
}

// Byte 0 of an applet seed is the image base: that many bytes of a program
// come first in the file.
void SaveApplet(const std::string& name, const Bytes& applet, uint8_t base = 0) {
  Bytes input{base};
  for (int i = 0; i < base; i++) input.push_back(uint8_t(0x7F + i));
  input.insert(input.end(), applet.begin(), applet.end());
  Save("applet_reader", name, input);
}

void WriteApplets() {
  Bytes plain = Compile("x = 1\n", nullptr);
  SaveApplet("script-only", AppletWriter().Script(plain).Build());

  std::vector<AppletLabel> labels;
  Bytes jumps = Compile("x = 0\n::start::\nx = x + 1\n::finish::\ny = 2\n", &labels);
  AppletWriter full;
  full.Skip({1, 2, 3})
      .Version(3, 1)
      .DisplaySize(800, 600)
      .Title("My Applet")
      .DisplayColor(0x123456)
      .DisplayPosition(-5, 7)
      .DisplayDesktop()
      .Text(11, "Name")
      .Text(12, "$VER: app 1.0")
      .Text(15, "Desc")
      .DisplayMode(2)
      .Backfill(4, {7, uint32_t(-20), 30, 0xFF0000, 0x00FF00})
      .Setting(18, 1)
      .ScreenSize(1024, 768)
      .Setting(23, 8)
      .Preloads(Preloads())
      .LineRanges({{1, 3, 1, "main.zvs"}, {4, 5, 1, "inc.zvs"}})
      .Labels(labels)
      .LinkedFiles({{"Gfx/Logo.png", {'P', 'N', 'G', 0, 1, 2, 3}, false}, {"tune.mod", Text("M.K.\x09\x08"), true}})
      .Script(jumps);
  SaveApplet("full", full.Build());
  SaveApplet("appended", full.Build(), 24);

  // Labels the script does not have, and an older version with an anim.
  AppletWriter odd;
  odd.Version(2, 0).Labels({{"Nowhere", 900}, {"Start", 1}}).Preloads({Preloads()[1]}).Script(jumps);
  SaveApplet("labels-outside", odd.Build());
  SaveApplet("linked-only",
             AppletWriter().LinkedFiles({{"a.bin", Text("abc"), true}, {"B.BIN", Text(""), false}}).Script(plain).Build());
}

// ---- Catalogs ---------------------------------------------------------------------

void WriteCatalogs() {
  Save("catalog", "latin1", CatalogWriter()
                               .Version("$VER: Zorvane.catalog 3.1 (1.1.2024)")
                               .Language("deutsch")
                               .CodeSet(4)
                               .Strings({{1, "Eins"}, {2, "Zwei \xE4"}, {1000, "Tausend"}})
                               .Build());
  Save("catalog", "utf8", CatalogWriter()
                             .CodeSet(106)
                             .Strings({{5, "gr\xC3\xBC\xC3\x9F"}, {6, "\xE2\x82\xAC euro"}, {5, "twice"}})
                             .Language("fran\xC3\xA7" "ais")
                             .Build());
  // The last text without its padding, and an odd chunk with its pad byte.
  Bytes strings = StringsChunkData({{7, "abc"}, {8, "last"}});
  strings.resize(strings.size() - 3);
  Save("catalog", "unpadded", CatalogWriter().Chunk("ODDC", {1, 2, 3}).Chunk("STRS", strings).Build());
}

// ---- Sub-file views -----------------------------------------------------------------

void Put16(Bytes& b, uint32_t v) {
  b.push_back(uint8_t(v >> 8));
  b.push_back(uint8_t(v));
}

// A built name: host size, offset, size, image base, name buffer size, file name.
Bytes BuiltView(uint32_t hostSize, uint32_t offset, uint32_t size, uint32_t base, uint8_t outSize,
                const std::string& name) {
  Bytes b;
  Put16(b, hostSize);
  b.push_back(0);
  AppendBE32(b, offset);
  AppendBE32(b, size);
  AppendBE32(b, base);
  b.push_back(outSize);
  b.push_back(uint8_t(name.size()));
  b.insert(b.end(), name.begin(), name.end());
  return b;
}

Bytes TextView(uint32_t hostSize, const std::string& text) {
  Bytes b;
  Put16(b, hostSize);
  b.push_back(1);
  b.push_back(uint8_t(text.size()));
  b.insert(b.end(), text.begin(), text.end());
  return b;
}

void WriteViews() {
  // Buffered reads across the buffer's size, seeks from every end, words.
  Bytes big = BuiltView(9000, 100, 8500, 0, 0, "Gfx/Big.png");
  for (uint8_t op : {2, 0x10, 0x00, 3, 5, 4, 7, 6, 8, 0, 0xFF, 0xFF, 0xFF, 0xF0, 2, 1, 0x20, 0x00, 2, 0x00, 0x10, 9, 0x80})
    big.push_back(op);
  Save("chunk_file_view", "buffered", big);
  Bytes small = BuiltView(64, 10, 20, 5, 0, "x.dat");
  for (uint8_t op : {5, 5, 5, 5, 5, 5, 8, 0, 0, 0, 0, 3, 2, 1, 0x7F, 0xFF, 3, 3})
    small.push_back(op);
  Save("chunk_file_view", "words-at-end", small);
  Save("chunk_file_view", "beyond-host", BuiltView(64, 60, 20, 0, 0, "a.b"));
  Save("chunk_file_view", "short-buffer", BuiltView(64, 1, 2, 0, 12, "long.name.ext"));
  Bytes text = TextView(300, "12:200*.png");
  for (uint8_t op : {1, 0x01, 0x00, 3, 0, 0, 0, 0, 0, 2})
    text.push_back(op);
  Save("chunk_file_view", "text-name", text);
  Save("chunk_file_view", "text-no-extension", TextView(300, "0:0"));
  Save("chunk_file_view", "text-too-many-digits", TextView(300, "00000000001:5*x"));
}

// ---- Link-file databases -----------------------------------------------------------

void WriteLinkFiles() {
  Save("link_files", "plain", Text("Gfx/Logo.png\nmusic/tune.mod\n"));
  Save("link_files", "quoted", Text("\"My Pictures/a b.png\"  \r\n  plain.txt\t\r\n\"x\"\n"));
  Save("link_files", "duplicates", Text("A.PNG\na.png\n\n\nB\n\"b\"\nlast-without-end"));
  Save("link_files", "unclosed", Text("\"open name\n"));
  Save("link_files", "two-names", Text("one two\n"));
}

}  // namespace

// ---- Fonts ------------------------------------------------------------------------

// Inputs of the font target: a reader byte (0 hunk file, 1 contents, 2 tag
// file), a height byte, then the file.
void SaveFont(const std::string& name, uint8_t reader, uint8_t height, const Bytes& file) {
  Bytes input = {reader, height};
  input.insert(input.end(), file.begin(), file.end());
  Save("font", name, input);
}

void WriteFonts() {
  TestFont plain;
  plain.loChar = 'A';
  plain.hiChar = 'B';
  plain.glyphs = {{"##", "#."}, {"#.#", ".#."}, {"###", "#.#"}};
  plain.ySize = 2;
  plain.baseline = 1;
  SaveFont("plain", 0, 2, WriteFontHunkFile(plain));
  TestFont prop = plain;
  prop.space = {3, 4, 4};
  prop.kern = {0, -1, 1};
  SaveFont("proportional", 0, 2, WriteFontHunkFile(prop));
  TestFont colour = plain;
  colour.style = 0x40;
  colour.depth = 2;
  colour.glyphs = {{"12", "3."}, {"1.3", ".2."}, {"333", "1.1"}};
  colour.colors = {0x000, 0xF00, 0x0F0, 0x00F};
  SaveFont("colour", 0, 2, WriteFontHunkFile(colour));
  SaveFont("contents", 1, 8, WriteFontContents({{"a/8", 8}, {"a/11", 11}}));
  SaveFont("contents_tagged", 1, 9, WriteFontContents({{"b/9", 9}}, true));
  TestOtag otag;
  otag.family = "Sans";
  otag.fontFile = "sans.ttf";
  otag.spaceWidth = 2500;
  otag.sizeFactor = 0x00030002;
  SaveFont("otag", 2, 0, WriteOtag(otag));
}

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 1;
  }
  Root = argv[1];
  WriteApplets();
  WriteCatalogs();
  WriteViews();
  WriteLinkFiles();
  WriteFonts();
  return 0;
}
