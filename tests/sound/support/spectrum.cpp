/*
 * Computes measures for comparing two renderings of the same sound. These are the RMS level of one
 * channel, a 24-band log-frequency energy profile from Hann-windowed FFTs, and the Pearson
 * correlation of two such profiles. Frames are interleaved stereo, so sample i of side s sits at
 * index 2 * i + s.
 */
#include "spectrum.h"

#include <cmath>
#include <complex>

double LevelDb(const std::vector<int16_t>& frames, size_t first, size_t count, int side) {
  double sum = 0;
  for (size_t i = first; i < first + count; i++) {
    double v = frames[2 * i + size_t(side)] / 32768.0;
    sum += v * v;
  }
  // With count 0 the quotient is NaN, which fails the comparison below and also gives -120.
  double rms = std::sqrt(sum / double(count));
  // The floor matches the fallback, since 20 * log10(1e-6) is exactly -120.
  return rms > 1e-6 ? 20 * std::log10(rms) : -120;
}

// Computes an in-place iterative radix-2 FFT, so the size must be a power of two. The first loop
// applies the bit-reversal permutation and the second does the butterflies, doubling len each
// pass.
static void Fft(std::vector<std::complex<double>>& a) {
  const size_t n = a.size();
  for (size_t i = 1, j = 0; i < n; i++) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (size_t len = 2; len <= n; len <<= 1) {
    // The twiddle factor per step is e^(-2πi/len).
    const std::complex<double> w = std::polar(1.0, -2 * M_PI / double(len));
    for (size_t i = 0; i < n; i += len) {
      std::complex<double> u = 1;
      for (size_t k = 0; k < len / 2; k++, u *= w) {
        std::complex<double> x = a[i + k], y = a[i + k + len / 2] * u;
        a[i + k] = x + y;
        a[i + k + len / 2] = x - y;
      }
    }
  }
}

std::vector<double> BandSpectrumDb(const std::vector<int16_t>& frames, size_t first, size_t count, int side,
                                   int32_t rate, double frequencyScale) {
  // This gives 48000 / 32768 ≈ 1.46 Hz per bin.
  const size_t n = 32768;  // 1.5 Hz bins at 48 kHz: every band holds many
  const int bands = 24;
  std::vector<double> energy(bands, 0.0);
  std::vector<std::complex<double>> buf(n);
  // Only whole windows are taken, so a range shorter than 32768 frames adds nothing and every band
  // comes out at 10 * log10(1e-9) = -90.
  for (size_t at = first; at + n <= first + count; at += n) {
    for (size_t i = 0; i < n; i++) {
      double hann = 0.5 - 0.5 * std::cos(2 * M_PI * double(i) / double(n - 1));
      buf[i] = hann * frames[2 * (at + i) + size_t(side)] / 32768.0;
    }
    Fft(buf);
    // Bin 0 (DC) and the mirrored upper half are skipped.
    for (size_t k = 1; k < n / 2; k++) {
      const double f = double(k) * rate / double(n) * frequencyScale;
      if (f < 60 || f >= 16000) continue;
      // The band index is linear in log frequency: 60 Hz gives 0, and 1000 Hz gives 24 * 2.813 /
      // 5.586 ≈ 12.09, which is band 12.
      const int band = int(bands * std::log(f / 60) / std::log(16000.0 / 60));
      energy[size_t(band)] += std::norm(buf[k]);
    }
  }
  for (double& e : energy) e = 10 * std::log10(e + 1e-9);
  return energy;
}

double Correlation(const std::vector<double>& a, const std::vector<double>& b) {
  double ma = 0, mb = 0;
  for (size_t i = 0; i < a.size(); i++) {
    ma += a[i];
    mb += b[i];
  }
  ma /= double(a.size());
  mb /= double(b.size());
  double sab = 0, saa = 0, sbb = 0;
  for (size_t i = 0; i < a.size(); i++) {
    sab += (a[i] - ma) * (b[i] - mb);
    saa += (a[i] - ma) * (a[i] - ma);
    sbb += (b[i] - mb) * (b[i] - mb);
  }
  // If either vector is constant the correlation is undefined, and 1.0 is returned.
  return saa > 0 && sbb > 0 ? sab / std::sqrt(saa * sbb) : 1.0;
}
