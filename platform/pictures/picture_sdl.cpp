// Pictures in the formats SDL2_image reads (BMP, TGA, QOI, WebP, XV),
// through an SDL_RWops over the zvChunkFile; TIFF through libtiff, PNG
// through libpng and JPEG through libjpeg with handlers of our own
// (SDL2_image lets libpng print its errors and takes a JPEG that ends early
// or is corrupt as a good one); GIF through giflib (SDL2_image's GIF decoder
// frees a pointer it never allocated on some damaged files); PCX, icons,
// cursors, PNM and XPM through our own readers (picture_readers.h). Only a
// format whose header tells its size is decoded, and only after that size
// is charged.
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "base/error_codes.h"
#include "gfx/argb.h"
#include "gfx/bitmap.h"
#include "gfx/bytes.h"
#include "gfx/memory_charge.h"
#include "pictures/picture_decode.h"
#include "pictures/picture_readers.h"
#include "platform/files/chunk_rwops.h"
#include "platform/pictures/gif_still.h"
#include "platform/pictures/picture_decoders.h"

// The extension of a name; for a sub-file view the linked file's, which
// stands between "*" and "@". Empty when there is none.
static void NameExtension(const char* name, char* out, size_t size) {
  out[0] = '\0';
  const char* start;
  const char* end;
  if (std::strncmp(name, ZV_CHUNK_PREFIX, sizeof ZV_CHUNK_PREFIX - 1) == 0) {
    start = std::strchr(name, '*');
    end = start == nullptr ? nullptr : std::strchr(start, '@');
    if (start == nullptr || end == nullptr) return;
    start++;
  } else {
    const char* slash = std::strrchr(name, '/');
    const char* base = slash == nullptr ? name : slash + 1;
    start = std::strrchr(base, '.');
    if (start == nullptr) return;
    end = start + std::strlen(start);
  }
  if (*start == '.') start++;
  size_t n = (size_t)(end - start);
  if (n >= size) return;
  std::memcpy(out, start, n);
  out[n] = '\0';
}

// TGA files have no signature: they are known by their extension.
static bool IsTgaName(const char* name) {
  char ext[16];
  NameExtension(name, ext, sizeof ext);
  return strcasecmp(ext, "tga") == 0;
}

// The formats the loader reads: those whose header tells the size.
bool IsSdlPictureFile(zvChunkFile* file, const char* name) {
  zvPictureHeader header;
  return PeekPictureHeader(file, IsTgaName(name), &header);
}

// The pen of pixel x in a row of an indexed surface; -1 for layouts we do
// not read as pens.
static int32_t PenAt(const uint8_t* row, int32_t x, uint32_t format) {
  switch (format) {
    case SDL_PIXELFORMAT_INDEX8: return row[x];
    case SDL_PIXELFORMAT_INDEX1MSB: return row[x >> 3] >> (7 - (x & 7)) & 1;
    case SDL_PIXELFORMAT_INDEX1LSB: return row[x >> 3] >> (x & 7) & 1;
    case SDL_PIXELFORMAT_INDEX4MSB: return row[x >> 1] >> ((x & 1) ? 0 : 4) & 0xF;
    case SDL_PIXELFORMAT_INDEX4LSB: return row[x >> 1] >> ((x & 1) ? 4 : 0) & 0xF;
    default: return -1;
  }
}

static bool IsPenFormat(const SDL_Surface* s) {
  return s->format->palette != nullptr && PenAt((const uint8_t*)"\0", 0, s->format->format) >= 0;
}

static int32_t DepthForColors(int32_t colors) {
  int32_t depth = 1;
  while (depth < 8 && (1 << depth) < colors) depth++;
  return depth;
}

