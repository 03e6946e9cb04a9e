// Real modules rendered by the replayer beside libxmp's rendering of the
// same module at the same rate: the level of each second and the shape of
// each second's spectrum must agree.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <string>
#include <vector>

#include "sound/music_file.h"
#include "support/module_loader.h"
#include "support/sound_fixtures.h"
#include "support/spectrum.h"
#include "support/xmp_render.h"

namespace {

const char kModuleDir[] = "/usr/share/games/tecnoballz/musics";
const int32_t kRate = 48000;
const int32_t kMaxSeconds = 30;
// The replayer's period clock (its step constant 1172874197 is 2^14 / 50
// times this) and libxmp's PAL clock: every note of ours sounds 0.9% higher,
// so our spectrum is moved down by that ratio before bands are compared.
const double kOurClock = 1172874197.0 * 50 / 16384;
const double kPalClock = 3546895.0;

std::vector<std::string> ModuleFiles() {
  std::vector<std::string> files;
  if (DIR* d = opendir(kModuleDir)) {
    while (dirent* e = readdir(d)) {
      std::string name = e->d_name;
      if (name.size() > 4 && name.compare(name.size() - 4, 4, ".mod") == 0) files.push_back(name);
    }
    closedir(d);
  }
  std::sort(files.begin(), files.end());
  return files;
}

struct SecondStats {
  int seconds = 0, levelMisses = 0, spectrumMisses = 0;
  double worstLevel = 0, worstCorrelation = 1;
};

TEST(ModuleReference, RealModulesSoundAsLibxmpRendersThem) {
  const std::vector<std::string> files = ModuleFiles();
  if (files.empty()) GTEST_SKIP() << "no modules in " << kModuleDir;
  int compared = 0;
  for (const std::string& name : files) {
    SCOPED_TRACE(name);
    const std::string path = std::string(kModuleDir) + "/" + name;
    std::vector<uint8_t> image = ReadWholeFile(path);
    const char* format = nullptr;
    const bool isModule = IsMusicFile(path.c_str(), &format);
    if (image.size() < 1084 || std::memcmp(&image[1080], "M.K.", 4) != 0) {
      // Not the one layout the replayer plays: no module to the file layer.
      EXPECT_STRNE(format, "Protracker");
      continue;
    }
    EXPECT_TRUE(isModule);
    EXPECT_STREQ(format, "Protracker");
    const std::vector<int16_t> theirs = RenderWithXmp(image, kRate, kMaxSeconds);
    ASSERT_GE(theirs.size(), size_t(kRate) * 2 * 4) << "libxmp rendered less than four seconds";
    const int32_t seconds = int32_t(theirs.size() / 2 / kRate);
    LoadedModule lm(image, kRate);
    ASSERT_NE(lm.player, nullptr);
    const std::vector<int16_t> ours = lm.Render(seconds * kRate);

    SecondStats st;
    for (int32_t s = 0; s < seconds; s++) {
      for (int side = 0; side < 2; side++) {
        const double a = LevelDb(ours, size_t(s) * kRate, kRate, side);
        const double b = LevelDb(theirs, size_t(s) * kRate, kRate, side);
        if (b < -50 && a < -50) continue;  // both next to silent
        st.seconds++;
        const double diff = std::abs(a - b);
        st.worstLevel = std::max(st.worstLevel, diff);
        st.levelMisses += diff > 3.0;
        const double c = Correlation(BandSpectrumDb(ours, size_t(s) * kRate, kRate, side, kRate, kPalClock / kOurClock),
                                     BandSpectrumDb(theirs, size_t(s) * kRate, kRate, side, kRate));
        st.worstCorrelation = std::min(st.worstCorrelation, c);
        st.spectrumMisses += c < 0.9;
      }
    }
    std::printf("%-36s %3d s  level: worst %.2f dB, %d over 3 dB  spectrum: worst r %.3f, %d under 0.9\n",
                name.c_str(), st.seconds / 2, st.worstLevel, st.levelMisses, st.worstCorrelation,
                st.spectrumMisses);
    // Tolerances. Level: the replayer slides volumes on a row's first tick
    // as well and starts one tick (20 ms) later, which moves a second's
    // level by about 1.5 dB at most on these modules; 3 dB is twice that,
    // 6 dB would be a lost or doubled voice. Spectrum: libxmp samples at
    // 48 kHz, we at 96 kHz averaged in pairs, so images above a few kHz
    // and short notes across a second's edge differ; r >= 0.9 holds for
    // 95% of the seconds and r >= 0.75 for all, while a wrong note or
    // sample in a voice drops r well below that.
    ASSERT_GT(st.seconds, 0);
    EXPECT_LT(st.worstLevel, 6.0);
    EXPECT_LE(st.levelMisses, st.seconds / 20);
    EXPECT_GE(st.worstCorrelation, 0.75);
    EXPECT_LE(st.spectrumMisses, st.seconds / 20);
    compared++;
  }
  EXPECT_GT(compared, 0);
}

}  // namespace
