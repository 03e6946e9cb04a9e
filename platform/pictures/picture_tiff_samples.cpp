// TIFF pictures whose samples are read here, not through the library's
// RGBA reader: 32-bit floats, which it refuses, and 16-bit samples with an
// associated alpha, which it cuts to 8 bits before the colours could be
// divided by the alpha. The strips or tiles are decoded by the library;
// floats are scaled 0..1 to 16-bit steps (rounded in single precision,
// outside values and NaN clamped). The 16-bit samples, divided by an
// associated alpha, then become 8 bits by their top bits (an alpha by those
// of its transparency).
#include <cstring>

#include "base/error_codes.h"
#include "gfx/bytes.h"
#include "gfx/memory_charge.h"
#include "platform/pictures/picture_tiff.h"

namespace {

struct SampleLayout {
  uint32_t width, height;
  bool floats;          // 32-bit floats, else 16-bit integers
  uint16_t samples;     // per pixel, extra samples included
  uint16_t colours;     // 1 grey, 3 RGB
  bool alpha;           // an alpha sample follows the colours
  bool separate;        // one plane per sample
  bool tiled;
  uint32_t blockWidth, blockHeight;  // a tile, or a strip of the whole width
};

uint16_t ScaleSample(float v) {
  float scaled = v * 65535.0f;
  if (!(scaled > 0.0f)) return 0;  // NaN too
  if (scaled >= 65535.0f) return 65535;
  return (uint16_t)((double)scaled + 0.5);
}

bool ReadLayout(TIFF* tiff, uint32_t width, uint32_t height, int32_t alpha, SampleLayout* l) {
  uint16_t photometric = 0, planar = PLANARCONFIG_CONTIG, format = SAMPLEFORMAT_UINT;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &format);
  l->floats = format == SAMPLEFORMAT_IEEEFP;
  l->width = width;
  l->height = height;
  if (TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &l->samples) != 1 ||
      TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric) != 1)
    return false;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
  if (photometric == PHOTOMETRIC_MINISBLACK) l->colours = 1;
  else if (photometric == PHOTOMETRIC_RGB) l->colours = 3;
  else return false;
  l->alpha = alpha != ZV_TIFF_NO_ALPHA;
  if (l->samples < l->colours + (l->alpha ? 1 : 0)) return false;
  l->separate = planar == PLANARCONFIG_SEPARATE && l->samples > 1;
  l->tiled = TIFFIsTiled(tiff) != 0;
  if (l->tiled) {
    if (TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &l->blockWidth) != 1 ||
        TIFFGetField(tiff, TIFFTAG_TILELENGTH, &l->blockHeight) != 1)
      return false;
  } else {
    l->blockWidth = width;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &l->blockHeight);
    if (l->blockHeight > height) l->blockHeight = height;
  }
  return l->blockWidth > 0 && l->blockHeight > 0;
}

// Sample s of a pixel (colours first, then the alpha) into its R, G, B, A.
void Store(uint16_t s, const uint8_t* at, const SampleLayout& l, uint16_t* out) {
  uint16_t colours = l.colours, q;
  if (l.floats) {
    float v;
    std::memcpy(&v, at, 4);
    q = ScaleSample(v);
  } else {
    std::memcpy(&q, at, 2);
  }
  if (s == colours) out[3] = q;
  else if (colours == 1) out[0] = out[1] = out[2] = q;
  else out[s] = q;
}

// Decodes every block of one plane (or of all samples, when contiguous)
// into the 16-bit samples of the picture, four a pixel (R, G, B, A).
bool ReadBlocks(TIFF* tiff, const SampleLayout& l, uint16_t plane, uint8_t* block, tmsize_t blockSize,
                uint16_t* samples) {
  uint16_t perPixel = l.separate ? 1 : l.samples;
  size_t sampleBytes = l.floats ? 4 : 2;
  uint16_t used = l.colours + (l.alpha ? 1 : 0);
  for (uint32_t y0 = 0; y0 < l.height; y0 += l.blockHeight) {
    for (uint32_t x0 = 0; x0 < l.width; x0 += l.blockWidth) {
      tmsize_t got = l.tiled ? TIFFReadEncodedTile(tiff, TIFFComputeTile(tiff, x0, y0, 0, plane), block, blockSize)
                             : TIFFReadEncodedStrip(tiff, TIFFComputeStrip(tiff, y0, plane), block, blockSize);
      uint32_t rows = l.height - y0 < l.blockHeight ? l.height - y0 : l.blockHeight;
      uint32_t columns = l.width - x0 < l.blockWidth ? l.width - x0 : l.blockWidth;
      // Every row the picture takes from the block must have been decoded.
      uint64_t needed = ((uint64_t)(rows - 1) * l.blockWidth + columns) * perPixel * sampleBytes;
      if (got < 0 || (uint64_t)got < needed) return false;
      for (uint32_t y = 0; y < rows; y++) {
        for (uint32_t x = 0; x < columns; x++) {
          const uint8_t* p = block + ((size_t)y * l.blockWidth + x) * perPixel * sampleBytes;
          uint16_t* out = samples + ((size_t)(y0 + y) * l.width + x0 + x) * 4;
          if (l.separate) {
            Store(plane, p, l, out);
          } else {
            for (uint16_t s = 0; s < used; s++) Store(s, p + sampleBytes * s, l, out);
          }
        }
      }
    }
  }
  return true;
}

