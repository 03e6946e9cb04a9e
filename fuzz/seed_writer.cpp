// Writes the first seeds of the targets that read the player's files into
// <folder>/<target>/: valid applets (written by the applet writer around
// compiled scripts), catalogs, view names with operations, link-file
// databases, fonts and command calls. The saved corpora began from these; run it again only to start
// a corpus over:
//   fuzz_seed_writer <folder>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz/command_calls.h"
#include "tests/objects/support/font_writer.h"
#include "tests/player/support/catalog_writer.h"
#include "tools/zvc/zvc.h"
#include "tools/zvpack/applet_writer.h"

namespace fs = std::filesystem;

namespace {

// The folder given on the command line; every seed goes to Root/<target>/<name>.
fs::path Root;

// Creates the target's folder as needed and truncates any earlier file of that name, so running
// the writer again replaces the seeds it wrote and leaves other files in place.
void Save(const std::string& target, const std::string& name, const Bytes& bytes) {
  fs::path folder = Root / target;
  fs::create_directories(folder);
  std::ofstream f(folder / name, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Copies the string's characters only, adding no terminator; an escape such as \x09 in a literal
// is already a single byte.
Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// ---- Applets ----------------------------------------------------------------------

// The compiled script and its labels.
Bytes Compile(const std::string& source, std::vector<AppletLabel>* labels) {
  ZvcOutput out;
  std::string error;
  // A seed script that fails to compile prints the compiler's message and ends the writer with
  // status 1, so no applet is built from it.
  if (CompileScript(source, "=seed", ZvcOptions{}, &out, &error) != 0) {
    std::fprintf(stderr, "seed script: %s\n", error.c_str());
    std::exit(1);
  }
  // Labels are copied as name and index pairs only when the caller asks, which happens just for
  // the script with ::start:: and ::finish::.
  if (labels != nullptr)
    for (const ZvcLabel& l : out.labels) labels->push_back({l.name, l.index});
  return out.chunk;
}

// One preload of each of five types in a fixed order: a brush with three data bytes, its size and
// alpha, an anim read from disk, a button without a name, a sprite of 8 frames in rows of 4, and a
// key. WriteApplets relies on this order when it takes index 1, the anim.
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
  // With base 24 the filler bytes run from 0x7F to 0x96, so the applet begins at byte 25 of the
  // seed.
  for (int i = 0; i < base; i++) input.push_back(uint8_t(0x7F + i));
  input.insert(input.end(), applet.begin(), applet.end());
  Save("applet_reader", name, input);
}

void WriteApplets() {
  // The smallest applet: a one-statement script and no other chunks.
  Bytes plain = Compile("x = 1\n", nullptr);
  SaveApplet("script-only", AppletWriter().Script(plain).Build());

  std::vector<AppletLabel> labels;
  // The two labels come back from the compiler and go into the full applet's label chunk.
  Bytes jumps = Compile("x = 0\n::start::\nx = x + 1\n::finish::\ny = 2\n", &labels);
  AppletWriter full;
  // uint32_t(-20) stores the two's-complement value 0xFFFFFFEC in the backfill.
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
  // The same applet behind a 24-byte prefix, so the reader has to find it past the image base.
  SaveApplet("appended", full.Build(), 24);

  // Labels the script does not have, and an older version with an anim.
  AppletWriter odd;
  odd.Version(2, 0).Labels({{"Nowhere", 900}, {"Start", 1}}).Preloads({Preloads()[1]}).Script(jumps);
  SaveApplet("labels-outside", odd.Build());
  // The second linked file has no bytes at all.
  SaveApplet("linked-only",
             AppletWriter().LinkedFiles({{"a.bin", Text("abc"), true}, {"B.BIN", Text(""), false}}).Script(plain).Build());
}

// ---- Catalogs ---------------------------------------------------------------------

void WriteCatalogs() {
  // Code set 4 is the IANA number for ISO-8859-1, which matches the single 0xE4 byte in string 2.
  // The IDs jump from 2 to 1000.
  Save("catalog", "latin1", CatalogWriter()
                               .Version("$VER: Zorvane.catalog 3.1 (1.1.2024)")
                               .Language("deutsch")
                               .CodeSet(4)
                               .Strings({{1, "Eins"}, {2, "Zwei \xE4"}, {1000, "Tausend"}})
                               .Build());
  // Code set 106 is the IANA number for UTF-8, and ID 5 is given twice.
  Save("catalog", "utf8", CatalogWriter()
                             .CodeSet(106)
                             .Strings({{5, "gr\xC3\xBC\xC3\x9F"}, {6, "\xE2\x82\xAC euro"}, {5, "twice"}})
                             .Language("fran\xC3\xA7" "ais")
                             .Build());
  // The last text without its padding, and an odd chunk with its pad byte.
  Bytes strings = StringsChunkData({{7, "abc"}, {8, "last"}});
  strings.resize(strings.size() - 3);
  // ODDC comes before STRS, so the reader has to step over it to reach the strings.
  Save("catalog", "unpadded", CatalogWriter().Chunk("ODDC", {1, 2, 3}).Chunk("STRS", strings).Build());
}

// ---- Sub-file views -----------------------------------------------------------------

void Put16(Bytes& b, uint32_t v) {
  // Big-endian, keeping only the low 16 bits: 9000 (0x2328) becomes 0x23 0x28.
  b.push_back(uint8_t(v >> 8));
  b.push_back(uint8_t(v));
}

// A built name: host size, offset, size, image base, name buffer size, file name.
Bytes BuiltView(uint32_t hostSize, uint32_t offset, uint32_t size, uint32_t base, uint8_t outSize,
                const std::string& name) {
  // The fixed part is 17 bytes. It holds two bytes of host size, a 0 that marks the built form
  // (TextView writes 1), three big-endian 32-bit values, and one byte each for the buffer size and
  // the name length.
  Bytes b;
  Put16(b, hostSize);
  b.push_back(0);
  AppendBE32(b, offset);
  AppendBE32(b, size);
  AppendBE32(b, base);
  b.push_back(outSize);
  // The length takes one byte, so a name must stay under 256 characters.
  b.push_back(uint8_t(name.size()));
  b.insert(b.end(), name.begin(), name.end());
  return b;
}

Bytes TextView(uint32_t hostSize, const std::string& text) {
  Bytes b;
  Put16(b, hostSize);
  // 1 marks the text form; the text follows its one-byte length.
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
  // 20 bytes from offset 10 with an image base of 5, in a 64-byte host.
  Bytes small = BuiltView(64, 10, 20, 5, 0, "x.dat");
  for (uint8_t op : {5, 5, 5, 5, 5, 5, 8, 0, 0, 0, 0, 3, 2, 1, 0x7F, 0xFF, 3, 3})
    small.push_back(op);
  Save("chunk_file_view", "words-at-end", small);
  // Offset 60 plus size 20 reaches 80, past the end of the 64-byte host.
  Save("chunk_file_view", "beyond-host", BuiltView(64, 60, 20, 0, 0, "a.b"));
  // The 13-character name is longer than the 12-byte name buffer.
  Save("chunk_file_view", "short-buffer", BuiltView(64, 1, 2, 0, 12, "long.name.ext"));
  Bytes text = TextView(300, "12:200*.png");
  for (uint8_t op : {1, 0x01, 0x00, 3, 0, 0, 0, 0, 0, 2})
    text.push_back(op);
  Save("chunk_file_view", "text-name", text);
  Save("chunk_file_view", "text-no-extension", TextView(300, "0:0"));
  // Eleven digits stand before the colon.
  Save("chunk_file_view", "text-too-many-digits", TextView(300, "00000000001:5*x"));
}

// ---- Link-file databases -----------------------------------------------------------

void WriteLinkFiles() {
  // Each seed is one database file. Together they cover quoted names with spaces, CR LF line ends
  // with trailing blanks, names that differ only in case, blank lines, a last line without a
  // newline, an unclosed quote and two names on one line.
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
  // Each glyph has two rows, matching ySize 2 and the height byte 2 passed to SaveFont.
  plain.glyphs = {{"##", "#."}, {"#.#", ".#."}, {"###", "#.#"}};
  plain.ySize = 2;
  plain.baseline = 1;
  SaveFont("plain", 0, 2, WriteFontHunkFile(plain));
  TestFont prop = plain;
  // One space value and one kern value per glyph, and one of the kerns is negative.
  prop.space = {3, 4, 4};
  prop.kern = {0, -1, 1};
  SaveFont("proportional", 0, 2, WriteFontHunkFile(prop));
  TestFont colour = plain;
  colour.style = 0x40;
  colour.depth = 2;
  colour.glyphs = {{"12", "3."}, {"1.3", ".2."}, {"333", "1.1"}};
  // Four colours, one for each value of the 2-bit depth.
  colour.colors = {0x000, 0xF00, 0x0F0, 0x00F};
  SaveFont("colour", 0, 2, WriteFontHunkFile(colour));
  // Reader byte 1 with two entries; the height byte 8 matches the first entry's size.
  SaveFont("contents", 1, 8, WriteFontContents({{"a/8", 8}, {"a/11", 11}}));
  // Tagged form with a single entry whose size, 9, matches the height byte.
  SaveFont("contents_tagged", 1, 9, WriteFontContents({{"b/9", 9}}, true));
  TestOtag otag;
  otag.family = "Sans";
  otag.fontFile = "sans.ttf";
  otag.spaceWidth = 2500;
  otag.sizeFactor = 0x00030002;
  // Reader byte 2 with a height byte of 0.
  SaveFont("otag", 2, 0, WriteOtag(otag));
}

// ---- Command calls ------------------------------------------------------------------

// Inputs of the command-table target: objects of every kind made, used,
// changed and freed, and used again once freed.
void WriteCommandCalls() {
  using W = CommandCallWriter;
  const auto nil = W::Edge(ZV_EDGE_NIL), yes = W::Edge(ZV_EDGE_ONE), no = W::Edge(ZV_EDGE_ZERO);
  const auto fn = W::Edge(ZV_EDGE_FUNCTION), array = W::Edge(ZV_EDGE_ARRAY), fields = W::Edge(ZV_EDGE_FIELDS);
  // Each writer's bytes become one seed in the commands folder.
  auto save = [](const std::string& name, const W& w) { Save("commands", name, w.bytes); };
  W brushes;
  // Brush 1 is saved to path 9, which brush 2 then loads, so a file written by one call feeds a
  // later call.
  brushes.Call("CreateBrush", {W::Small(1), W::Small(64), W::Small(48), W::Int(0xFF0000)});
  brushes.Call("DisplayBrush", {W::Small(1), W::Small(10), W::Small(10)});
  brushes.Call("ScaleBrush", {W::Small(1), W::Small(128), W::Small(96)});
  brushes.Call("RotateBrush", {W::Small(1), W::Small(45)});
  brushes.Call("SaveBrush", {W::Small(1), W::Path(9)});
  brushes.Call("LoadBrush", {W::Small(2), W::Path(9)});
  brushes.Call("CopyBrush", {W::Small(2), W::Small(3)});
  brushes.Call("SelectBrush", {W::Small(3)});
  brushes.Call("Box", {W::Small(0), W::Small(0), W::Small(10), W::Small(10)});
  brushes.Call("EndSelect", {});
  brushes.Call("FreeBrush", {W::Small(1)});
  brushes.Call("DisplayBrush", {W::Made(0), W::Small(0), W::Small(0)});
  brushes.Call("FreeBrush", {W::Small(3)});
  save("brushes", brushes);

  W layers;
  layers.Call("CreateBGPic", {W::Small(2), W::Small(200), W::Small(100), W::Int(0x00FF00)});
  layers.Call("DisplayBGPic", {W::Small(2)});
  layers.Call("EnableLayers", {});
  layers.Call("CreateBrush", {W::Small(1), W::Small(32), W::Small(32), W::Int(0xFF)});
  layers.Call("DisplayBrush", {W::Small(1), W::Small(5), W::Small(5)});
  layers.Call("Circle", {W::Small(20), W::Small(20), W::Small(10)});
  layers.Call("TextOut", {W::Small(0), W::Small(0), W::Text("layer")});
  layers.Call("SwapLayers", {W::Small(1), W::Small(2)});
  layers.Call("SetLayerTransparency", {W::Small(1), W::Small(128)});
  layers.Call("FreeBrush", {W::Small(1)});
  // Brush 1 is freed before RemoveLayer 1, so the layer is removed after its brush is gone.
  layers.Call("RemoveLayer", {W::Small(1)});
  layers.Call("DisableLayers", {});
  layers.Call("FreeBGPic", {W::Small(2)});
  save("layers", layers);

  W sprites;
  sprites.Call("CreateBrush", {W::Small(1), W::Small(128), W::Small(96), W::Int(0xFF00)});
  sprites.Call("CreateAnim", {W::Small(1), W::Small(1), W::Small(32), W::Small(32), W::Small(10), W::Small(4)});
  sprites.Call("PlayAnim", {W::Small(1), W::Small(0), W::Small(0), W::Small(0), W::Small(1)});
  sprites.Call("CreateSprite", {W::Small(1), W::Small(3), W::Small(1), W::Small(32), W::Small(32), W::Small(5),
                                W::Small(4)});
  sprites.Call("DisplaySprite", {W::Small(1), W::Small(50), W::Small(50)});
  sprites.Call("MoveSprite", {W::Small(1), W::Small(0), W::Small(0), W::Small(100), W::Small(100)});
  sprites.Call("FreeAnim", {W::Small(1)});
  sprites.Call("FreeSprite", {W::Small(1)});
  sprites.Call("DisplaySprite", {W::Made(0), W::Small(0), W::Small(0)});
  save("sprites_anims", sprites);

  W text;
  text.Call("CreateTextObject", {W::Small(1), W::Text("hello\nworld"), W::Small(0), W::Small(0)});
  text.Call("DisplayTextObject", {W::Small(1), W::Small(0), W::Small(0)});
  text.Call("SetFontStyle", {W::Small(2)});
  text.Call("Print", {W::Text("x[b]y")});
  text.Call("Locate", {W::Small(5), W::Small(5)});
  text.Call("TextWidth", {W::Edge(31)});
  text.Call("FreeTextObject", {W::Small(1)});
  // Text object 1 is displayed again after FreeTextObject.
  text.Call("DisplayTextObject", {W::Small(1), W::Small(0), W::Small(0)});
  save("text", text);

  W sound;
  sound.Call("CreateSample", {W::Small(1), array, W::Int(8000)});
  sound.Call("PlaySample", {W::Small(1)});
  sound.Call("SetVolume", {W::Small(1), W::Small(32)});
  sound.Call("Wait", {W::Small(5)});
  sound.Call("StopSample", {W::Small(1)});
  sound.Call("FreeSample", {W::Small(1)});
  // Sample 1 is played again after FreeSample.
  sound.Call("PlaySample", {W::Small(1)});
  save("sound", sound);

  W files;
  files.Call("MakeDirectory", {W::Path(1)});
  files.Call("OpenFile", {W::Small(1), W::Path(0), W::Int(1006)});
  files.Call("WriteLine", {W::Small(1), W::Text("abc")});
  files.Call("WriteInt", {W::Small(1), W::Int(-7)});
  files.Call("CloseFile", {W::Small(1)});
  // File 1 was written to path 0 and closed, and path 0 is now reopened as file 2.
  files.Call("OpenFile", {W::Small(2), W::Path(0), W::Int(1005)});
  files.Call("ReadLine", {W::Small(2)});
  files.Call("Seek", {W::Small(2), W::Small(0)});
  files.Call("CloseFile", {W::Small(2)});
  files.Call("CopyFile", {W::Path(0), W::Path(1), fn});
  files.Call("ReadDirectory", {W::Path(1), W::Edge(ZV_EDGE_TABLE)});
  files.Call("DeleteFile", {W::Path(1), fn});
  // File 2 is read again after CloseFile.
  files.Call("ReadLine", {W::Small(2)});
  save("files", files);

  W timers;
  timers.Call("AllocMem", {W::Small(1), W::Small(100)});
  timers.Call("Peek", {W::Small(1), W::Small(4)});
  timers.Call("SetInterval", {W::Small(1), fn, W::Small(10)});
  // SetTimeout gets nil where SetInterval got an id.
  timers.Call("SetTimeout", {nil, fn, W::Small(20)});
  timers.Call("Wait", {W::Small(10)});
  timers.Call("CreateButton", {W::Small(1), W::Small(0), W::Small(0), W::Small(20), W::Small(20)});
  timers.Call("MakeButton", {W::Small(1), W::Small(0), W::Small(0), W::Small(0), W::Small(20), W::Small(20), fields});
  timers.Call("InstallEventHandler", {fields});
  timers.Call("WaitEvent", {});
  timers.Call("ClearInterval", {W::Small(1)});
  timers.Call("StartTimer", {W::Small(1)});
  timers.Call("GetTimer", {W::Small(1)});
  timers.Call("CreateClipRegion", {W::Small(1), W::Small(14), W::Small(0), W::Small(0), W::Small(50), W::Small(50)});
  timers.Call("SetClipRegion", {W::Small(1)});
  timers.Call("FreeMem", {W::Small(1)});
  save("timers_events", timers);

  // STRANGEPUSH at the largest speed: the step rounded up to even once left
  // the integer's range and the push never ended.
  W push;
  push.Call("CreateBGPic", {W::Small(2), W::Small(80), W::Small(60), W::Int(0xFF0000)});
  push.Call("DisplayTransitionFX", {W::Small(2), W::Small(99), W::Int(2147483647)});
  push.Call("CreateBGPic", {W::Small(3), W::Small(80), W::Small(60), W::Int(0x00FF00)});
  push.Call("DisplayTransitionFX", {W::Small(3), W::Small(100), W::Int(2147483647)});
  save("strange-push-largest-speed", push);

  W errors;
  errors.Call("ExitOnError", {yes});
  // Brush 99 is never created in this sequence, so this call fails.
  errors.Call("DisplayBrush", {W::Small(99), W::Small(0), W::Small(0)});
  errors.Call("GetLastError", {});
  errors.Call("ExitOnError", {no});
  errors.Call("Sort", {array, fn});
  errors.Call("StrLen", {W::Edge(31)});
  errors.Call("MidStr", {W::Edge(31), W::Edge(7), W::Edge(8)});
  errors.Call("CreateRexxPort", {W::Text("PORT")});
  errors.Call("SendRexxCommand", {W::Text("PORT"), W::Text("x")});
  save("errors_strings", errors);

  // A small RIFF WAVE written through the dos library, then played as a
  // sample and as music.
  std::string wave = "RIFF";
  auto le = [&wave](uint32_t v, int n) {
    for (int i = 0; i < n; i++) wave += char(v >> (8 * i));
  };
  // RIFF size 68: 4 bytes of "WAVE", 24 of the fmt chunk with its header, 8 of the data header and
  // 32 samples.
  le(36 + 32, 4);
  wave += "WAVEfmt ";
  le(16, 4);
  // PCM format 1, one channel, 8000 Hz, a byte rate of 8000 (8000 frames × 1 channel × 1 byte),
  // block align 1 and 8 bits per sample.
  le(1, 2);
  le(1, 2);
  le(8000, 4);
  le(8000, 4);
  le(1, 2);
  le(8, 2);
  wave += "data";
  le(32, 4);
  // Unsigned 8-bit samples sit at 0xC0 for four samples and at 0x40 for four, around the 0x80
  // midpoint: an 8-sample period, which is 1000 Hz at 8000 Hz.
  for (int i = 0; i < 32; i++) wave += char(i % 8 < 4 ? 0xC0 : 0x40);
  W sounds;
  sounds.Call("OpenFile", {W::Small(1), W::Path(10), W::Int(1006)});
  // The length given is 76: the 44-byte header plus 32 samples.
  sounds.Call("WriteString", {W::Small(1), W::Text(wave), W::Int(int32_t(wave.size()))});
  sounds.Call("CloseFile", {W::Small(1)});
  // The file written at path 10 is loaded as a sample and also opened as music.
  sounds.Call("LoadSample", {W::Small(1), W::Path(10)});
  sounds.Call("PlaySample", {W::Small(1), W::Small(2)});
  sounds.Call("OpenMusic", {W::Small(1), W::Path(10)});
  sounds.Call("PlayMusic", {W::Small(1)});
  sounds.Call("Wait", {W::Small(10)});
  sounds.Call("SeekMusic", {W::Small(1), W::Small(2)});
  sounds.Call("CloseMusic", {W::Small(1)});
  sounds.Call("FreeSample", {W::Small(1)});
  save("wave_files", sounds);
}

int main(int argc, char** argv) {
  // Exactly one argument, the folder, is accepted; anything else prints the usage line and returns
  // 1.
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 1;
  }
  Root = argv[1];
  // Each group writes into its own target folders under Root.
  WriteApplets();
  WriteCatalogs();
  WriteViews();
  WriteLinkFiles();
  WriteFonts();
  WriteCommandCalls();
  return 0;
}
