// The real player program runs scripts that call the string and math
// commands. A script proves its checks by failing on a chosen line: the
// DEBUGDEVICE error line names it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "tests/player/support/player_run.h"

namespace {

const char* const kWrongUsage = "Wrong usage/parameters for this command!\nRead the documentation!";

// Runs source as an applet and returns the DEBUGDEVICE line it printed.
std::string RunApplet(const std::string& source) {
  TempDir dir;
  WriteFileBytes(dir.File("lib.zva"), SimpleApplet(source, "lib.zvs"));
  PlayerRun run = RunPlayerProgram({dir.File("lib.zva"), "-DEBUGDEVICE", "1"});
  // A run that ends with its DEBUGDEVICE line exits with 10.
  EXPECT_EQ(run.status, run.output.find("@_zverror") != std::string::npos ? 10 : 0) << run.output;
  EXPECT_EQ(run.errors, "");
  return run.output;
}

TEST(LibraryScripts, StringAndMathCommandsRunInThePlayer) {
  std::string source =
      "local ok = StrStr(3.14159) == '3.14' and MidStr('Hello', -2, 3) == 'Hel' and HexStr(-1) == '$FFFFFFFF'\n"
      "ok = ok and Rnd(1) == 0 and Shl(1, 31) == 2147483648 and Round(2.5) == 2 and Wrap(-1, 0, 10) == 9\n"
      "ok = ok and ReplaceStr('%n%s', '%', '') == 'ns' and ToString(nil) == 'Nil' and Cast(255, 1, 7) == -1\n"
      "if ok then\n"
      "  local c = Chr(256)\n"
      "end\n"
      "local d = Div(1, 0)\n";
  EXPECT_EQ(RunApplet(source), std::string("@_zverror5:lib.zvs*") + kWrongUsage + "\n");
}

TEST(LibraryScripts, MathErrorsReachTheReport) {
  EXPECT_EQ(RunApplet("local a = 1\nlocal b = Mod(a, 0)\n"), "@_zverror2:lib.zvs*Division by zero!\n");
  EXPECT_EQ(RunApplet("local a = Min(1)\n"), "@_zverror1:lib.zvs*Not enough arguments!\n");
  EXPECT_EQ(RunApplet("local a = Sin({})\n"), "@_zverror1:lib.zvs*Number expected in argument 1!\n");
}

TEST(LibraryScripts, ZvSeedSeedsRndInThePlayer) {
  const char* old = std::getenv("ZV_SEED");
  std::string saved = old != nullptr ? old : "";
  setenv("ZV_SEED", "31337", 1);
  unsigned short state[3] = {0x330E, 31337, 0};
  double first = erand48(state);
  double second = erand48(state);
  std::string source = "local a = Rnd(1000000)\nlocal b = RndF()\nif a == " +
                       std::to_string(int(std::trunc(first * 1000000))) + " and b * 2^48 == " +
                       std::to_string(static_cast<long long>(second * 281474976710656.0)) +
                       " then\n  local c = Chr(-1)\nend\n";
  std::string line = RunApplet(source);
  if (old != nullptr)
    setenv("ZV_SEED", saved.c_str(), 1);
  else
    unsetenv("ZV_SEED");
  EXPECT_EQ(line, std::string("@_zverror4:lib.zvs*") + kWrongUsage + "\n");
}

}  // namespace
