// The free-memory query: the available memory of the host for every kind.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/system/memory_info.h"
#include "tests/player/support/temp_dir.h"

namespace {

TEST(MemoryInfo, TheAvailableLineOfAMeminfoText) {
  const struct {
    const char* text;
    bool found;
    uint64_t bytes;
  } cases[] = {
      {"MemTotal:       16318664 kB\nMemFree:         1209936 kB\nMemAvailable:    9876543 kB\n", true,
       uint64_t(9876543) * 1024},
      {"MemAvailable: 12\n", true, 12},  // without a unit: bytes
      {"MemAvailable:\t0 kB", true, 0},  // last line without a line break
      {"MemAvailable: 18014398509481983 kB\n", true, uint64_t(18014398509481983) * 1024},
      {"MemAvailable: 18014398509481984 kB\n", false, 0},  // beyond 64 bits in bytes
      {"MemAvailable: 99999999999999999999999 kB\n", false, 0},
      {"MemAvailable: kB\n", false, 0},
      {"MemAvailable: -5 kB\n", false, 0},
      {"MemFree: 5 kB\nXMemAvailable: 7 kB\n", false, 0},
      {"", false, 0},
  };
  for (const auto& c : cases) {
    uint64_t bytes = 77;
    EXPECT_EQ(ParseMemAvailable(c.text, std::strlen(c.text), &bytes), c.found) << c.text;
    if (c.found) {
      EXPECT_EQ(bytes, c.bytes) << c.text;
    }
  }
  // The length bounds the text: a cut line ends the number there.
  const char text[] = "MemAvailable: 123456 kB\n";
  uint64_t bytes = 0;
  EXPECT_TRUE(ParseMemAvailable(text, 17, &bytes));
  EXPECT_EQ(bytes, 123u);
  EXPECT_FALSE(ParseMemAvailable(text, 12, &bytes));
}

TEST(MemoryInfo, ChipAndFastMemoryAreTheHostsAvailableMemory) {
  TempDir dir;
  std::string text = "MemTotal: 8000 kB\nMemAvailable: 4000 kB\n";
  std::string path = dir.Write("meminfo", std::vector<uint8_t>(text.begin(), text.end()));
  SetMemoryInfoSource(path.c_str());
  for (int kind : {int(ZV_CHIP_MEMORY), int(ZV_FAST_MEMORY), 2, -1, 99}) EXPECT_EQ(GetAvailableMemory(kind), 4000u * 1024) << kind;
  // Without the line the host's free pages serve.
  SetMemoryInfoSource(dir.File("missing").c_str());
  EXPECT_GT(GetAvailableMemory(ZV_FAST_MEMORY), 0u);
  SetMemoryInfoSource(nullptr);
  EXPECT_GT(GetAvailableMemory(ZV_CHIP_MEMORY), 0u);
}

}  // namespace
