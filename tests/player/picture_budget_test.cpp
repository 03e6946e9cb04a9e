// Pictures under the script's memory budget, run through the real player:
// a brush, a picture file or an anim larger than the budget ends the script
// with "Out of memory!" at the line that asked, and a picture whose header
// promises more pixels than its file can hold is refused as undecodable.
// Either way nothing near the promised size is ever touched: the player's
// peak resident size stays under the budget.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/player/support/anim_writer.h"
#include "tests/player/support/ilbm_writer.h"
#include "tests/player/support/player_run.h"
#include "zv_flavour.h"

namespace {

typedef std::vector<uint8_t> Bytes;


void PutLE16(Bytes* b, uint32_t v) {
  b->push_back((uint8_t)v);
  b->push_back((uint8_t)(v >> 8));
}
void PutLE32(Bytes* b, uint32_t v) {
  PutLE16(b, v & 0xFFFF);
  PutLE16(b, v >> 16);
}
void PutBE16(Bytes* b, uint32_t v) {
  b->push_back((uint8_t)(v >> 8));
  b->push_back((uint8_t)v);
}

// 100 bytes: a 24-bit BMP header claiming 32767 x 8192 pixels, a few bytes of them.
Bytes ClaimingBmp() {
  Bytes b = {'B', 'M'};
  PutLE32(&b, 100);
  PutLE32(&b, 0);
  PutLE32(&b, 54);  // pixels start
  PutLE32(&b, 40);  // BITMAPINFOHEADER
  PutLE32(&b, 32767);
  PutLE32(&b, 8192);
  PutLE16(&b, 1);
  PutLE16(&b, 24);
  for (int i = 0; i < 6; i++) PutLE32(&b, 0);
  b.resize(100, 0x5A);
  return b;
}

// A GIF whose logical screen is 8192 x 8192 with four 1 x 1 images: a few
// dozen bytes that a viewer composes on 256 MiB canvases.
Bytes HugeScreenGif() {
  Bytes b = {'G', 'I', 'F', '8', '9', 'a'};
  PutLE16(&b, 8192);
  PutLE16(&b, 8192);
  b.insert(b.end(), {0x80, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF});  // two colours
  for (int i = 0; i < 4; i++) {
    b.push_back(0x2C);
    PutLE16(&b, (uint32_t)i);
    PutLE16(&b, 0);
    PutLE16(&b, 1);
    PutLE16(&b, 1);
    b.push_back(0);
    // Minimum code size 2; the codes clear, pen 0, end in 3 bits each.
    b.insert(b.end(), {2, 2, 0x44, 0x01, 0});
  }
  b.push_back(0x3B);
  return b;
}

// An IFF ANIM of 640 x 400 in one plane with `deltas` tiny delta frames,
// each setting one word of the picture.
Bytes ManyDeltaAnim(int deltas) {
  AnimSpec spec;
  spec.first.width = 640;
  spec.first.height = 400;
  spec.first.planes = 1;
  spec.first.palette = {0x000000, 0xFFFFFF};
  spec.first.pixels.assign(640 * 400, 0);
  std::vector<uint32_t> next = spec.first.pixels;
  next[0] = 1;
  spec.frames = {next};
  Bytes one = WriteAnim(spec);
  // The delta frame is the last FORM inside the outer one: copy it over and over.
  size_t at = std::string(one.begin(), one.end()).rfind("FORM");
  Bytes delta(one.begin() + (long)at, one.end());
  for (int i = 1; i < deltas; i++) one.insert(one.end(), delta.begin(), delta.end());
  uint32_t length = (uint32_t)one.size() - 8;
  for (int i = 0; i < 4; i++) one[4 + i] = (uint8_t)(length >> (24 - 8 * i));
  return one;
}

// An ILBM of 16000 x 16000 in one plane whose BODY really holds every row
// (ByteRun1 runs of zeros): half a megabyte promising a gigabyte of pixels.
Bytes HugeIlbm() {
  const uint32_t side = 16000, rowBytes = side / 8;
  Bytes bmhd;
  PutBE16(&bmhd, side);
  PutBE16(&bmhd, side);
  PutBE16(&bmhd, 0);
  PutBE16(&bmhd, 0);
  bmhd.insert(bmhd.end(), {1, 0, 1, 0});  // planes, masking, compression, pad
  PutBE16(&bmhd, 0);
  bmhd.insert(bmhd.end(), {1, 1});
  PutBE16(&bmhd, side);
  PutBE16(&bmhd, side);
  Bytes row;
  for (uint32_t left = rowBytes; left > 0;) {
    uint32_t n = left < 128 ? left : 128;
    row.push_back((uint8_t)(257 - n));  // -(n - 1): the next byte n times
    row.push_back(0);
    left -= n;
  }
  Bytes body;
  body.reserve(row.size() * side);
  for (uint32_t y = 0; y < side; y++) body.insert(body.end(), row.begin(), row.end());
  Bytes chunks;
  AppendChunk(&chunks, "BMHD", bmhd);
  AppendChunk(&chunks, "CMAP", {0, 0, 0, 255, 255, 255});
  AppendChunk(&chunks, "BODY", body);
  return WrapForm("ILBM", chunks);
}

void PutBE32(Bytes* b, uint32_t v) {
  PutBE16(b, v >> 16);
  PutBE16(b, v & 0xFFFF);
}
void Put(Bytes* b, const std::string& text) { b->insert(b->end(), text.begin(), text.end()); }

const uint32_t kSide = 16384;  // every header below claims kSide x kSide pixels

Bytes ClaimingQoi() {
  Bytes b;
  Put(&b, "qoif");
  PutBE32(&b, kSide);
  PutBE32(&b, kSide);
  b.insert(b.end(), {4, 0, 0xFE, 10, 20, 30, 0xFD});  // one colour, one run of 62
  b.insert(b.end(), {0, 0, 0, 0, 0, 0, 0, 1});
  return b;
}

// A little-endian TIFF of 8-bit RGB in one stored strip of a few bytes.
Bytes ClaimingTiff() {
  Bytes b = {'I', 'I', 42, 0};
  PutLE32(&b, 8);
  const uint32_t entries[][3] = {{256, 4, kSide}, {257, 4, kSide}, {258, 3, 8},   {259, 3, 1}, {262, 3, 2},
                                 {273, 4, 200},   {277, 3, 3},     {278, 4, kSide}, {279, 4, 16}};
  PutLE16(&b, 9);
  for (const auto& e : entries) {
    PutLE16(&b, e[0]);
    PutLE16(&b, e[1]);
    PutLE32(&b, 1);
    PutLE32(&b, e[2]);
  }
  PutLE32(&b, 0);
  b.resize(216, 0x33);
  return b;
}

// ZSoft PCX, version 5, run-length rows of 8-bit pens.
Bytes ClaimingPcx() {
  Bytes b = {10, 5, 1, 8};
  for (uint32_t v : {0u, 0u, kSide - 1, kSide - 1, 72u, 72u}) PutLE16(&b, v);
  b.resize(65, 0);
  b.push_back(1);  // planes
  PutLE16(&b, kSide);
  b.resize(128, 0);
  b.insert(b.end(), {0xFF, 7, 0xFF, 7});
  return b;
}

Bytes ClaimingTga() {
  Bytes b = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0};  // run-length true colour
  PutLE16(&b, kSide);
  PutLE16(&b, kSide);
  b.insert(b.end(), {24, 0x20, 0xFF, 1, 2, 3});
  return b;
}

