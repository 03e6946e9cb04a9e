// Reference pictures for the picture tests: netpbm's generators and
// converters run through the shell, and their PNM/PAM output read back.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// A picture as netpbm gives it, scaled to 8 bits per channel.
struct PnmImage {
  int32_t width = 0, height = 0;
  bool hasAlpha = false;
  std::vector<uint32_t> pixels;  // 0xAARRGGBB; alpha 0xFF unless the file has alpha
};

// Runs a shell command line; true when it exits with status 0.
bool RunShell(const std::string& command);
// Writes a plain PPM (P3) of width x height whose pixel (x, y) is
// colour(x, y) (0xRRGGBB), for netpbm to convert; true when written.
bool WritePpm(const std::string& path, int32_t width, int32_t height,
              const std::function<uint32_t(int32_t, int32_t)>& colour);
// Reads a P1-P7 file (PAM with RGB, RGB_ALPHA, GRAYSCALE, GRAYSCALE_ALPHA).
bool ReadPnm(const std::string& path, PnmImage* image);
// Reads a PNG file through pngtopam (its PAM is written beside it).
bool ReadPng(const std::string& path, PnmImage* image);
// Reads a PNM file's bytes from memory.
bool ParsePnm(const std::vector<uint8_t>& bytes, PnmImage* image);
