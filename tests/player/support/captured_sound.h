// Reading back what the player captured with ZV_AUDIO_CAPTURE, and simple
// measures of it: where sound is, its level and its frequency; and a WAVE
// for the player to read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct CapturedSound {
  int32_t rate = 0;
  std::vector<int16_t> left, right;
};

// False when the file is missing or no 16-bit stereo PCM WAVE.
bool ReadCapturedSound(const std::string& path, CapturedSound* out);
// The first and one past the last frame whose value is not 0 (both 0 when
// all is silent).
void SoundSpan(const std::vector<int16_t>& side, size_t* first, size_t* end);
// Peak absolute value in [first, end).
int32_t PeakLevel(const std::vector<int16_t>& side, size_t first, size_t end);
// Frequency in Hz from the rising zero crossings in [first, end).
double ZeroCrossingFrequency(const std::vector<int16_t>& side, size_t first, size_t end, int32_t rate);
// A 16-bit mono WAVE at 48 kHz of frames frames of one value.
std::vector<uint8_t> FlatWave(uint32_t frames, int16_t value);