Bytes ClaimingXcf() {
  Bytes b;
  Put(&b, std::string("gimp xcf file", 14));
  PutBE32(&b, kSide);
  PutBE32(&b, kSide);
  PutBE32(&b, 0);  // RGB
  PutBE32(&b, 0);  // the end of the properties
  PutBE32(&b, 0);
  PutBE32(&b, 0);  // no layers
  PutBE32(&b, 0);  // no channels
  return b;
}

Bytes ClaimingWebp(char kind) {
  Bytes chunk;
  if (kind == 'X') {
    chunk = {0, 0, 0, 0};
    for (int i = 0; i < 2; i++) chunk.insert(chunk.end(), {0xFF, 0x3F, 0});  // 16383 + 1
  } else {
    chunk = {0x2F};
    PutLE32(&chunk, (kSide - 1) | (kSide - 1) << 14 | 1u << 28);
    chunk.insert(chunk.end(), {0, 0, 0});
  }
  Bytes b;
  Put(&b, "RIFF");
  PutLE32(&b, (uint32_t)chunk.size() + 12);
  Put(&b, std::string("WEBPVP8") + kind);
  PutLE32(&b, (uint32_t)chunk.size());
  b.insert(b.end(), chunk.begin(), chunk.end());
  return b;
}

// An icon (type 1) or cursor (2) whose one bitmap claims the size.
Bytes ClaimingIcon(uint32_t type) {
  Bytes b;
  PutLE16(&b, 0);
  PutLE16(&b, type);
  PutLE16(&b, 1);
  b.insert(b.end(), {0, 0, 0, 0, 1, 0, 32, 0});
  PutLE32(&b, 40);
  PutLE32(&b, 22);  // the bitmap's offset
  PutLE32(&b, 40);
  PutLE32(&b, kSide);
  PutLE32(&b, 2 * kSide);  // with the mask
  PutLE16(&b, 1);
  PutLE16(&b, 32);
  b.resize(80, 0);
  return b;
}

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Under AddressSanitizer freed blocks wait in a quarantine of 256 MiB that
// counts as resident: kept small, the peak shows what the player holds.
std::string SmallQuarantine() {
  const char* options = std::getenv("ASAN_OPTIONS");
  return std::string("ASAN_OPTIONS=") + (options ? options : "") + ":quarantine_size_mb=8";
}

