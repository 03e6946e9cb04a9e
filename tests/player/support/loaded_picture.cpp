/*
 * Loads a picture through LoadPictureDT with no palette override, colour or key, copies its ARGB
 * pixels and any alpha plane into vectors and frees the loader's buffers. ComparePictures then
 * checks such a picture pixel by pixel against a netpbm reference, and ReadFileBytes gives a
 * file's raw bytes.
 */
#include "player/support/loaded_picture.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "gfx/argb.h"
#include "gfx/plane.h"
#include "platform/pictures/picture_load.h"

LoadedArgbPicture LoadArgbPicture(const std::string& path, int32_t loadAlpha) {
  LoadedArgbPicture l;
  uint8_t* pixels = nullptr;
  zvPlane* alpha = nullptr;
  l.rc = LoadPictureDT(path.c_str(), nullptr, -1, 0, loadAlpha, &pixels, &alpha, nullptr, nullptr, &l.width,
                       &l.height);
  // On failure only rc is set, and the vectors stay empty.
  if (l.rc != 0) return l;
  size_t n = (size_t)l.width * (size_t)l.height;
  for (size_t i = 0; i < n; i++) l.pixels.push_back(ARGBWord(pixels, i));
  FreeARGB(pixels);
  // The alpha plane's first plane gives one byte per pixel.
  if (alpha != nullptr) l.alpha.assign(alpha->Planes[0], alpha->Planes[0] + n);
  FreePlane(alpha);
  return l;
}

PictureDifferences ComparePictures(const LoadedArgbPicture& got, const PnmImage& expected, bool alpha) {
  PictureDifferences d;
  // A size mismatch, or missing alpha when alpha is asked for, gives -1 without comparing any
  // pixels.
  if (got.rc != 0 || got.width != expected.width || got.height != expected.height ||
      got.pixels.size() != expected.pixels.size() || (alpha && got.alpha.size() != got.pixels.size())) {
    d.count = -1;
    d.first = "not the reference's size";
    return d;
  }
  for (size_t i = 0; i < got.pixels.size(); i++) {
    // Without alpha, want has its top byte cleared, so a match needs the loaded pixel's top byte
    // to be zero as well.
    uint32_t want = alpha ? expected.pixels[i] : expected.pixels[i] & 0xFFFFFF;
    if (got.pixels[i] == want && (!alpha || got.alpha[i] == want >> 24)) continue;
    // Every difference is counted, but only the first five are described.
    if (++d.count <= 5) {
      char line[96];
      std::snprintf(line, sizeof line, "pixel %zu: %08X, not %08X\n", i, (unsigned)got.pixels[i], (unsigned)want);
      d.first += line;
    }
  }
  return d;
}

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
