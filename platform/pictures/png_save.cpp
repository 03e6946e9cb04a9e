// SavePNGAlpha over libpng and a replacement file.
#include "platform/pictures/png_save.h"

#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdlib>

#include "base/error_codes.h"
#include "base/owned_memory.h"
#include "gfx/bitmap.h"
#include "platform/files/replace_file.h"
#include "platform/system/error_args.h"

// The state shared between EncodePng and the write callbacks. Once failed is set it stays set, so
// no later write goes out and EncodePng reports the encoding as failed.
struct PngSink {
  zvChunkFile* file;
  bool failed;
};

// The write callback libpng calls. It writes in parts of at most 2^30 bytes, because
// WriteChunkFileBuffered takes an int32_t count: 3·2^30 bytes go out as three parts. A short write
// sets failed and calls png_error, which jumps back through StopOnError.
static void WriteBytes(png_structp png, png_bytep data, png_size_t length) {
  PngSink* sink = (PngSink*)png_get_io_ptr(png);
  while (length > 0 && !sink->failed) {
    int32_t part = length > (1u << 30) ? (1 << 30) : (int32_t)length;
    if (WriteChunkFileBuffered(sink->file, data, part) != part) sink->failed = true;
    data += part;
    length -= (png_size_t)part;
  }
  if (sink->failed) png_error(png, "write failed");
}

static void FlushBytes(png_structp png) {
  PngSink* sink = (PngSink*)png_get_io_ptr(png);
  if (FlushChunkFile(sink->file) != 0) {
    sink->failed = true;
    png_error(png, "flush failed");
  }
}

static void IgnoreWarning(png_structp, png_const_charp) {}
// png_error must not return, so this handler jumps back to the setjmp in EncodePng and drops the
// message.
static void StopOnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// One row of ARGB words as RGBA or RGB bytes.
static void PackRow(const uint8_t* argb, uint8_t* out, int32_t width, bool alpha) {
  for (int32_t x = 0; x < width; x++, argb += 4) {
    *out++ = argb[1];
    *out++ = argb[2];
    *out++ = argb[3];
    if (alpha) *out++ = argb[0];
  }
}

// The encoder's structures, destroyed on every way out of the encoding.
struct PngWriter {
  png_structp png = nullptr;
  png_infop info = nullptr;
  PngWriter() = default;
  PngWriter(const PngWriter&) = delete;
  PngWriter& operator=(const PngWriter&) = delete;
  // The jump lands inside EncodePng's own frame, so this destructor still runs when the encoding
  // ends through png_error.
  ~PngWriter() { png_destroy_write_struct(&png, &info); }
};

// SavePNGAlpha turns ZV_NO_ENCODER into ZV_ERR_CANNOT_OPEN and ZV_ENCODE_FAILED into a failed
// write.
enum { ZV_ENCODED = 0, ZV_NO_ENCODER = 1, ZV_ENCODE_FAILED = 2 };

// Encodes the picture into the open file.
static int EncodePng(zvChunkFile* file, const uint8_t* pixels, int32_t width, int32_t height,
                      bool alpha, uint8_t* row) {
  PngWriter writer;
  png_structp png = writer.png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, StopOnError, IgnoreWarning);
  // The info structure is made only when png was made, so a null info covers both failures.
  png_infop info = writer.info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (info == nullptr) return ZV_NO_ENCODER;
  PngSink sink = {file, false};
  // The flag is volatile because it is changed after setjmp and read after a possible longjmp.
  volatile bool ok = false;
  // setjmp first returns 0. After StopOnError jumps here it returns non-zero, and ok stays false.
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_set_write_fn(png, &sink, WriteBytes, FlushBytes);
    png_set_IHDR(png, info, (png_uint_32)width, (png_uint_32)height, 8,
                 alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int32_t y = 0; y < height; y++) {
      // Row y starts y*width*4 bytes in. The size_t casts keep that product from overflowing
      // int32_t.
      PackRow(pixels + (size_t)y * (size_t)width * 4, row, width, alpha);
      png_write_row(png, row);
    }
    png_write_end(png, info);
    ok = !sink.failed;
  }
  return ok ? ZV_ENCODED : ZV_ENCODE_FAILED;
}

int32_t SavePNGAlpha(const char* name, const uint8_t* pixels, int32_t width, int32_t height,
                     int32_t alpha) {
  // The name is set first, so every early failure below reports it.
  SetErrorArgText(name);
  if (pixels == nullptr || !BitmapSizeAllowed(width, height)) return ZV_ERR_CANNOT_WRITE_FILE;
  zvOwnedMemory<uint8_t> row = AllocOwned<uint8_t>((size_t)width * 4);
  if (row == nullptr) return ZV_ERR_CANNOT_WRITE_FILE;
  zvReplacement file;
  if (!CreateReplacementFile(name, &file)) return ZV_ERR_CANNOT_WRITE_FILE;
  int encoded = EncodePng(file.file, pixels, width, height, alpha != 0, row.get());
  row.reset();
  bool ok = false;
  if (encoded == ZV_ENCODED) {
    ok = CommitReplacementFile(&file);
  } else {
    // errno says why for the caller: the write that fell short, if any.
    int error = file.file->writeError;
    DiscardReplacementFile(&file);
    errno = error;
  }
  // For this code the replacement has already been discarded above; only the error argument and
  // the code change.
  if (encoded == ZV_NO_ENCODER) {
    SetErrorArgText("libpng");
    return ZV_ERR_CANNOT_OPEN;
  }
  // The result is 0 only when the replacement was committed.
  return ok ? 0 : ZV_ERR_CANNOT_WRITE_FILE;
}