struct BudgetCase {
  int32_t budgetMiB;
  const char* what;
  const char* file;  // written when not empty
  Bytes bytes;
  std::string source;
  std::string report;  // what the report starts with
};

// The player's run of a script (by default one that draws nothing).
PlayerRun BaselineRun(const std::string& source = "local n = 1\n") {
  TempDir dir;
  WriteFileBytes(dir.File("idle.zva"), SimpleApplet(source, "idle.zvs"));
  PlayerLaunch launch;
  launch.args = {dir.File("idle.zva")};
  launch.env = {SmallQuarantine()};
  launch.ownPeak = true;
  return LaunchPlayer(launch);
}

// Its peak resident size.
long BaselinePeak() { return BaselineRun().peakKilobytes; }

// What a byte of pictures holds in this build, measured against the
// baseline: a sanitizer's shadow memory makes it more than one.
double PictureByteHeld(long baseline) {
  const int filledMiB = 96;
  const PlayerRun filled = BaselineRun(FilledBrushScript(filledMiB));
  EXPECT_EQ(filled.status, 0) << filled.output << filled.errors;
  const double held = HeldPerPictureByte(baseline, filled.peakKilobytes, filledMiB);
  EXPECT_GT(held, 0.9) << "the filled brush is held: " << baseline << " KiB idle, " << filled.peakKilobytes
                       << " KiB filled";
  return held;
}

TEST(PictureBudget, PicturesBeyondTheBudgetEndTheScriptAtTheirLine) {
  // The report says that the budget, not the machine, refused.
  const std::string outOfMemory = "*Out of memory! (the script's memory budget of ";
#if defined(ZV_FLAVOUR_MORPHOS)
  // This flavour's anim reader knows IFF ANIM only: a GIF is refused unread.
  const std::string gifRefused = "*Cannot load animation!";
#else
  const std::string gifRefused = outOfMemory;
#endif
  // The anim fills its budget with frames before it meets the end: a small
  // budget keeps the run short.
  const BudgetCase cases[] = {
      {256, "CreateBrush", "", {}, "local n = 1\nCreateBrush(1, 16000, 16000)\n", "@_zverror2:budget.zvs" + outOfMemory},
      {256, "ILBM", "big.ilbm", HugeIlbm(), "LoadBrush(1, \"big.ilbm\")\n", "@_zverror1:budget.zvs" + outOfMemory},
      {24, "ANIM of tiny deltas", "many.anim", ManyDeltaAnim(2000), "\nLoadAnim(1, \"many.anim\")\n",
       "@_zverror2:budget.zvs" + outOfMemory},
      {256, "GIF screen, loaded", "screen.gif", HugeScreenGif(), "LoadAnim(1, \"screen.gif\")\n",
       "@_zverror1:budget.zvs" + gifRefused},
      {256, "GIF screen, from disk", "screen.gif", HugeScreenGif(),
       "LoadAnim(1, \"screen.gif\", {fromdisk = 1})\nPlayAnim(1, 0, 0)\n", "@_zverror1:budget.zvs" + gifRefused},
      {256, "BMP promising more than its bytes", "claim.bmp", ClaimingBmp(), "\n\nLoadBrush(1, \"claim.bmp\")\n",
       "@_zverror3:budget.zvs*Cannot load picture claim.bmp!"},
  };
  const long baseline = BaselinePeak();
  const double held = PictureByteHeld(baseline);
  for (const BudgetCase& c : cases) {
    TempDir dir;
    if (*c.file) dir.Write(c.file, c.bytes);
    WriteFileBytes(dir.File("budget.zva"), SimpleApplet(c.source, "budget.zvs"));
    PlayerLaunch launch;
    launch.args = {dir.File("budget.zva"), "-DEBUGDEVICE", "1"};
    launch.cwd = dir.path();
    launch.env = {"ZV_MEMORY_BUDGET=" + std::to_string(c.budgetMiB), SmallQuarantine()};
    launch.ownPeak = true;
    PlayerRun run = LaunchPlayer(launch);
    EXPECT_EQ(run.status, 10) << c.what;
    EXPECT_EQ(run.output.substr(0, c.report.size()), c.report) << c.what << ": " << run.output;
    EXPECT_EQ(run.errors, "") << c.what;
    // What the budget allows, as this build holds it.
    EXPECT_LT(run.peakKilobytes, baseline + long(c.budgetMiB * 1024L * held * 17 / 16)) << c.what;
  }
}

