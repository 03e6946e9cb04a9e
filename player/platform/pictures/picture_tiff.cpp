// TIFF pictures through libtiff's RGBA reader, which multiplies colours
// stored beside an unassociated alpha by that alpha. Such a file says so in
// its extra samples; told that the alpha is associated, the reader hands
// over the colours the file stores.
#include <tiffio.h>

#include <cstring>

#include "gfx/argb.h"
#include "gfx/bitmap.h"
#include "gfx/bytes.h"
#include "player/platform/pictures/picture_decode.h"

enum { ZV_TIFF_BAD = 1044, ZV_TIFF_NO_MEMORY = 1000 };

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

// The library's messages are not the player's: a file it cannot read is 1044.
int Quiet(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// Whether the picture has an alpha channel; extra samples that hold an
// unassociated alpha become an associated one.
bool KeepStoredColours(TIFF* tiff) {
  uint16_t count = 0;
  uint16_t* kinds = nullptr;
  if (TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &count, &kinds) != 1 || count == 0 || count > 64) return false;
  uint16_t changed[64];
  bool unassociated = false, alpha = false;
  for (uint16_t i = 0; i < count; i++) {
    unassociated = unassociated || kinds[i] == EXTRASAMPLE_UNASSALPHA;
    alpha = alpha || kinds[i] == EXTRASAMPLE_UNASSALPHA || kinds[i] == EXTRASAMPLE_ASSOCALPHA;
    changed[i] = kinds[i] == EXTRASAMPLE_UNASSALPHA ? EXTRASAMPLE_ASSOCALPHA : kinds[i];
  }
  if (unassociated) TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, count, changed);
  return alpha;
}

}  // namespace

int32_t DecodeTiffPicture(zvChunkFile* file, int64_t allocLimit, int32_t what, zvDecodedPicture* out) {
  if (SeekChunkFile(file, 0, 1) < 0) return ZV_TIFF_BAD;
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  if (options == nullptr) return ZV_TIFF_NO_MEMORY;
  // No single block of the library's may pass what was charged for it.
  TIFFOpenOptionsSetMaxSingleMemAlloc(options, (tmsize_t)allocLimit + (1 << 20));
  TIFFOpenOptionsSetErrorHandlerExtR(options, Quiet, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(options, Quiet, nullptr);
  TIFF* tiff = TIFFClientOpenExt("picture", "rm", (thandle_t)file, ReadProc, WriteProc, SeekProc, CloseProc,
                                 SizeProc, MapProc, UnmapProc, options);
  TIFFOpenOptionsFree(options);
  if (tiff == nullptr) return ZV_TIFF_BAD;
  uint32_t width = 0, height = 0;
  int32_t rc = 0;
  char message[1024];
  if (TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width) != 1 ||
      TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height) != 1 || !TIFFRGBAImageOK(tiff, message)) {
    rc = ZV_TIFF_BAD;
  } else if (!BitmapSizeAllowed(width, height)) {
    rc = ZV_TIFF_NO_MEMORY;
  } else {
    out->width = (int32_t)width;
    out->height = (int32_t)height;
    out->hasAlpha = KeepStoredColours(tiff) ? 1 : 0;
    out->depth = out->hasAlpha ? 32 : 24;
    if (what != ZV_DECODE_HEADER) {
      out->argb = AllocARGB(out->width, out->height);
      if (out->argb == nullptr)
        rc = ZV_TIFF_NO_MEMORY;
      else if (TIFFReadRGBAImageOriented(tiff, width, height, (uint32_t*)out->argb, ORIENTATION_TOPLEFT, 0) !=
               1)
        rc = ZV_TIFF_BAD;
    }
  }
  TIFFClose(tiff);
  if (rc != 0 || out->argb == nullptr) return rc;
  // The reader's words are A, B, G, R from the top byte down; without an
  // alpha channel the alpha byte is 0, as in every picture without one.
  uint32_t keep = out->hasAlpha ? 0xFFFFFFFFu : 0x00FFFFFFu;
  size_t n = (size_t)out->width * (size_t)out->height;
  for (size_t i = 0; i < n; i++) {
    uint32_t v;
    std::memcpy(&v, out->argb + 4 * i, 4);
    uint32_t argb = ((v & 0xFF00FF00u) | (v & 0xFF) << 16 | (v >> 16 & 0xFF)) & keep;
    StoreBE32(out->argb + 4 * i, argb);
  }
  return 0;
}
