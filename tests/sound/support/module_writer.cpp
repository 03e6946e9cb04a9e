/*
 * Serialises a TestModule into the byte layout of a four-channel "M.K." module. A 1084-byte header
 * comes first, holding the title, 31 sample records, song length, restart byte, order list and
 * tag. Every pattern follows as 64 rows of four 4-byte cells, then each sample's bytes in record
 * order. A sample with fewer data bytes than its length is completed with a square wave.
 */
#include "module_writer.h"

#include <cstring>

TestModule::TestModule() { AddPattern(); }

int32_t TestModule::AddPattern() {
  // Each pattern is 64 rows of four default cells, which matches the four cells per row the writer
  // packs.
  patterns.emplace_back(64, std::vector<TestCell>(4));
  return int32_t(patterns.size()) - 1;
}

TestCell& TestModule::Cell(int32_t pattern, int32_t row, int32_t channel) { return patterns[pattern][row][channel]; }

static void PutBE16(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  out[at] = uint8_t(v >> 8);
  out[at + 1] = uint8_t(v);
}

std::vector<uint8_t> WriteModule(const TestModule& m) {
  std::vector<uint8_t> out(1084, 0);
  std::memcpy(out.data(), "test module", 11);
  for (int i = 0; i < 31; i++) {
    const TestSample& s = m.samples[i];
    // Records are 30 bytes from offset 20, so the 31st ends at 20 + 31 * 30 = 950, where the song
    // length goes.
    size_t at = 20 + size_t(i) * 30;
    std::memcpy(&out[at], "sample", 6);
    // Length and repeat fields are counted in 16-bit words, hence the halving: 1000 bytes are
    // written as 500.
    PutBE16(out, at + 22, uint32_t(s.bytes / 2));
    out[at + 24] = uint8_t(s.finetune & 15);
    out[at + 25] = uint8_t(s.volume);
    PutBE16(out, at + 26, uint32_t(s.repeatStart / 2));
    PutBE16(out, at + 28, uint32_t(s.repeatLength / 2));
  }
  out[950] = uint8_t(m.songLength);
  out[951] = m.restart;
  std::memcpy(&out[952], m.orders, 128);
  std::memcpy(&out[1080], "M.K.", 4);
  for (const auto& pattern : m.patterns) {
    for (const auto& row : pattern) {
      for (const TestCell& c : row) {
        // A cell packs the sample's high nibble with the period's top four bits, then the period's
        // low byte, then the sample's low nibble with the effect, then the parameter.
        out.push_back(uint8_t((c.sample & 0xF0) | ((c.period >> 8) & 0x0F)));
        out.push_back(uint8_t(c.period));
        out.push_back(uint8_t((c.sample & 0x0F) << 4 | (c.effect & 0x0F)));
        out.push_back(uint8_t(c.parameter));
      }
    }
  }
  for (const TestSample& s : m.samples) {
    // Past the given data the byte alternates every 8 bytes: i 0..7 gives -100 and i 8..15 gives
    // 100.
    for (int32_t i = 0; i < s.bytes; i++)
      out.push_back(uint8_t(i < int32_t(s.data.size()) ? s.data[i] : ((i / 8) % 2 ? 100 : -100)));
  }
  return out;
}
