// TIFF pictures through libtiff. Its RGBA reader multiplies colours stored
// beside an unassociated alpha by that alpha; such a file says so in its
// extra samples, and told that the alpha is associated the reader hands over
// the colours the file stores. Colours stored with an associated alpha are
// divided by it here. 32-bit float samples, and 16-bit ones with an
// associated alpha, are read by picture_tiff_samples.cpp. Uncompressed
// tiles are read through a buffer of exactly one tile (OneTileBuffer). Anything
// the library reports as an error refuses the picture; its warnings and
// errors are never printed.
#include <cstring>
#include <mutex>

#include "base/error_codes.h"
#include "gfx/argb.h"
#include "gfx/bitmap.h"
#include "gfx/bytes.h"
#include "gfx/memory_charge.h"
#include "pictures/picture_decode.h"
#include "platform/pictures/picture_decoders.h"
#include "platform/pictures/picture_tiff.h"

namespace {

tmsize_t ReadProc(thandle_t handle, void* buffer, tmsize_t size) {
  if (size < 0 || size > INT32_MAX) return -1;
  return ReadChunkFile((zvChunkFile*)handle, buffer, (int32_t)size);
}

tmsize_t WriteProc(thandle_t, void*, tmsize_t) { return -1; }

toff_t SeekProc(thandle_t handle, toff_t offset, int whence) {
  zvChunkFile* file = (zvChunkFile*)handle;
  int64_t base = whence == SEEK_CUR ? file->position : whence == SEEK_END ? file->size : 0;
  int64_t target = base + (int64_t)offset;
  if (target < 0 || target > INT32_MAX || SeekChunkFile(file, (int32_t)target, 1) < 0) return (toff_t)-1;
  return (toff_t)target;
}

int CloseProc(thandle_t) { return 0; }
toff_t SizeProc(thandle_t handle) { return (toff_t)((zvChunkFile*)handle)->size; }
int MapProc(thandle_t, void**, toff_t*) { return 0; }
void UnmapProc(thandle_t, void*, toff_t) {}

// The library's messages are not the player's: an error marks the picture
// as one that cannot be loaded, a warning is dropped.
int NoteError(TIFF*, void* seen, const char*, const char*, va_list) {
  *(bool*)seen = true;
  return 1;
}
int DropWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// Messages the library gives before a file has its own handlers.
void SilenceLibrary() {
  static std::once_flag once;
  std::call_once(once, [] {
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
  });
}

// How the alpha channel is stored; an unassociated one is declared
// associated so that the RGBA reader keeps its colours.
int32_t ReadAlphaKind(TIFF* tiff) {
  uint16_t count = 0;
  uint16_t* kinds = nullptr;
  if (TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &count, &kinds) != 1 || count == 0 || count > 64) return ZV_TIFF_NO_ALPHA;
  uint16_t changed[64];
  int32_t kind = ZV_TIFF_NO_ALPHA;
  for (uint16_t i = 0; i < count; i++) {
    if (kind == ZV_TIFF_NO_ALPHA && kinds[i] == EXTRASAMPLE_UNASSALPHA) kind = ZV_TIFF_UNASSOCIATED;
    if (kind == ZV_TIFF_NO_ALPHA && kinds[i] == EXTRASAMPLE_ASSOCALPHA) kind = ZV_TIFF_ASSOCIATED;
    changed[i] = kinds[i] == EXTRASAMPLE_UNASSALPHA ? EXTRASAMPLE_ASSOCALPHA : kinds[i];
  }
  if (kind == ZV_TIFF_UNASSOCIATED) TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, count, changed);
  return kind;
}

// The RGBA reader, stopping at the first strip or tile it cannot decode.
// Its words are A, B, G, R from the top byte down; they become ARGB, with
// alpha 0 for a picture without alpha and the colours divided by an
// associated alpha.
int32_t ReadRgbaTiff(TIFF* tiff, uint32_t width, uint32_t height, int32_t alpha, uint8_t* argb) {
  if (TIFFReadRGBAImageOriented(tiff, width, height, (uint32_t*)argb, ORIENTATION_TOPLEFT, 1) != 1)
    return ZV_ERR_CANNOT_LOAD_PICTURE;
  size_t n = (size_t)width * (size_t)height;
  for (size_t i = 0; i < n; i++) {
    uint32_t v;
    std::memcpy(&v, argb + 4 * i, 4);
    uint32_t a = v >> 24, r = v & 0xFF, g = v >> 8 & 0xFF, b = v >> 16 & 0xFF;
    if (alpha == ZV_TIFF_ASSOCIATED) {
      r = UnpremultiplySample(r * 257, a * 257) / 257;
      g = UnpremultiplySample(g * 257, a * 257) / 257;
      b = UnpremultiplySample(b * 257, a * 257) / 257;
    }
    StoreBE32(argb + 4 * i, (alpha != ZV_TIFF_NO_ALPHA ? a << 24 : 0) | r << 16 | g << 8 | b);
  }
  return 0;
}

