// PNG pictures through libpng over a zvChunkFile, with handlers of our own:
// an error refuses the picture (1044), a warning is dropped, and nothing is
// printed. What comes out is what SDL2_image made of a PNG:
// - palette pictures, and grey ones without a transparent grey, as pens
//   (grey as 256 grey pens); a palette whose transparency table makes one
//   pen fully transparent and leaves the rest opaque has that pen as its
//   see-through pen;
// - RGB as 24-bit ARGB (alpha 0);
// - everything else with alpha (RGBA, grey with alpha, a transparent grey or
//   RGB colour, palettes with partial transparency) as 32-bit ARGB; a
//   transparent grey or colour is compared with the samples at all their
//   bits, 16 included, and its pixels get alpha 0, the others 255.
// 16-bit samples keep their top byte. Rows are decoded straight into the
// pens or the ARGB words.
#include <png.h>

#include <cstring>
#include <new>

#include "base/error_codes.h"
#include "gfx/argb.h"
#include "gfx/bitmap.h"
#include "gfx/memory_charge.h"
#include "pictures/picture_decode.h"
#include "platform/pictures/picture_decoders.h"

namespace {

enum PngKind { PNG_PENS, PNG_RGB, PNG_RGBA };

// Everything the decoder makes, kept outside the function that sets the
// jump so that it survives the jump.
struct PngRun {
  png_structp png;
  png_infop info;
  zvChunkFile* file;
  png_bytep* rows;
  int32_t rc;
};

void Refuse(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void DropWarning(png_structp, png_const_charp) {}

void ReadData(png_structp png, png_bytep data, size_t size) {
  PngRun* run = (PngRun*)png_get_io_ptr(png);
  if (size > INT32_MAX || ReadChunkFile(run->file, data, (int32_t)size) != (int32_t)size) png_error(png, "short");
}

// The transformations SDL2_image asked for; what the rows then hold.
PngKind ChooseTransforms(PngRun* run, zvDecodedPicture* out) {
  png_structp png = run->png;
  png_infop info = run->info;
  int type = png_get_color_type(png, info);
  png_set_strip_16(png);
  png_set_interlace_handling(png);
  png_set_packing(png);
  if (type == PNG_COLOR_TYPE_GRAY) png_set_expand(png);
  else if (type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  bool alpha = (type & PNG_COLOR_MASK_ALPHA) != 0;
  if (png_get_valid(png, info, PNG_INFO_tRNS)) {
    png_bytep trans = nullptr;
    int count = 0;
    png_color_16p values = nullptr;
    png_get_tRNS(png, info, &trans, &count, &values);
    if (type == PNG_COLOR_TYPE_PALETTE) {
      int j, pen = -1;
      for (j = 0; j < count; j++) {
        if (trans[j] == 0 && pen < 0) pen = j;
        else if (trans[j] != 255) break;
      }
      if (j == count && pen >= 0) {
        out->masking = 2;
        out->transparentColor = pen;
      } else if (j != count) {
        png_set_expand(png);
        alpha = true;
      }
    } else if (type == PNG_COLOR_TYPE_GRAY) {
      png_set_gray_to_rgb(png);
      alpha = true;
    } else if (type == PNG_COLOR_TYPE_RGB) {
      // Compared with the samples before 16-bit ones lose their low byte.
      png_set_tRNS_to_alpha(png);
      alpha = true;
    }
  }
  if (alpha) {
    png_set_swap_alpha(png);
    return PNG_RGBA;
  }
  if (type == PNG_COLOR_TYPE_RGB) {
    png_set_filler(png, 0, PNG_FILLER_BEFORE);
    return PNG_RGB;
  }
  return PNG_PENS;
}

// The palette of a pen picture and the depth of the pens it uses (and of
// its see-through pen).
void TakePalette(PngRun* run, zvDecodedPicture* out) {
  png_colorp palette = nullptr;
  int count = 0;
  if (png_get_color_type(run->png, run->info) == PNG_COLOR_TYPE_PALETTE) {
    png_get_PLTE(run->png, run->info, &palette, &count);
    if (count > 256) count = 256;
    for (int i = 0; i < count; i++)
      out->palette[i] = (uint32_t)palette[i].red << 16 | (uint32_t)palette[i].green << 8 | palette[i].blue;
  } else {
    count = 256;
    for (uint32_t i = 0; i < 256; i++) out->palette[i] = i * 0x010101u;
  }
  out->numColors = count;
}

int32_t PenDepth(const zvDecodedPicture* out) {
  int32_t highest = out->masking == 2 ? out->transparentColor : 0;
  size_t n = (size_t)out->width * (size_t)out->height;
  for (size_t i = 0; i < n; i++)
    if (out->pens[i] > highest) highest = out->pens[i];
  int32_t colours = highest + 1 < out->numColors ? highest + 1 : out->numColors;
  int32_t depth = 1;
  while (depth < 8 && (1 << depth) < colours) depth++;
  return depth;
}

void Decode(PngRun* run, int32_t what, zvDecodedPicture* out) {
  if (setjmp(png_jmpbuf(run->png))) {
    run->rc = ZV_ERR_CANNOT_LOAD_PICTURE;
    return;
  }
  png_set_read_fn(run->png, run, ReadData);
  png_read_info(run->png, run->info);
  png_uint_32 width = png_get_image_width(run->png, run->info), height = png_get_image_height(run->png, run->info);
  if (!BitmapSizeAllowed(width, height)) {
    run->rc = ZV_ERR_OUT_OF_MEMORY;
    return;
  }
  out->width = (int32_t)width;
  out->height = (int32_t)height;
  PngKind kind = ChooseTransforms(run, out);
  png_read_update_info(run->png, run->info);
  size_t pixelBytes = kind == PNG_PENS ? 1 : 4;
  if (png_get_rowbytes(run->png, run->info) != (size_t)width * pixelBytes) return;
  if (kind == PNG_PENS) TakePalette(run, out);
  out->hasAlpha = kind == PNG_RGBA ? 1 : 0;
  out->depth = kind == PNG_RGBA ? 32 : 24;
  if (what == ZV_DECODE_HEADER && kind != PNG_PENS) {
    run->rc = 0;
    return;
  }
  uint8_t* pixels;
  if (kind == PNG_PENS) pixels = out->pens = (uint8_t*)AllocCharged((uint64_t)width * height);
  else pixels = out->argb = AllocARGB(out->width, out->height);
  run->rows = (png_bytep*)AllocCharged((uint64_t)height * sizeof *run->rows);
  if (pixels == nullptr || run->rows == nullptr) {
    run->rc = ZV_ERR_OUT_OF_MEMORY;
    return;
  }
  for (png_uint_32 y = 0; y < height; y++) run->rows[y] = pixels + (size_t)y * width * pixelBytes;
  png_read_image(run->png, run->rows);
  if (kind == PNG_PENS) out->depth = PenDepth(out);
  run->rc = 0;
}

}  // namespace

int32_t DecodePngPicture(zvChunkFile* file, int32_t what, zvDecodedPicture* out) {
  if (SeekChunkFile(file, 0, 1) < 0) return ZV_ERR_CANNOT_LOAD_PICTURE;
  PngRun* run = new (std::nothrow) PngRun{};
  if (run == nullptr) return ZV_ERR_OUT_OF_MEMORY;
  run->file = file;
  run->rc = ZV_ERR_CANNOT_LOAD_PICTURE;
  run->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, Refuse, DropWarning);
  run->info = run->png != nullptr ? png_create_info_struct(run->png) : nullptr;
  if (run->info == nullptr) run->rc = ZV_ERR_OUT_OF_MEMORY;
  else Decode(run, what, out);
  if (run->png != nullptr) png_destroy_read_struct(&run->png, run->info != nullptr ? &run->info : nullptr, nullptr);
  FreeCharged(run->rows);
  int32_t rc = run->rc;
  delete run;
  if (rc != 0) {
    FreeARGB(out->argb);
    FreeCharged(out->pens);
    out->argb = nullptr;
    out->pens = nullptr;
  }
  return rc;
}
