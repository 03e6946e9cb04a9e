// The fixture of the tests that run applets through the real program: it
// builds the applet from a test-dialect source, runs the player on it
// headless under the virtual clock with the display dumped at the end, and
// reads back the pictures it wrote (the dump, snapshots) through netpbm.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/player/support/netpbm.h"
#include "tests/player/support/player_run.h"
#include "tests/player/support/temp_dir.h"
#include "tools/zvpack/applet_writer.h"

// How one applet is built and run.
struct AppletSetup {
  int16_t width = 0, height = 0;                     // the display size; 0: not given
  std::optional<uint32_t> colour{};                  // the display colour; none: not given
  int mode = -1;                                     // the display mode; -1: not given
  std::string title{};                               // the applet's title; empty: not given
  std::vector<std::pair<uint8_t, uint8_t>> settings{};  // applet settings records (tag, value)
  std::optional<std::vector<AppletPreload>> preloads{};  // the preload list; none: no list at all
  std::vector<std::string> env{};                    // extra environment entries ("NAME=value")
  std::vector<std::string> options{};                // extra arguments after the applet's
  std::string input{};                               // the input script, when given
  bool frameLog = false;                             // logs the frames to frames.log
  bool dumpDisplay = true;                           // dumps the display to dump.png at the end
};

class AppletTest : public ::testing::Test {
 protected:
  // name: the applet is name.zva, its source name.zvs.
  explicit AppletTest(std::string name) : name_(std::move(name)) {}

  // Builds the applet from source, runs it (with -DEBUGDEVICE 1, so that
  // its output and reports come on standard output) and returns the run.
  // The dump and the frame log of an earlier run are removed first.
  PlayerRun PlayApplet(const std::string& source, const AppletSetup& setup);
  // Reads the picture dir/name back: a BMP through bmptopnm, a PNG through
  // pngtopam (with its alpha channel when alpha is true).
  PnmImage ReadPicture(const std::string& name, bool alpha = false);
  // The display the last run dumped at its end.
  PnmImage Dump() { return ReadPicture("dump.png"); }
  // The script line that saves a snapshot of the kind as PNG to dir/name.
  std::string Snap(const std::string& name, const std::string& kind = "#SNAPWINDOW") const;
  // The frame log's hashes, one per frame wait, in order.
  std::vector<std::string> FrameHashes();
  // The frame log's lines: the frames the player waited for.
  int32_t FrameCount();

  TempDir dir;

 public:
  // The colour (0xRRGGBB) of the picture's pixel at x, y.
  static uint32_t At(const PnmImage& p, int32_t x, int32_t y) { return p.pixels[size_t(y) * p.width + x] & 0xFFFFFF; }

 private:
  std::string name_;
};