// libtiff takes an uncompressed tile only when its raw buffer is exactly
// one tile large, and rounds the buffers it makes itself up to 1 KiB: a tile
// whose size is no multiple of 1 KiB (32 x 48 pixels of RGB, 4608 bytes)
// would never load. Such a picture reads its tiles through a buffer of ours
// of exactly one tile (charged, no larger than the library's own blocks may
// be). A tile stored with more bytes than a tile still does not fit and is
// refused; one stored with fewer fails as it is decoded.
uint8_t* OneTileBuffer(TIFF* tiff, int64_t allocLimit) {
  uint16_t compression = COMPRESSION_NONE;
  if (!TIFFIsTiled(tiff) || TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression) != 1 ||
      compression != COMPRESSION_NONE)
    return nullptr;
  tmsize_t tile = TIFFTileSize(tiff);
  if (tile <= 0 || tile > allocLimit) return nullptr;
  uint8_t* buffer = (uint8_t*)AllocCharged((uint64_t)tile);
  if (buffer != nullptr && TIFFReadBufferSetup(tiff, buffer, tile) != 1) {
    FreeCharged(buffer);
    return nullptr;
  }
  return buffer;
}

int32_t DecodeOpenTiff(TIFF* tiff, int32_t what, zvDecodedPicture* out) {
  uint32_t width = 0, height = 0;
  char message[1024];
  if (TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width) != 1 || TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height) != 1)
    return ZV_ERR_CANNOT_LOAD_PICTURE;
  int32_t alpha = ReadAlphaKind(tiff);
  bool ownSamples = ReadsOwnSamples(tiff, alpha);
  if (!ownSamples && !TIFFRGBAImageOK(tiff, message)) return ZV_ERR_CANNOT_LOAD_PICTURE;
  if (!BitmapSizeAllowed(width, height)) return ZV_ERR_OUT_OF_MEMORY;
  out->width = (int32_t)width;
  out->height = (int32_t)height;
  out->hasAlpha = alpha != ZV_TIFF_NO_ALPHA ? 1 : 0;
  out->depth = out->hasAlpha ? 32 : 24;
  if (what == ZV_DECODE_HEADER) return 0;
  out->argb = AllocARGB(out->width, out->height);
  if (out->argb == nullptr) return ZV_ERR_OUT_OF_MEMORY;
  return ownSamples ? ReadTiffSamples(tiff, width, height, alpha, out->argb)
                    : ReadRgbaTiff(tiff, width, height, alpha, out->argb);
}

}  // namespace

uint32_t UnpremultiplySample(uint32_t c, uint32_t a) {
  if (a == 0) return 0;
  double reciprocal = 1.0 / ((1.0 / 65535.0) * a);
  double v = reciprocal * c;
  return v >= 65535.0 ? 65535 : (uint32_t)(v + 0.5);
}

int32_t DecodeTiffPicture(zvChunkFile* file, int64_t allocLimit, int32_t what, zvDecodedPicture* out) {
  if (SeekChunkFile(file, 0, 1) < 0) return ZV_ERR_CANNOT_LOAD_PICTURE;
  SilenceLibrary();
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  if (options == nullptr) return ZV_ERR_OUT_OF_MEMORY;
  bool error = false;
  // No single block of the library's may pass what was charged for it.
  TIFFOpenOptionsSetMaxSingleMemAlloc(options, (tmsize_t)allocLimit);
  TIFFOpenOptionsSetErrorHandlerExtR(options, NoteError, &error);
  TIFFOpenOptionsSetWarningHandlerExtR(options, DropWarning, nullptr);
  TIFF* tiff = TIFFClientOpenExt("picture", "rm", (thandle_t)file, ReadProc, WriteProc, SeekProc, CloseProc,
                                 SizeProc, MapProc, UnmapProc, options);
  TIFFOpenOptionsFree(options);
  if (tiff == nullptr) return ZV_ERR_CANNOT_LOAD_PICTURE;
  uint8_t* tileBuffer = what == ZV_DECODE_HEADER ? nullptr : OneTileBuffer(tiff, allocLimit);
  int32_t rc = DecodeOpenTiff(tiff, what, out);
  TIFFClose(tiff);
  FreeCharged(tileBuffer);
  if (rc == 0 && error) rc = ZV_ERR_CANNOT_LOAD_PICTURE;
  if (rc != 0) {
    FreeARGB(out->argb);
    out->argb = nullptr;
  }
  return rc;
}
