// Measures for comparing rendered sound: level per second and the shape of
// the spectrum per second.
#pragma once

#include <cstdint>
#include <vector>

// RMS level in dB relative to full scale of one side (0 left, 1 right) of
// interleaved stereo frames [first, first + count); -120 for silence.
double LevelDb(const std::vector<int16_t>& frames, size_t first, size_t count, int side);
// Energy in dB of 24 bands spaced evenly in log frequency from 60 Hz to
// 16 kHz, from 32768-point Hann windows of the range (averaged when the
// range holds more than one). Each bin's frequency is multiplied by
// frequencyScale before it is put into its band.
std::vector<double> BandSpectrumDb(const std::vector<int16_t>& frames, size_t first, size_t count, int side,
                                   int32_t rate, double frequencyScale = 1.0);
// Pearson correlation of two equally long vectors.
double Correlation(const std::vector<double>& a, const std::vector<double>& b);