// Some loaders give every paletted picture 256 entries; the depth is that
// of the pens the picture uses (and its see-through pen).
static int32_t TakePens(SDL_Surface* s, int32_t what, zvDecodedPicture* out) {
  const SDL_Palette* palette = s->format->palette;
  int32_t colors = palette->ncolors > 256 ? 256 : palette->ncolors;
  out->numColors = colors;
  for (int32_t i = 0; i < colors; i++) {
    const SDL_Color& c = palette->colors[i];
    out->palette[i] = (uint32_t)c.r << 16 | (uint32_t)c.g << 8 | c.b;
  }
  int32_t highest = 0;
  Uint32 key;
  if (SDL_GetColorKey(s, &key) == 0 && key < 256) {
    out->masking = 2;
    out->transparentColor = (int32_t)key;
    highest = (int32_t)key;
  }
  out->hasAlpha = 0;
  uint8_t* pens = (uint8_t*)AllocCharged((uint64_t)s->w * (uint64_t)s->h);
  if (pens == nullptr) return ZV_ERR_OUT_OF_MEMORY;
  for (int32_t y = 0; y < s->h; y++) {
    const uint8_t* row = (const uint8_t*)s->pixels + (size_t)y * (size_t)s->pitch;
    uint8_t* out_row = pens + (size_t)y * (size_t)s->w;
    for (int32_t x = 0; x < s->w; x++) {
      int32_t pen = PenAt(row, x, s->format->format);
      out_row[x] = (uint8_t)pen;
      if (pen > highest) highest = pen;
    }
  }
  out->depth = DepthForColors(highest + 1 < colors ? highest + 1 : colors);
  if (what == ZV_DECODE_HEADER) FreeCharged(pens);
  else out->pens = pens;
  return 0;
}

// A surface held by a scope, freed on every way out of it.
struct zvFreeSurface {
  void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};

static int32_t TakeARGB(SDL_Surface* s, int32_t what, zvDecodedPicture* out) {
  bool alpha = SDL_ISPIXELFORMAT_ALPHA(s->format->format);
  out->depth = alpha ? 32 : 24;
  out->hasAlpha = alpha ? 1 : 0;
  if (what == ZV_DECODE_HEADER) return 0;
  std::unique_ptr<SDL_Surface, zvFreeSurface> converted(SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0));
  SDL_Surface* c = converted.get();
  if (c == nullptr) return ZV_ERR_OUT_OF_MEMORY;
  out->argb = AllocARGB(c->w, c->h);
  if (out->argb == nullptr) return ZV_ERR_OUT_OF_MEMORY;
  uint32_t keep = alpha ? 0xFFFFFFFFu : 0x00FFFFFFu;
  for (int32_t y = 0; y < c->h; y++) {
    const uint8_t* row = (const uint8_t*)c->pixels + (size_t)y * (size_t)c->pitch;
    uint8_t* dst = out->argb + (size_t)y * (size_t)c->w * 4;
    for (int32_t x = 0; x < c->w; x++) {
      uint32_t v;
      std::memcpy(&v, row + 4 * (size_t)x, 4);
      StoreBE32(dst + 4 * (size_t)x, v & keep);
    }
  }
  return 0;
}

// What a decoder allocates beside the ARGB array (which is charged when
// it is made), a pixel: its surface and the copy in our pixel format, for
// WebP the library's own picture too. Our own readers charge what they
// allocate as they go.
static int64_t DecoderBytesPerPixel(int32_t format) {
  switch (format) {
    case ZV_FORMAT_WEBP: return 16;
    case ZV_FORMAT_PCX: case ZV_FORMAT_ICO: case ZV_FORMAT_CUR: case ZV_FORMAT_PNM: case ZV_FORMAT_XPM: return 0;
    default: return 8;
  }
}

// The size check before a decoder runs: 0, or the error for a picture whose
// format does not tell its size (1044), whose header is beyond the bitmap
// limits (1000), beyond what its file can hold (1044) or beyond the memory
// budget (1000). Charges what the decoder will allocate.
static int32_t CheckClaimedSize(zvChunkFile* file, bool tga, zvPictureHeader* header,
                                int64_t* decoderBytes) {
  *decoderBytes = 0;
  if (!PeekPictureHeader(file, tga, header)) return ZV_ERR_CANNOT_LOAD_PICTURE;
  int64_t w = header->width, h = header->height;
  if (!BitmapSizeAllowed(w, h)) return w == 0 || h == 0 ? ZV_ERR_CANNOT_LOAD_PICTURE : ZV_ERR_OUT_OF_MEMORY;
  int64_t perByte = MostPixelsPerByte(header->format);
  if (perByte != 0 && (int64_t)file->size * perByte < w * h) return ZV_ERR_CANNOT_LOAD_PICTURE;
  *decoderBytes = DecoderBytesPerPixel(header->format) * w * h + header->tableBytes;
  return ChargeMemory((uint64_t)*decoderBytes) ? 0 : ZV_ERR_OUT_OF_MEMORY;
}

