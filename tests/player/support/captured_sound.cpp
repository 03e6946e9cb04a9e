/*
 * Reads the 16-bit stereo PCM WAVE the player captured into one sample vector per side, measures
 * where the sound lies, how loud it is and at what frequency, and builds a flat mono WAVE for the
 * player to read. SoundSpan yields the [first, end) range that PeakLevel and ZeroCrossingFrequency
 * then take, and the latter also needs the rate that ReadCapturedSound stored.
 */
#include "tests/player/support/captured_sound.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

static uint32_t Le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
static uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

bool ReadCapturedSound(const std::string& path, CapturedSound* out) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  std::vector<uint8_t> d((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  // Only the canonical 44-byte layout is accepted: the fmt chunk right after WAVE and the data
  // chunk at offset 36, so any extra chunk in between makes the read fail.
  if (d.size() < 44 || std::memcmp(d.data(), "RIFF", 4) != 0 || std::memcmp(d.data() + 8, "WAVEfmt ", 8) != 0)
    return false;
  // Offset 20 must hold format 1 (PCM), offset 22 two channels and offset 34 16 bits per sample.
  if (Le16(&d[20]) != 1 || Le16(&d[22]) != 2 || Le16(&d[34]) != 16 || std::memcmp(&d[36], "data", 4) != 0)
    return false;
  uint32_t bytes = Le32(&d[40]);
  // A data length larger than the bytes present rejects a truncated file; d.size() is at least 44
  // here, so the subtraction cannot wrap.
  if (bytes > d.size() - 44) return false;
  out->rate = int32_t(Le32(&d[24]));
  out->left.clear();
  out->right.clear();
  // Each frame is 4 bytes, left sample then right; a trailing partial frame is dropped, so 10 data
  // bytes give 2 frames.
  for (uint32_t i = 0; i + 4 <= bytes; i += 4) {
    out->left.push_back(int16_t(Le16(&d[44 + i])));
    out->right.push_back(int16_t(Le16(&d[46 + i])));
  }
  return true;
}

void SoundSpan(const std::vector<int16_t>& side, size_t* first, size_t* end) {
  *first = *end = 0;
  size_t i = 0;
  while (i < side.size() && side[i] == 0) i++;
  // An all-zero or empty side leaves both outputs 0.
  if (i == side.size()) return;
  size_t j = side.size();
  while (j > i && side[j - 1] == 0) j--;
  *first = i;
  *end = j;
}

int32_t PeakLevel(const std::vector<int16_t>& side, size_t first, size_t end) {
  int32_t peak = 0;
  for (size_t i = first; i < end && i < side.size(); i++) peak = std::max(peak, std::abs(int32_t(side[i])));
  return peak;
}

double ZeroCrossingFrequency(const std::vector<int16_t>& side, size_t first, size_t end, int32_t rate) {
  long firstCross = -1, lastCross = -1, count = 0;
  for (size_t i = first + 1; i < end && i < side.size(); i++) {
    if (side[i - 1] < 0 && side[i] >= 0) {
      if (firstCross < 0) firstCross = long(i);
      lastCross = long(i);
      count++;
    }
  }
  if (count < 2) return 0;
  // The count crossings span count - 1 periods over lastCross - firstCross samples; for example, 5
  // crossings 48 samples apart at 48000 Hz are 4 periods in 192 samples, which gives 1000 Hz.
  return double(count - 1) * rate / double(lastCross - firstCross);
}

// A 16-bit mono WAVE at 48 kHz of frames frames of one value.
std::vector<uint8_t> FlatWave(uint32_t frames, int16_t value) {
  std::vector<uint8_t> w;
  auto put32 = [&](uint32_t v) {
    for (int i = 0; i < 4; i++) w.push_back(uint8_t(v >> (8 * i)));
  };
  auto put16 = [&](uint32_t v) {
    w.push_back(uint8_t(v));
    w.push_back(uint8_t(v >> 8));
  };
  w.insert(w.end(), {'R', 'I', 'F', 'F'});
  // The RIFF size counts the 36 header bytes after it plus the data, and each mono 16-bit frame is
  // 2 bytes.
  put32(36 + frames * 2);
  w.insert(w.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  put32(16);
  put16(1);
  put16(1);
  // The byte rate 96000 is 48000 frames times 2 bytes, which matches the block align of 2.
  put32(48000);
  put32(96000);
  put16(2);
  put16(16);
  w.insert(w.end(), {'d', 'a', 't', 'a'});
  put32(frames * 2);
  for (uint32_t i = 0; i < frames; i++) put16(uint16_t(value));
  return w;
}
