// LoadPictureDT, IsPictureFile and QueryPictureInfo: SDL2_image formats
// against netpbm's decoders, the palette, key and alpha rules, linked files.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/files/chunk_file.h"
#include "platform/pictures/picture_load.h"
#include "player/support/ilbm_writer.h"
#include "player/support/netpbm.h"
#include "player/support/picture_references.h"
#include "player/support/temp_dir.h"
#include "vm/state.h"
#include "zv_flavour.h"

namespace {

using Loaded = LoadedPicture;

// Wraps LoadPictureFile with the defaults the tests mostly use: no colour (-1), no key, no palette
// override and no alpha plane.
Loaded Load(const std::string& path, int32_t colour = -1, int32_t makeKey = 0,
            const uint32_t* paletteOverride = nullptr, int32_t loadAlpha = 0) {
  return LoadPictureFile(path, colour, makeKey, paletteOverride, loadAlpha);
}

// The 2>/dev/null binds only to the last command of the chain, so errors from earlier commands
// still reach the test's standard error.
std::string Sh(const TempDir& dir, const std::string& command) {
  return "cd " + dir.path() + " && " + command + " 2>/dev/null";
}

// Writes tc.ppm: 32 x 16 pixels of 512 different colours, more than a
// palette holds, so that converters write true colour.
#define TRUE_COLOUR                                                      \
  "pamseq 3 7 | pamtopnm -assume | pamdepth 255 > seq.ppm && "          \
  "(printf 'P6\\n32 16\\n255\\n'; tail -c 1536 seq.ppm) > tc.ppm && "

// A format written by netpbm and read back by netpbm's own decoder.
struct FormatCase {
  const char* name;
  const char* make;       // writes "pic" in the scratch directory
  const char* reference;  // netpbm's decoder of "pic" to stdout
  bool alpha;             // the picture has an alpha channel
  const char* file = "pic";  // TGA files are known by their extension
};

class PictureFormats : public ::testing::TestWithParam<FormatCase> {};

TEST_P(PictureFormats, DecodeAsNetpbmDoes) {
  TempDir dir;
  const FormatCase& c = GetParam();
  ASSERT_TRUE(RunShell(Sh(dir, std::string(c.make))));
  // When the picture needs a name of its own, such as pic.tga, the reference step also copies pic
  // to it.
  std::string copy = std::string(c.file) == "pic" ? "" : std::string(" && cp pic ") + c.file;
  ASSERT_TRUE(RunShell(Sh(dir, std::string(c.reference) + " > ref.pam" + copy)));
  PnmImage expected;
  ASSERT_TRUE(ReadPnm(dir.File("ref.pam"), &expected));
  // Guards the case table: the reference decoder must agree that the picture has alpha or not.
  ASSERT_EQ(expected.hasAlpha, c.alpha);
  Loaded got = Load(dir.File(c.file), -1, 0, nullptr, c.alpha ? 1 : 0);
  ASSERT_EQ(got.rc, 0);
  ASSERT_EQ(got.width, expected.width);
  ASSERT_EQ(got.height, expected.height);
  for (size_t i = 0; i < got.pixels.size(); i++) {
    // Without alpha the loaded pixels carry 0 in the top byte, so the reference's alpha byte is
    // masked off.
    uint32_t want = c.alpha ? expected.pixels[i] : expected.pixels[i] & 0xFFFFFF;
    ASSERT_EQ(got.pixels[i], want) << "pixel " << i;
    if (c.alpha) {
      ASSERT_EQ(got.alpha[i], want >> 24);
    }
  }
  EXPECT_EQ(got.hasAlphaPlane, c.alpha);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, PictureFormats,
    ::testing::Values(
        FormatCase{"PngRgb", TRUE_COLOUR "pnmtopng tc.ppm > pic", "pngtopam pic", false},
        FormatCase{"PngPalette", "ppmpat -gingham3 37 11 | pnmtopng > pic", "pngtopam pic", false},
        FormatCase{"PngGray", "pgmramp -lr 37 5 | pnmtopng > pic", "pngtopam pic", false},
        FormatCase{"PngAlpha",
                   TRUE_COLOUR "pgmramp -lr 32 16 > a.pgm && pnmtopng -alpha=a.pgm tc.ppm > pic",
                   "pngtopam -alphapam pic", true},
        FormatCase{"Gif", "ppmpat -gingham3 37 11 | ppmtogif > pic", "giftopnm pic", false},
        FormatCase{"Bmp", "ppmpat -camo 37 11 | ppmtobmp > pic", "bmptopnm pic", false},
        FormatCase{"Bmp24", TRUE_COLOUR "ppmtobmp tc.ppm > pic", "bmptopnm pic", false},
        FormatCase{"Tga", TRUE_COLOUR "pamtotga tc.ppm > pic", "tgatoppm pic", false, "pic.tga"},
        FormatCase{"Pcx", "ppmpat -gingham3 37 11 | ppmtopcx -8bit > pic", "pcxtoppm pic", false},
        FormatCase{"Pcx24", TRUE_COLOUR "ppmtopcx -24bit tc.ppm > pic", "pcxtoppm pic", false},
        FormatCase{"Tiff", TRUE_COLOUR "pamtotiff tc.ppm > pic", "tifftopnm pic", false},
        FormatCase{"Ppm", TRUE_COLOUR "cp tc.ppm pic", "cat pic", false},
        FormatCase{"PlainPgm", "pgmramp -lr 37 5 | pamtopnm -plain > pic", "pamtopnm pic", false},
        FormatCase{"Pbm", "pbmmake -g 21 6 > pic", "cat pic", false},
        FormatCase{"Xpm", "ppmpat -gingham3 37 11 | ppmtoxpm > pic", "xpmtoppm pic", false},
        FormatCase{"WebpLossless", TRUE_COLOUR "convert tc.ppm -define webp:lossless=true webp:pic",
                   "convert pic ppm:-", false},
        // Colours stored beside an unassociated alpha are read as stored, not
        // multiplied by the alpha (the file's LZW strips included).
        FormatCase{"TiffUnassociatedAlpha",
                   TRUE_COLOUR "pgmramp -lr 32 16 > a.pgm && convert tc.ppm a.pgm -compose CopyOpacity "
                   "-composite -define tiff:alpha=unassociated -compress lzw tiff:pic",
                   "convert pic pam:-", true}),
    [](const ::testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

// Builds a 12 x 3 picture whose pixels cycle the pens as i % 2^planes. The palette is used as
// given, so its length is the caller's choice.
IlbmSpec PaletteSpec(int32_t planes, std::vector<uint32_t> palette) {
  IlbmSpec s;
  s.width = 12;
  s.height = 3;
  s.planes = planes;
  s.palette = palette;
  for (int32_t i = 0; i < s.width * s.height; i++) s.pixels.push_back((uint32_t)(i % (1 << planes)));
  return s;
}

// A 1-plane picture with a colour: pen 1 shows it, pen 0's colour is the key.
// Without a colour (-1) pen 1 keeps its own colour.
TEST(PictureRules, OnePlanePictureTakesTheColour) {
  TempDir dir;
  std::string path = dir.Write("one.ilbm", WriteIlbm(PaletteSpec(1, {0x102030, 0xF0E0D0})));
  struct {
    int32_t colour, makeKey;
    uint32_t pen1;
  } cases[] = {{0x123456, 0, 0x123456}, {0x123456, 1, 0x123456}, {-1, 1, 0xF0E0D0}};
  for (const auto& c : cases) {
    Loaded l = Load(path, c.colour, c.makeKey);
    ASSERT_EQ(l.rc, 0);
    EXPECT_EQ(l.key, 0x102030);
    EXPECT_EQ(l.palette[1], c.pen1);
    for (size_t i = 0; i < l.pixels.size(); i++)
      EXPECT_EQ(l.pixels[i], i % 2 ? c.pen1 : 0x102030u) << i;
  }
}

// The see-through pen gets the first colour from 0xA8A8A8 up in steps of 15
// that no palette entry has; it becomes the key.
TEST(PictureRules, TransparentPenGetsAnUnusedKeyColour) {
  TempDir dir;
  // Key candidates step by 15 in the low byte. 0xA8A8A8 is taken by pen 2 and 0xA8A8B7 by pen 0,
  // so the key is 0xA8A8C6.
  IlbmSpec s = PaletteSpec(2, {0xA8A8B7, 0x000000, 0xA8A8A8, 0x445566});
  s.masking = 2;
  s.transparent = 1;
  std::string path = dir.Write("t.ilbm", WriteIlbm(s));
  Loaded keyed = Load(path, -1, 1);
  ASSERT_EQ(keyed.rc, 0);
  EXPECT_EQ(keyed.key, 0xA8A8C6);
  for (size_t i = 0; i < keyed.pixels.size(); i++)
    EXPECT_EQ(keyed.pixels[i], i % 4 == 1 ? 0xA8A8C6u : s.palette[i % 4]) << i;
  // Without makeKey there is no key (-1), and pen 1 keeps its own black.
  Loaded plain = Load(path);
  ASSERT_EQ(plain.rc, 0);
  EXPECT_EQ(plain.key, -1);
  EXPECT_EQ(plain.pixels[1], 0x000000u);
}

// A GIF's transparent colour index is its see-through pen.
TEST(PictureRules, GifTransparentIndexGetsTheKey) {
  TempDir dir;
  // The gingham uses only 0xA8A8A8 and 0x102030, and the second is made the GIF's transparent
  // colour. giftopnm keeps the real colours, which tells which pixels are transparent.
  ASSERT_TRUE(RunShell(Sh(dir, "ppmpat -gingham2 -color=rgb:a8/a8/a8,rgb:10/20/30 12 4 > p.ppm && "
                               "ppmtogif -transparent=rgb:10/20/30 p.ppm > t.gif && giftopnm t.gif > ref.ppm")));
  PnmImage ref;
  ASSERT_TRUE(ReadPnm(dir.File("ref.ppm"), &ref));
  Loaded l = Load(dir.File("t.gif"), -1, 1);
  ASSERT_EQ(l.rc, 0);
  EXPECT_EQ(l.key, 0xA8A8B7);  // 0xA8A8A8 is taken by the other colour
  int keyed = 0;
  for (size_t i = 0; i < l.pixels.size(); i++) {
    bool transparent = (ref.pixels[i] & 0xFFFFFF) == 0x102030;
    EXPECT_EQ(l.pixels[i], transparent ? 0xA8A8B7u : ref.pixels[i] & 0xFFFFFF) << i;
    keyed += transparent;
  }
  // At least one pixel must be keyed, so the loop above actually checked the key.
  EXPECT_GT(keyed, 0);
}

// An override with three entries before its -1: pens 0..2 from it, the rest
// from the picture; no key.
TEST(PictureRules, PaletteOverrideFillsFromThePicture) {
  TempDir dir;
  std::vector<uint32_t> own = {0x010101, 0x020202, 0x030303, 0x040404, 0x050505, 0x060606, 0x070707, 0x080808};
  std::string path = dir.Write("o.ilbm", WriteIlbm(PaletteSpec(3, own)));
  // Pens 0 to 2 are overridden. Entry 3 ends the override, so the 0x777777 filler never shows, and
  // pens 3 to 7 come from the picture's own palette.
  std::vector<uint32_t> override(ZV_PICTURE_PALETTE_SIZE, 0x777777);
  override[0] = 0xAA0000;
  override[1] = 0x00BB00;
  override[2] = 0x0000CC;
  override[3] = 0xFFFFFFFF;
  Loaded l = Load(path, 0x123456, 1, override.data());
  ASSERT_EQ(l.rc, 0);
  // An override gives no key, even though a colour and makeKey are passed.
  EXPECT_EQ(l.key, -1);
  for (int i = 0; i < 8; i++) EXPECT_EQ(l.palette[i], i < 3 ? override[i] : own[i]) << i;
  for (size_t i = 0; i < l.pixels.size(); i++) EXPECT_EQ(l.pixels[i], l.palette[i % 8]) << i;
  EXPECT_EQ(override[3], 0xFFFFFFFFu);  // the caller's array is left alone
}

TEST(PictureRules, HamAndDeepPicturesGetNoKey) {
  TempDir dir;
  IlbmSpec ham = PaletteSpec(6, std::vector<uint32_t>(16, 0x112233));
  // 0x800 is the Amiga CAMG HAM flag, making this a 6-plane HAM picture with 16 base colours. Even
  // with masking set, it gets no key.
  ham.camg = 0x800;
  ham.masking = 2;
  Loaded l = Load(dir.Write("h.ilbm", WriteIlbm(ham)), 0x123456, 1);
  ASSERT_EQ(l.rc, 0);
  EXPECT_EQ(l.key, -1);
  ASSERT_TRUE(RunShell(Sh(dir, TRUE_COLOUR "pnmtopng tc.ppm > deep.png")));
  // A 512-colour PNG is read as true colour: no palette, so no key.
  Loaded deep = Load(dir.File("deep.png"), 0x123456, 1);
  ASSERT_EQ(deep.rc, 0);
  EXPECT_EQ(deep.key, -1);
  EXPECT_FALSE(deep.hasPalette);
}

// Alpha: only pictures with an alpha channel give an alpha plane; the others
// fail with 1169 naming the file (its file part in the morphos build).
TEST(PictureRules, AlphaOnlyFromPicturesThatHaveIt) {
  TempDir dir;
  ASSERT_TRUE(RunShell(Sh(dir, TRUE_COLOUR "pnmtopng tc.ppm > rgb.png")));
  Loaded l = Load(dir.File("rgb.png"), -1, 0, nullptr, 1);
  EXPECT_EQ(l.rc, 1169);
#if defined(ZV_FLAVOUR_MORPHOS)
  EXPECT_STREQ(vmEngine.ErrorArgText, "rgb.png");
#else
  EXPECT_EQ(std::string(vmEngine.ErrorArgText), dir.File("rgb.png"));
#endif
  // A palette ILBM has no alpha channel either.
  EXPECT_EQ(Load(dir.Write("p.ilbm", WriteIlbm(PaletteSpec(2, {1, 2, 3, 4}))), -1, 0, nullptr, 1).rc, 1169);

  IlbmSpec deep;
  deep.width = 9;
  deep.height = 2;
  deep.planes = 32;
  // The top byte of each pixel is its alpha, i * 0x0E. For example, i = 4 gives 0x38000000 +
  // 0x00112233 = 0x38112233 with alpha 0x38. At i = 17 the top byte reaches only 0xEE, so the sum
  // stays within 32 bits.
  for (int i = 0; i < 18; i++) deep.pixels.push_back((uint32_t)(i * 0x0E000000u + 0x00112233u * (i % 3)));
  Loaded d = Load(dir.Write("d.ilbm", WriteIlbm(deep)), -1, 0, nullptr, 1);
  ASSERT_EQ(d.rc, 0);
  ASSERT_TRUE(d.hasAlphaPlane);
  for (size_t i = 0; i < d.pixels.size(); i++) {
    EXPECT_EQ(d.pixels[i], deep.pixels[i]);
    EXPECT_EQ(d.alpha[i], d.pixels[i] >> 24);
  }
}

// A picture linked into an applet, read in place through a sub-file view.
TEST(PictureFiles, LinkedPicturesLoadThroughTheirView) {
  TempDir dir;
  ASSERT_TRUE(RunShell(Sh(dir, "ppmpat -gingham3 10 3 | pnmtopng > a.png && ppmpat -gingham3 10 3 | pamtotga > a.tga")));
  std::vector<uint8_t> png = dir.Read("a.png"), tga = dir.Read("a.tga");
  std::vector<uint8_t> ilbm = WriteIlbm(PaletteSpec(2, {0x111111, 0x222222, 0x333333, 0x444444}));
  // The host file is 100 'x' bytes, then each picture followed by 37 'y' bytes, so every picture
  // starts and ends inside foreign data.
  std::vector<uint8_t> host(100, 'x');
  struct Part {
    const char* ext;
    std::vector<uint8_t>* bytes;
    int32_t width;
    size_t at;
  } parts[] = {{".png", &png, 10, 0}, {".tga", &tga, 10, 0}, {".iff", &ilbm, 12, 0}};
  for (Part& p : parts) {
    // The offset is taken before the insert, so it is where the picture's first byte lands.
    p.at = host.size();
    host.insert(host.end(), p.bytes->begin(), p.bytes->end());
    host.insert(host.end(), 37, 'y');
  }
  std::string hostPath = dir.Write("applet", host);
  for (const Part& p : parts) {
    char name[512];
    // The name gives the offset, the length, an extension that decides the format, and the host's
    // path. For example, the PNG becomes ":::chunk100:<its size>*.png@<host>".
    std::snprintf(name, sizeof name, ":::chunk%zu:%zu*%s@%s", p.at, p.bytes->size(), p.ext, hostPath.c_str());
    std::string plain = dir.Write(std::string("plain") + p.ext, *p.bytes);
    EXPECT_TRUE(IsPictureFile(name)) << p.ext;
    Loaded viaView = Load(name), direct = Load(plain);
    ASSERT_EQ(viaView.rc, 0) << p.ext;
    ASSERT_EQ(direct.rc, 0) << p.ext;
    EXPECT_EQ(viaView.pixels, direct.pixels) << p.ext;
    // The ILBM's width of 12 comes from PaletteSpec.
    EXPECT_EQ(viaView.width, p.width);
  }
}

TEST(PictureFiles, RecognisesPicturesAndRefusesTheRest) {
  TempDir dir;
  ASSERT_TRUE(RunShell(Sh(dir, "ppmpat -gingham3 8 4 > p.ppm && pnmtopng p.ppm > a.png && ppmtogif p.ppm > a.gif && "
                               "ppmtobmp p.ppm > a.bmp && pamtotga p.ppm > a.tga && cp a.tga tga-without-extension")));
  dir.Write("a.ilbm", WriteIlbm(PaletteSpec(1, {0, 0xFFFFFF})));
  dir.Write("text.txt", {'h', 'e', 'l', 'l', 'o', '\n'});
  // The FORM's length of 4 covers only the ILBM type, so there is no BMHD. The file is recognised
  // as a picture but fails to load.
  dir.Write("bad.ilbm", {'F', 'O', 'R', 'M', 0, 0, 0, 4, 'I', 'L', 'B', 'M'});
  // SDL2_image would draw it, but its size is known only once it is drawn.
  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" height=\"4\"><rect width=\"8\" height=\"4\"/></svg>\n";
  dir.Write("a.svg", std::vector<uint8_t>(svg.begin(), svg.end()));
  struct {
    const char* file;
    bool picture;
    int32_t loadCode;
  } cases[] = {{"a.png", true, 0},   {"a.gif", true, 0},           {"a.bmp", true, 0},
               {"a.tga", true, 0},   {"a.ilbm", true, 0},          {"p.ppm", true, 0},
               {"text.txt", false, 1044}, {"tga-without-extension", false, 1044},
               {"bad.ilbm", true, 1044}, {"missing.png", false, 1045}, {"a.svg", false, 1044}};
  for (const auto& c : cases) {
    EXPECT_EQ(IsPictureFile(dir.File(c.file).c_str()), c.picture) << c.file;
    EXPECT_EQ(Load(dir.File(c.file)).rc, c.loadCode) << c.file;
    // ErrorArgText names the full path after every load, including successful ones.
    EXPECT_EQ(std::string(vmEngine.ErrorArgText), dir.File(c.file));
  }
}

// The formats no netpbm writer makes load at their size: ImageMagick's
// icons, cursors and JPEG, and XV thumbnails written here.
TEST(PictureFiles, EveryOtherFormatLoadsAtItsSize) {
  TempDir dir;
  ASSERT_TRUE(RunShell(Sh(dir, "ppmpat -gingham3 9 5 > p.ppm && convert p.ppm ico:a.ico && "
                               "convert p.ppm cur:a.cur && convert p.ppm -quality 90 jpeg:a.jpg")));
  // An XV thumbnail header for 5 x 3 pixels, followed by 15 bytes, one per pixel.
  std::string xv = "P7 332\n#XVVERSION:Version 2.28\n#END_OF_COMMENTS\n5 3 255\n";
  xv.append(15, '\x1C');
  dir.Write("a.xv", std::vector<uint8_t>(xv.begin(), xv.end()));
  const struct {
    const char* file;
    int32_t width, height;
  } cases[] = {{"a.ico", 9, 5}, {"a.cur", 9, 5}, {"a.jpg", 9, 5}, {"a.xv", 5, 3}};
  for (const auto& c : cases) {
    Loaded got = Load(dir.File(c.file));
    EXPECT_EQ(got.rc, 0) << c.file;
    EXPECT_EQ(got.width, c.width) << c.file;
    EXPECT_EQ(got.height, c.height) << c.file;
  }
}

// A QOI file of every kind of pixel run decodes to exactly its pixels, its
// alpha kept.
TEST(PictureFiles, QoiDecodesToItsPixels) {
  TempDir dir;
  // A QOI header: "qoif", width 3 and height 2 big-endian, 4 channels and colour space 0.
  std::vector<uint8_t> qoi = {'q', 'o', 'i', 'f', 0, 0, 0, 3, 0, 0, 0, 2, 4, 0};
  const uint32_t pixels[] = {0x80102030, 0xFF405060, 0x00708090, 0xC0A0B0C0, 0x11223344, 0xFFFFFFFF};
  for (uint32_t p : pixels)
    qoi.insert(qoi.end(), {0xFF, (uint8_t)(p >> 16), (uint8_t)(p >> 8), (uint8_t)p, (uint8_t)(p >> 24)});
  // The 8-byte end marker: seven zeros and a 1.
  qoi.insert(qoi.end(), {0, 0, 0, 0, 0, 0, 0, 1});
  dir.Write("a.qoi", qoi);
  Loaded got = Load(dir.File("a.qoi"), -1, 0, nullptr, 1);
  ASSERT_EQ(got.rc, 0);
  ASSERT_EQ(got.width, 3);
  ASSERT_EQ(got.height, 2);
  for (size_t i = 0; i < 6; i++) {
    EXPECT_EQ(got.pixels[i], pixels[i]) << "pixel " << i;
    EXPECT_EQ(got.alpha[i], pixels[i] >> 24) << "pixel " << i;
  }
}

TEST(PictureFiles, QueryGivesSizeAndDepth) {
  TempDir dir;
  ASSERT_TRUE(RunShell(Sh(dir, TRUE_COLOUR "ppmpat -gingham2 16 5 | ppmtogif > four.gif && pnmtopng tc.ppm > rgb.png && "
                               "pgmramp -lr 32 16 > a.pgm && pnmtopng -alpha=a.pgm tc.ppm > rgba.png")));
  dir.Write("two.ilbm", WriteIlbm(PaletteSpec(2, {1, 2, 3, 4})));
  IlbmSpec big = PaletteSpec(5, std::vector<uint32_t>(32, 7));
  dir.Write("five.ilbm", WriteIlbm(big));
  struct {
    const char* file;
    int32_t width, height, depth, alpha;
  } cases[] = {{"four.gif", 16, 5, 2, 0}, {"rgb.png", 32, 16, 24, 0}, {"rgba.png", 32, 16, 32, 1},
               {"two.ilbm", 12, 3, 2, 0}, {"five.ilbm", 12, 3, 5, 0}};
  for (const auto& c : cases) {
    zvPictureInfo info{};
    ASSERT_EQ(QueryPictureInfo(dir.File(c.file).c_str(), &info), 0) << c.file;
    EXPECT_EQ(info.width, c.width) << c.file;
    EXPECT_EQ(info.height, c.height) << c.file;
    EXPECT_EQ(info.depth, c.depth) << c.file;
    EXPECT_EQ(info.hasAlpha, c.alpha) << c.file;
  }
  zvPictureInfo info{};
  // A missing file gives the same 1045 as loading one does.
  EXPECT_EQ(QueryPictureInfo(dir.File("none").c_str(), &info), 1045);
}

}  // namespace