// The decoder of the format the header was read as, never another one.
static SDL_Surface* LoadFormat(SDL_RWops* rw, int32_t format) {
  switch (format) {
    case ZV_FORMAT_BMP: return IMG_LoadBMP_RW(rw);
    case ZV_FORMAT_TGA: return IMG_LoadTGA_RW(rw);
    case ZV_FORMAT_QOI: return IMG_LoadQOI_RW(rw);
    case ZV_FORMAT_WEBP: return IMG_LoadWEBP_RW(rw);
    case ZV_FORMAT_XV: return IMG_LoadXV_RW(rw);
    default: return nullptr;
  }
}

int32_t DecodeSdlPicture(zvChunkFile* file, const char* name, int32_t what, zvDecodedPicture* out) {
  // A size beyond the limits, the file or the budget is refused before the
  // decoder allocates.
  zvPictureHeader header;
  int64_t decoderBytes = 0;
  int32_t rc = CheckClaimedSize(file, IsTgaName(name), &header, &decoderBytes);
  if (rc != 0) return rc;
  // The library decoders may hold what was charged for them, and a block
  // of 1 MiB besides.
  int64_t decoderLimit = decoderBytes + (1 << 20);
  switch (header.format) {
    case ZV_FORMAT_TIFF: rc = DecodeTiffPicture(file, decoderLimit, what, out); break;
    case ZV_FORMAT_JPEG: rc = DecodeJpegPicture(file, decoderLimit, what, out); break;
    case ZV_FORMAT_PNG: rc = DecodePngPicture(file, what, out); break;
    case ZV_FORMAT_PCX: rc = DecodePcxPicture(file, &header, what, out); break;
    case ZV_FORMAT_ICO: case ZV_FORMAT_CUR: rc = DecodeIconPicture(file, &header, what, out); break;
    case ZV_FORMAT_PNM: rc = DecodePnmPicture(file, &header, what, out); break;
    case ZV_FORMAT_XPM: rc = DecodeXpmPicture(file, &header, what, out); break;
    default: rc = -1; break;
  }
  if (rc != -1) {
    // What was charged is what the header claimed: never more.
    if (rc == 0 && (out->width > header.width || out->height > header.height)) rc = ZV_ERR_OUT_OF_MEMORY;
    ReleaseMemory((uint64_t)decoderBytes);
    return rc;
  }
  rc = 0;
  SDL_Surface* s = nullptr;
  SDL_RWops* rw = nullptr;
  if (SeekChunkFile(file, 0, 1) < 0) rc = ZV_ERR_CANNOT_LOAD_PICTURE;
  else if (header.format == ZV_FORMAT_GIF) s = LoadGifStill(file, &rc);
  else if ((rw = ChunkFileRWops(file)) == nullptr) rc = ZV_ERR_OUT_OF_MEMORY;
  else if ((s = LoadFormat(rw, header.format)) == nullptr) rc = ZV_ERR_CANNOT_LOAD_PICTURE;
  if (s != nullptr && (!BitmapSizeAllowed(s->w, s->h) || s->w > header.width || s->h > header.height)) {
    rc = ZV_ERR_OUT_OF_MEMORY;
  } else if (s != nullptr) {
    out->width = s->w;
    out->height = s->h;
    rc = IsPenFormat(s) ? TakePens(s, what, out) : TakeARGB(s, what, out);
  }
  SDL_FreeSurface(s);
  if (rw != nullptr) SDL_RWclose(rw);
  ReleaseMemory((uint64_t)decoderBytes);
  return rc;
}
