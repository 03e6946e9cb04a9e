// XPM pictures through our reader: colours by X11 name as the X server's
// colour database (rgb.txt) gives them, without regard to case or spaces;
// the xpenguins package's pictures (X11 grey names, None) against
// ImageMagick and netpbm reading them.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "player/support/picture_references.h"
#include "player/support/temp_dir.h"

namespace {

struct NamedColour {
  std::string name;
  uint32_t rgb;
};

// Every name of /usr/share/X11/rgb.txt with its colour.
std::vector<NamedColour> X11Colours() {
  std::vector<NamedColour> colours;
  std::ifstream in("/usr/share/X11/rgb.txt");
  std::string line;
  while (std::getline(in, line)) {
    int r, g, b, at = 0;
    if (line.empty() || line[0] == '!' || std::sscanf(line.c_str(), "%d %d %d %n", &r, &g, &b, &at) != 3) continue;
    std::string name = line.substr((size_t)at);
    while (!name.empty() && std::isspace((unsigned char)name.back())) name.pop_back();
    colours.push_back({name, (uint32_t)(r << 16 | g << 8 | b)});
  }
  return colours;
}

// The name spelled otherwise: upper case, or its spaces dropped and the
// rest lower case, or grey for gray and back (a name only some of whose
// colours rgb.txt spells both ways, "SlateGray1" but no "SlateGrey1", is
// respelled only where it does).
std::string Respelled(const std::string& name, int how) {
  std::string out;
  for (char c : name) {
    if (how == 1) out += (char)std::toupper((unsigned char)c);
    else if (how == 2 && c != ' ') out += (char)std::tolower((unsigned char)c);
    else if (how != 2) out += c;
  }
  if (how == 3) {
    size_t at = out.find("ray");
    if (at != std::string::npos && at > 0 && (out[at - 1] == 'g' || out[at - 1] == 'G')) out[at] = 'r', out[at + 1] = 'e';
    else if ((at = out.find("rey")) != std::string::npos && at > 0) out[at + 1] = 'a';
  }
  return out;
}

// One row of a pixel of every name in every spelling, with two characters a
// pixel: more than 256 colours, so read as ARGB words.
TEST(XpmPictures, EveryX11NameInEverySpelling) {
  std::vector<NamedColour> names = X11Colours();
  ASSERT_GT(names.size(), 700u);
  std::set<std::string> known;
  for (const NamedColour& n : names) known.insert(Respelled(n.name, 2));
  std::vector<NamedColour> colours;
  for (const NamedColour& n : names)
    for (int how = 0; how < 4; how++) {
      std::string name = Respelled(n.name, how);
      if (known.count(Respelled(name, 2)) != 0) colours.push_back({name, n.rgb});
    }
  ASSERT_LT(colours.size(), 90u * 90u);
  auto key = [](size_t i) { return std::string{(char)('#' + 1 + i / 90), (char)('#' + 1 + i % 90)}; };
  std::ostringstream xpm;
  xpm << "/* XPM */\nstatic char *names[] = {\n\"" << colours.size() << " 1 " << colours.size() << " 2\",\n";
  for (size_t i = 0; i < colours.size(); i++) xpm << "\"" << key(i) << " c " << colours[i].name << "\",\n";
  xpm << "\"";
  for (size_t i = 0; i < colours.size(); i++) xpm << key(i);
  xpm << "\"\n};\n";
  TempDir dir;
  std::string text = xpm.str();
  LoadedPicture got = LoadPictureFile(dir.Write("names.xpm", std::vector<uint8_t>(text.begin(), text.end())));
  ASSERT_EQ(got.rc, 0);
  ASSERT_EQ(got.pixels.size(), colours.size());
  for (size_t i = 0; i < colours.size(); i++) EXPECT_EQ(got.pixels[i], colours[i].rgb) << colours[i].name;
}

// Keys, values and see-through: "c" before the other keys, names of several
// words, #RGB forms, None; a name no database has is refused.
TEST(XpmPictures, ColourValues) {
  struct {
    const char* name;
    const char* colour;  // the colour string after its key
    int32_t rc;
    uint32_t rgb;
  } cases[] = {{"c after m", "m white c Gray3", 0, 0x080808},
               {"g when there is no c", "s thing g LightGoldenrod4", 0, 0x8B814C},
               {"several words", "c light goldenrod yellow m black", 0, 0xFAFAD2},
               {"#RGB", "c #1aF", 0, 0x11AAFF},
               {"#RRGGBB", "c #123456", 0, 0x123456},
               {"#RRRRGGGGBBBB", "c #1234abcdEF01", 0, 0x12ABEF},
               {"unknown name", "c nosuchcolour", 1044, 0},
               {"odd hex", "c #12345", 1044, 0},
               {"no value", "s name", 1044, 0}};
  TempDir dir;
  for (const auto& c : cases) {
    std::string text = std::string("/* XPM */\n/* \"a comment\" */\nstatic char *x[] = {\n\"3 1 3 1\",\n\"a ") +
                       c.colour + "\",\n\"b c None\",\n\"c c #FEFEFE\",\n\"abc\"\n};\n";
    LoadedPicture got = LoadPictureFile(dir.Write("v.xpm", std::vector<uint8_t>(text.begin(), text.end())), -1, 1);
    EXPECT_EQ(got.rc, c.rc) << c.name;
    if (c.rc != 0 || got.rc != 0) continue;
    EXPECT_EQ(got.pixels[0], c.rgb) << c.name;
    EXPECT_EQ(got.pixels[1], (uint32_t)got.key) << c.name;  // None is the see-through pen
  }
}

// The xpenguins pictures with X11 grey names: what ImageMagick and netpbm
// read, None where they read no colour.
TEST(XpmPictures, XpenguinsPictures) {
  const char* files[] = {"/usr/share/xpenguins/themes/Penguins/bomber.xpm",
                         "/usr/share/xpenguins/themes/Penguins/explosion.xpm",
                         "/usr/share/xpenguins/themes/Classic_Penguins/bomber.xpm"};
  for (const char* file : files) {
    TempDir dir;
    ASSERT_TRUE(RunShell(std::string("cp ") + file + " " + dir.File("a.xpm") + " && cd " + dir.path() +
                         " && xpmtoppm --alphaout=alpha.pgm a.xpm > netpbm.ppm 2>/dev/null"))
        << file;
    PnmImage magick, netpbm, alpha;
    ASSERT_TRUE(ImageMagickReads(dir.File("a.xpm"), &magick));
    ASSERT_TRUE(ReadPnm(dir.File("netpbm.ppm"), &netpbm));
    ASSERT_TRUE(ReadPnm(dir.File("alpha.pgm"), &alpha));
    LoadedPicture got = LoadPictureFile(dir.File("a.xpm"), -1, 1);
    ASSERT_EQ(got.rc, 0) << file;
    ASSERT_EQ(got.width, magick.width);
    int32_t seeThrough = 0;
    for (size_t i = 0; i < got.pixels.size(); i++) {
      bool none = (alpha.pixels[i] & 0xFF) == 0;
      ASSERT_EQ(magick.pixels[i] >> 24 == 0, none) << file << " pixel " << i;
      uint32_t want = none ? (uint32_t)got.key : netpbm.pixels[i] & 0xFFFFFF;
      ASSERT_EQ(got.pixels[i], want) << file << " pixel " << i;
      if (!none) { ASSERT_EQ(got.pixels[i], magick.pixels[i] & 0xFFFFFF) << file << " pixel " << i; }
      seeThrough += none;
    }
    EXPECT_GT(seeThrough, 0) << file;
  }
}

}  // namespace
