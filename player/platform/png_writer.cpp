// The display dump's PNG writer over libpng.
#include "player/platform/png_writer.h"

#include <png.h>
#include <unistd.h>

#include <cstdlib>

#include "gfx/pixel_format.h"
#include "player/platform/chunk_file.h"
#include "player/platform/replace_file.h"

// libpng's write callback: it hands the data to WriteChunkFile in parts of at most 2^30 bytes,
// because that call takes an int32_t count (3 GiB goes as three 1 GiB parts). A short write calls
// png_error, which longjmps back to the setjmp in WriteRows.
static void WriteData(png_structp png, png_bytep data, png_size_t n) {
  zvChunkFile* file = static_cast<zvChunkFile*>(png_get_io_ptr(png));
  while (n > 0) {
    int32_t part = n > 0x40000000 ? 0x40000000 : int32_t(n);
    if (WriteChunkFile(file, data, part) != part) png_error(png, "write failed");
    data += part;
    n -= size_t(part);
  }
}

// Nothing to do here: WriteBitmapPng flushes the chunk file itself after the rows.
static void FlushData(png_structp) {}

// Writes the picture; false on any failure. No object with a destructor
// lives here: libpng leaves through longjmp.
static bool WriteRows(const zvBitmap* bm, zvChunkFile* file, png_bytep row) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  // setjmp returns non-zero when png_error jumps back here, and both structures are then freed.
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, file, WriteData, FlushData);
  png_set_IHDR(png, info, png_uint_32(bm->Width), png_uint_32(bm->Height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int32_t y = 0; y < bm->Height; y++) {
    // Each pixel becomes three RGB bytes in row, which holds Width * 3 bytes.
    for (int32_t x = 0; x < bm->Width; x++) ReadPixelAny(BitmapPixel(bm, x, y), bm->Format, row + 3 * size_t(x));
    png_write_row(png, row);
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

int WriteBitmapPng(const zvBitmap* bm, const char* path) {
  if (bm == nullptr || bm->Kind != ZV_BITMAP_PIXELS || bm->Width < 1 || bm->Height < 1) return -1;
  // The row buffer lives outside WriteRows, so it is freed here whether WriteRows returns or
  // leaves through longjmp.
  png_bytep row = static_cast<png_bytep>(std::malloc(size_t(bm->Width) * 3));
  if (row == nullptr) return -1;
  char temp[4096];
  zvChunkFile* file = CreateReplacementFile(path, temp, sizeof temp);
  bool ok = file != nullptr && WriteRows(bm, file, row);
  std::free(row);
  if (file != nullptr) {
    // The flush runs even after a failed write, so the file is settled before it is closed; ok
    // stays true only when both steps succeed.
    ok = FlushChunkFile(file) == 0 && ok;
    CloseChunkFile(file);
    // Only a complete file is renamed over the target; on any failure the temporary file is
    // removed and the target keeps its old contents.
    if (ok) ok = ReplaceFile(temp, path);
    if (!ok) unlink(temp);
  }
  return ok ? 0 : -1;
}
