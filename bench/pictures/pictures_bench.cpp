// Decoding a 1920x1080 true-colour picture from memory: our 24-plane
// ByteRun1 ILBM decoder (to ARGB words) beside libpng (to RGB rows) on the
// same pixels, in one run.
#include <benchmark/benchmark.h>
#include <png.h>

#include <cstring>
#include <vector>

#include "pictures/picture_decode.h"
#include "player/support/ilbm_writer.h"

namespace {

enum { kWidth = 1920, kHeight = 1080 };

// Gradients, bands and a noisy patch: neither format's best nor worst case.
std::vector<uint32_t> ScenePixels() {
  // Red grows along x and green down the rows, 0 to 255 each. Blue alternates 200 and 40 in 96x72
  // cells, so x = 100, y = 0 gives 200. Below and right of (1200, 600), blue is the top byte of a
  // linear congruential sequence.
  std::vector<uint32_t> v((size_t)kWidth * kHeight);
  uint32_t seed = 12345;
  for (int y = 0; y < kHeight; y++)
    for (int x = 0; x < kWidth; x++) {
      uint32_t r = (uint32_t)x * 255 / (kWidth - 1), g = (uint32_t)y * 255 / (kHeight - 1);
      uint32_t b = ((x / 96 + y / 72) & 1) ? 200 : 40;
      // The sequence advances only inside the patch, in row order, so every call returns the same
      // pixels and both files encode the same picture.
      if (x > 1200 && y > 600) {
        seed = seed * 1103515245u + 12345u;
        b = seed >> 24;
      }
      v[(size_t)y * kWidth + x] = r << 16 | g << 8 | b;
    }
  return v;
}

const std::vector<uint8_t>& IlbmFile() {
  // Encoded on first use and kept, so only decoding is timed.
  static std::vector<uint8_t> file = [] {
    IlbmSpec s;
    s.width = kWidth;
    s.height = kHeight;
    s.planes = 24;
    s.pixels = ScenePixels();
    return WriteIlbm(s);
  }();
  return file;
}

void AppendBytes(png_structp png, png_bytep data, png_size_t length) {
  // libpng write callback. The io pointer is the output vector given to png_set_write_fn, and each
  // chunk is appended to it.
  auto* out = (std::vector<uint8_t>*)png_get_io_ptr(png);
  out->insert(out->end(), data, data + length);
}

const std::vector<uint8_t>& PngFile() {
  static std::vector<uint8_t> file = [] {
    std::vector<uint8_t> out;
    std::vector<uint32_t> pixels = ScenePixels();
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, AppendBytes, nullptr);
    png_set_IHDR(png, info, kWidth, kHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Each 0x00RRGGBB word becomes three bytes R, G, B, the row layout of 8-bit
    // PNG_COLOR_TYPE_RGB.
    std::vector<uint8_t> row(kWidth * 3);
    for (int y = 0; y < kHeight; y++) {
      for (int x = 0; x < kWidth; x++) {
        uint32_t p = pixels[(size_t)y * kWidth + x];
        row[3 * x] = (uint8_t)(p >> 16);
        row[3 * x + 1] = (uint8_t)(p >> 8);
        row[3 * x + 2] = (uint8_t)p;
      }
      png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
  }();
  return file;
}

// Read cursor over a byte vector for libpng; at is the offset of the next byte to hand out.
struct MemoryReader {
  const std::vector<uint8_t>* data;
  size_t at;
};

void ReadBytes(png_structp png, png_bytep out, png_size_t length) {
  auto* r = (MemoryReader*)png_get_io_ptr(png);
  // png_error does not return, so a read past the end never reaches the memcpy.
  if (r->at + length > r->data->size()) png_error(png, "short");
  std::memcpy(out, r->data->data() + r->at, length);
  r->at += length;
}

void BM_IlbmDecode24(benchmark::State& state) {
  const std::vector<uint8_t>& file = IlbmFile();
  for (auto _ : state) {
    // A fresh zeroed picture each run, freed inside the loop, so the free is timed along with the
    // decode.
    zvDecodedPicture picture;
    std::memset(&picture, 0, sizeof picture);
    if (DecodeIlbmPicture(file.data(), file.size(), ZV_DECODE_PIXELS, &picture) != 0) state.SkipWithError("decode");
    benchmark::DoNotOptimize(picture.argb);
    FreeDecodedPicture(&picture);
  }
  state.SetLabel("ours: 24-plane ByteRun1 ILBM " + std::to_string(file.size()) + " bytes");
  state.SetItemsProcessed((int64_t)state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_IlbmDecode24)->Unit(benchmark::kMillisecond);

void BM_LibpngDecode(benchmark::State& state) {
  const std::vector<uint8_t>& file = PngFile();
  // The output rows are allocated once outside the loop, while libpng's structures are made and
  // destroyed on each run.
  std::vector<uint8_t> pixels((size_t)kWidth * kHeight * 3);
  for (auto _ : state) {
    // Rewinds to the start of the file on every run.
    MemoryReader reader = {&file, 0};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_read_fn(png, &reader, ReadBytes);
    png_read_info(png, info);
    // No transforms are set, so each row comes back as 1920 x 3 bytes into its place in pixels.
    for (int y = 0; y < kHeight; y++) png_read_row(png, pixels.data() + (size_t)y * kWidth * 3, nullptr);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    benchmark::DoNotOptimize(pixels.data());
  }
  state.SetLabel("peer: libpng RGB " + std::to_string(file.size()) + " bytes");
  state.SetItemsProcessed((int64_t)state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_LibpngDecode)->Unit(benchmark::kMillisecond);

}  // namespace
