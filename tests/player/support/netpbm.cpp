/*
 * Gives the picture tests netpbm access: WritePpm produces plain P3 input for converters run by
 * RunShell, and ParsePnm decodes their P4, P5, P6 and P7 output into 0xAARRGGBB pixels scaled to 8
 * bits. ReadPnm loads a file into ParsePnm, and ReadPng first converts through pngtopam, leaving
 * the .pam beside the PNG.
 */
#include "player/support/netpbm.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

// std::system returns the shell's wait status, which is 0 only when the command ran and exited
// with 0.
bool RunShell(const std::string& command) { return std::system(command.c_str()) == 0; }

bool WritePpm(const std::string& path, int32_t width, int32_t height,
              const std::function<uint32_t(int32_t, int32_t)>& colour) {
  // The header is followed by one "r g b" text line per pixel, in row order.
  std::string ppm = "P3\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  for (int32_t y = 0; y < height; y++)
    for (int32_t x = 0; x < width; x++) {
      uint32_t c = colour(x, y);
      ppm += std::to_string(c >> 16 & 0xFF) + " " + std::to_string(c >> 8 & 0xFF) + " " + std::to_string(c & 0xFF) + "\n";
    }
  std::ofstream out(path, std::ios::binary);
  out << ppm;
  // The result is the stream state after the flush, so a failed write or open gives false.
  return bool(out.flush());
}

namespace {

struct Cursor {
  const std::vector<uint8_t>& b;
  size_t at = 0;
  void SkipSpace() {
    while (at < b.size()) {
      // '#' starts a comment that runs up to the newline.
      if (b[at] == '#') {
        while (at < b.size() && b[at] != '\n') at++;
      } else if (std::isspace(b[at])) {
        at++;
      } else {
        break;
      }
    }
  }
  bool Number(int32_t* n) {
    SkipSpace();
    if (at >= b.size() || !std::isdigit(b[at])) return false;
    int64_t v = 0;
    while (at < b.size() && std::isdigit(b[at]) && v < 1000000) v = v * 10 + (b[at++] - '0');
    *n = (int32_t)v;
    return true;
  }
  std::string Word() {
    SkipSpace();
    std::string w;
    while (at < b.size() && !std::isspace(b[at])) w += (char)b[at++];
    return w;
  }
};

// Rounds to the nearest 8-bit value: with maxval 65535, v 32768 gives (32768 x 255 + 32767) /
// 65535 = 128.
uint32_t Scale(int32_t v, int32_t maxval) { return (uint32_t)((v * 255 + maxval / 2) / maxval); }

}  // namespace

bool ParsePnm(const std::vector<uint8_t>& bytes, PnmImage* image) {
  if (bytes.size() < 3 || bytes[0] != 'P') return false;
  char kind = (char)bytes[1];
  Cursor c{bytes, 2};
  int32_t w = 0, h = 0, maxval = 1, depth = 3;
  bool alpha = false;
  if (kind == '7') {
    std::string tuple;
    // The PAM header is read word by word up to ENDHDR; unknown words are skipped, running out of
    // words fails, and missing fields keep maxval 1 and depth 3.
    for (std::string word = c.Word(); word != "ENDHDR"; word = c.Word()) {
      if (word.empty()) return false;
      if (word == "WIDTH") c.Number(&w);
      else if (word == "HEIGHT") c.Number(&h);
      else if (word == "DEPTH") c.Number(&depth);
      else if (word == "MAXVAL") c.Number(&maxval);
      else if (word == "TUPLTYPE") tuple = c.Word();
    }
    // A tuple type containing ALPHA, such as RGB_ALPHA or GRAYSCALE_ALPHA, makes the last sample
    // of each tuple the alpha.
    alpha = tuple.find("ALPHA") != std::string::npos;
  } else {
    if (!c.Number(&w) || !c.Number(&h)) return false;
    // P1 and P4 carry no maxval.
    if (kind != '1' && kind != '4' && !c.Number(&maxval)) return false;
    depth = (kind == '3' || kind == '6') ? 3 : 1;
  }
  // Exactly one byte after the header is skipped before the raster begins.
  c.at++;  // the one white-space byte before the raster
  if (w <= 0 || h <= 0 || maxval <= 0) return false;
  image->width = w;
  image->height = h;
  image->hasAlpha = alpha;
  image->pixels.assign((size_t)w * h, 0);
  // Samples are two big-endian bytes when maxval exceeds 255.
  int32_t bytesPerSample = maxval > 255 ? 2 : 1;
  for (int32_t y = 0; y < h; y++) {
    for (int32_t x = 0; x < w; x++) {
      int32_t s[4] = {0, 0, 0, maxval};
      if (kind == '4') {
        // P4 packs 8 pixels per byte with rows padded to whole bytes; c.at is not advanced, so
        // each pixel is addressed from the raster start, and a set bit is black.
        size_t at = c.at + (size_t)y * ((w + 7) / 8) + x / 8;
        if (at >= bytes.size()) return false;
        int bit = bytes[at] >> (7 - x % 8) & 1;
        s[0] = s[1] = s[2] = bit ? 0 : 1;
        maxval = 1;
      } else if (kind == '5' || kind == '6' || kind == '7') {
        for (int32_t i = 0; i < depth; i++) {
          if (c.at + bytesPerSample > bytes.size()) return false;
          int32_t v = bytes[c.at];
          if (bytesPerSample == 2) v = v << 8 | bytes[c.at + 1];
          c.at += bytesPerSample;
          // With one colour channel the grey sample fills red, green and blue; otherwise samples
          // go to red, green and blue in order.
          int32_t channels = depth - (alpha ? 1 : 0);
          if (alpha && i == depth - 1) s[3] = v;
          else if (channels == 1) s[0] = s[1] = s[2] = v;
          else s[i] = v;
        }
      } else {
        // Plain-text rasters (P1 to P3) are rejected here.
        return false;
      }
      image->pixels[(size_t)y * w + x] = Scale(s[3], maxval) << 24 | Scale(s[0], maxval) << 16 |
                                         Scale(s[1], maxval) << 8 | Scale(s[2], maxval);
    }
  }
  return true;
}

bool ReadPnm(const std::string& path, PnmImage* image) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return ParsePnm(bytes, image);
}

bool ReadPng(const std::string& path, PnmImage* image) {
  std::string pam = path + ".pam";
  // The paths are single-quoted in the shell line, and the converted file is path plus ".pam".
  return RunShell("pngtopam '" + path + "' > '" + pam + "' 2>/dev/null") && ReadPnm(pam, image);
}