// Tiny files of every format the player decodes through a library whose
// headers claim 16384 x 16384 pixels: each is refused (it cannot hold so
// many) or charged to the budget before anything is decoded, at its line.
TEST(PictureBudget, HeadersClaimingHugePicturesAreRefusedOrChargedFirst) {
  struct HeaderCase {
    const char* file;
    Bytes bytes;
    bool refused;  // "Cannot load picture", else "Out of memory!"
  };
  const std::string side = std::to_string(kSide) + " " + std::to_string(kSide);
  const HeaderCase cases[] = {
      {"claim.qoi", ClaimingQoi(), false},
      {"claim.tif", ClaimingTiff(), false},
      {"claim.ppm", Text("P6\n" + side + "\n255\n\1\2\3\4\5\6"), true},
      {"claim.pgm", Text("P2\n# plain\n" + side + " 255\n0 1 2 3\n"), true},
      {"claim.pbm", Text("P4 " + side + "\n\xFF\x00\xFF"), true},
      {"claim.pcx", ClaimingPcx(), true},
      {"claim.tga", ClaimingTga(), true},
      {"claim.xv", Text("P7 332\n#XVVERSION:Version 2.28\n#END_OF_COMMENTS\n" + side + " 255\n\1\2"), true},
      {"claim.xcf", ClaimingXcf(), true},  // XCF is not read at all
      {"claim.xpm",
       Text("/* XPM */\nstatic char *c[] = {\n\"" + side + " 2 1\",\n\"a c #000000\",\n\"b c #FFFFFF\",\n\"ab\"\n};\n"),
       true},  // its rows are read before it is decoded
      {"claim.webp", ClaimingWebp('X'), false},
      {"lossless.webp", ClaimingWebp('L'), false},
      {"claim.ico", ClaimingIcon(1), false},
      {"claim.cur", ClaimingIcon(2), false},
  };
  const int32_t budgetMiB = 64;
  const long baseline = BaselinePeak();
  const double held = PictureByteHeld(baseline);
  for (const HeaderCase& c : cases) {
    TempDir dir;
    dir.Write(c.file, c.bytes);
    WriteFileBytes(dir.File("budget.zva"),
                   SimpleApplet(std::string("local n = 1\nLoadBrush(1, \"") + c.file + "\")\n", "budget.zvs"));
    PlayerLaunch launch;
    launch.args = {dir.File("budget.zva"), "-DEBUGDEVICE", "1"};
    launch.cwd = dir.path();
    launch.env = {"ZV_MEMORY_BUDGET=" + std::to_string(budgetMiB), SmallQuarantine()};
    launch.ownPeak = true;
    PlayerRun run = LaunchPlayer(launch);
    std::string report = std::string("@_zverror2:budget.zvs*") +
                         (c.refused ? std::string("Cannot load picture ") + c.file + "!"
                                   : "Out of memory! (the script's memory budget of " + std::to_string(budgetMiB) +
                                         " MiB was reached; ZV_MEMORY_BUDGET sets it)\n");
    EXPECT_EQ(run.output.substr(0, report.size()), report) << c.file << ": " << run.output;
    EXPECT_EQ(run.errors, "") << c.file;
    EXPECT_LT(run.peakKilobytes, baseline + long(budgetMiB * 1024L * held * 17 / 16)) << c.file;
  }
}

}  // namespace
