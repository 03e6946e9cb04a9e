/*
 * Turns applet source and an AppletSetup into an applet file in the test's folder, named after the
 * fixture, and runs the player on it with dummy SDL drivers and the virtual clock. Helpers then
 * read back what the run left behind: pictures converted by netpbm tools, and the frame log read
 * as hashes or counted. Snap writes a snapshot line for tests to splice into the source before
 * playing.
 */
#include "tests/player/support/applet_fixture.h"

#include <cstdio>
#include <sstream>

PlayerRun AppletTest::PlayApplet(const std::string& source, const AppletSetup& setup) {
  AppletWriter w;
  if (setup.width > 0) w.DisplaySize(setup.width, setup.height);
  if (setup.colour) w.DisplayColor(*setup.colour);
  if (setup.mode >= 0) w.DisplayMode(uint8_t(setup.mode));
  if (!setup.title.empty()) w.Title(setup.title);
  for (const auto& [tag, value] : setup.settings) w.Setting(tag, value);
  if (setup.preloads) w.Preloads(*setup.preloads);
  w.LineRanges({WholeFileRange(source, name_ + ".zvs")});
  w.Script(CompileForTest(source, name_ + ".zvs"));
  WriteFileBytes(dir.File(name_ + ".zva"), w.Build());
  // Removes the outputs of an earlier run so a run that writes none cannot leave stale files to be
  // checked.
  std::remove(dir.File("dump.png").c_str());
  std::remove(dir.File("frames.log").c_str());
  std::vector<std::string> env = setup.env;
  if (setup.dumpDisplay) env.push_back("ZV_DUMP_DISPLAY=" + dir.File("dump.png"));
  if (setup.frameLog) env.push_back("ZV_FRAME_LOG=" + dir.File("frames.log"));
  if (!setup.input.empty()) {
    WriteFileBytes(dir.File("input.txt"), std::vector<uint8_t>(setup.input.begin(), setup.input.end()));
    env.push_back("ZV_INPUT_SCRIPT=" + dir.File("input.txt"));
  }
  // These are appended after setup.env.
  env.push_back("ZV_VIRTUAL_CLOCK=1");
  env.push_back("SDL_VIDEODRIVER=dummy");
  env.push_back("SDL_AUDIODRIVER=dummy");
  std::vector<std::string> args = {dir.File(name_ + ".zva"), "-DEBUGDEVICE", "1"};
  args.insert(args.end(), setup.options.begin(), setup.options.end());
  return RunPlayerProgramUntilSignal(args, 0, env);
}

PnmImage AppletTest::ReadPicture(const std::string& name, bool alpha) {
  bool bmp = name.size() > 4 && name.substr(name.size() - 4) == ".bmp";
  // A .bmp goes through bmptopnm and anything else through pngtopam, with -alphapam when alpha is
  // asked for. Every call overwrites back.pnm, and a failure is recorded as a test failure while
  // the image is still returned.
  std::string tool = bmp ? "bmptopnm " : alpha ? "pngtopam -alphapam " : "pngtopam ";
  PnmImage image;
  EXPECT_TRUE(RunShell(tool + dir.File(name) + " > " + dir.File("back.pnm") + " 2>/dev/null")) << name;
  EXPECT_TRUE(ReadPnm(dir.File("back.pnm"), &image)) << name;
  return image;
}

std::string AppletTest::Snap(const std::string& name, const std::string& kind) const {
  return "SaveSnapshot(\"" + dir.File(name) + "\", " + kind + ", #IMGFMT_PNG)\n";
}

std::vector<std::string> AppletTest::FrameHashes() {
  std::istringstream in(ReadFileText(dir.File("frames.log")));
  std::vector<std::string> hashes;
  std::string number, hash;
  // Each log line is a frame number and a hash, and the numbers must run 1, 2, 3 in order.
  while (in >> number >> hash) {
    EXPECT_EQ(number, std::to_string(hashes.size() + 1));
    hashes.push_back(hash);
  }
  return hashes;
}

int32_t AppletTest::FrameCount() {
  int32_t n = 0;
  // Counts newlines, so a last line without a trailing newline is not counted.
  for (char c : ReadFileText(dir.File("frames.log"))) n += c == '\n';
  return n;
}