// The source column and row of a top-left picture's pixel, as the
// library's RGBA reader turns the other orientations (the transposed ones
// as their flipped counterparts).
void Orient(TIFF* tiff, bool* flipX, bool* flipY) {
  uint16_t orientation = ORIENTATION_TOPLEFT;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_ORIENTATION, &orientation);
  *flipX = orientation == ORIENTATION_TOPRIGHT || orientation == ORIENTATION_RIGHTTOP ||
           orientation == ORIENTATION_BOTRIGHT || orientation == ORIENTATION_RIGHTBOT;
  *flipY = orientation == ORIENTATION_BOTRIGHT || orientation == ORIENTATION_RIGHTBOT ||
           orientation == ORIENTATION_BOTLEFT || orientation == ORIENTATION_LEFTBOT;
}

}  // namespace

bool ReadsOwnSamples(TIFF* tiff, int32_t alpha) {
  uint16_t format = SAMPLEFORMAT_UINT, bits = 1;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &format);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
  uint16_t photometric = 0;
  TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
  bool layout = photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_RGB;
  return (format == SAMPLEFORMAT_IEEEFP && bits == 32) ||
         (format == SAMPLEFORMAT_UINT && bits == 16 && alpha == ZV_TIFF_ASSOCIATED && layout);
}

int32_t ReadTiffSamples(TIFF* tiff, uint32_t width, uint32_t height, int32_t alpha, uint8_t* argb) {
  SampleLayout l;
  if (!ReadLayout(tiff, width, height, alpha, &l)) return ZV_ERR_CANNOT_LOAD_PICTURE;
  tmsize_t blockSize = l.tiled ? TIFFTileSize(tiff) : TIFFStripSize(tiff);
  if (blockSize <= 0) return ZV_ERR_CANNOT_LOAD_PICTURE;
  uint8_t* block = (uint8_t*)AllocCharged((uint64_t)blockSize);
  uint16_t* samples = (uint16_t*)AllocCharged((uint64_t)width * height * 4 * sizeof(uint16_t));
  int32_t rc = block == nullptr || samples == nullptr ? ZV_ERR_OUT_OF_MEMORY : 0;
  if (rc == 0) {
    std::memset(samples, 0, (size_t)width * height * 4 * sizeof(uint16_t));
    uint16_t planes = l.separate ? (uint16_t)(l.colours + (l.alpha ? 1 : 0)) : 1;
    for (uint16_t plane = 0; plane < planes && rc == 0; plane++)
      if (!ReadBlocks(tiff, l, plane, block, blockSize, samples)) rc = ZV_ERR_CANNOT_LOAD_PICTURE;
  }
  if (rc == 0) {
    bool flipX, flipY;
    Orient(tiff, &flipX, &flipY);
    for (uint32_t y = 0; y < height; y++) {
      for (uint32_t x = 0; x < width; x++) {
        const uint16_t* s = samples + ((size_t)(flipY ? height - 1 - y : y) * width + (flipX ? width - 1 - x : x)) * 4;
        uint32_t r = s[0], g = s[1], b = s[2], a = s[3];
        if (alpha == ZV_TIFF_ASSOCIATED) {
          r = UnpremultiplySample(r, a);
          g = UnpremultiplySample(g, a);
          b = UnpremultiplySample(b, a);
        }
        // Colours keep their top bits; the alpha is rounded up, as the
        // reference decoders drop bits of the transparency, not of the alpha.
        uint32_t word = (r / 257) << 16 | (g / 257) << 8 | (b / 257);
        if (l.alpha) word |= (255 - (65535 - a) / 257) << 24;
        StoreBE32(argb + 4 * ((size_t)y * width + x), word);
      }
    }
  }
  FreeCharged(block);
  FreeCharged(samples);
  return rc;
}
