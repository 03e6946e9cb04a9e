// JPEG pictures through libjpeg over a zvChunkFile. Grey and YCbCr pictures
// come out as RGB. Four-component ones (CMYK, YCCK turned into CMYK by the
// library) are stored inverted, as Adobe's writers store them and other
// writers follow: a stored value v is 255 - ink, and each of red, green and
// blue is v(C, M or Y) x v(K) / 255, rounded. No alpha.
// An error, data that ends early or data the library calls corrupt refuses
// the picture (1044); its other warnings are dropped, nothing is printed.
// The library's memory stays within what was charged for the decoder (more
// is charged here for a picture of several scans that needs it).
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <new>

// libjpeg's headers need size_t and FILE declared before them.
#include <jpeglib.h>
#include <jerror.h>

#include "base/error_codes.h"
#include "gfx/argb.h"
#include "gfx/bitmap.h"
#include "gfx/bytes.h"
#include "gfx/memory_charge.h"
#include "pictures/picture_decode.h"
#include "platform/pictures/picture_decoders.h"

namespace {

struct JpegSource {
  jpeg_source_mgr pub;
  zvChunkFile* file;
  JOCTET buffer[4096];
};

struct JpegErrors {
  jpeg_error_mgr pub;
  jmp_buf escape;
  bool damaged;
};

// Everything the decoder makes, kept outside the function that sets the
// jump so that it survives the jump.
struct JpegRun {
  jpeg_decompress_struct info;
  JpegErrors errors;
  JpegSource source;
  uint8_t* row;
  uint64_t extraCharge;  // charged here beyond what the caller charged
  int32_t rc;
};

// What the library holds for a picture of several scans: every block of
// every component (rounded up to whole sampling units) at once, and 1 MiB
// for its rows and tables.
uint64_t CoefficientBytes(jpeg_decompress_struct* info) {
  uint64_t bytes = 1 << 20;
  if (!jpeg_has_multiple_scans(info)) return bytes;
  for (int c = 0; c < info->num_components; c++) {
    const jpeg_component_info* comp = &info->comp_info[c];
    bytes += ((uint64_t)comp->width_in_blocks + (uint64_t)comp->h_samp_factor) *
             ((uint64_t)comp->height_in_blocks + (uint64_t)comp->v_samp_factor) * sizeof(JBLOCK);
  }
  return bytes;
}

void Escape(j_common_ptr info) { longjmp(((JpegErrors*)info->err)->escape, 1); }

// Warnings about the data itself make the picture damaged.
void NoteMessage(j_common_ptr info, int level) {
  if (level >= 0) return;
  switch (info->err->msg_code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_MUST_RESYNC: ((JpegErrors*)info->err)->damaged = true; break;
    default: break;
  }
}

void InitSource(j_decompress_ptr) {}
void TermSource(j_decompress_ptr) {}

// At the end of the file: the library's own warning, and an end marker.
boolean FillInput(j_decompress_ptr info) {
  JpegSource* source = (JpegSource*)info->src;
  int32_t got = ReadChunkFile(source->file, source->buffer, (int32_t)sizeof source->buffer);
  if (got <= 0) {
    WARNMS(info, JWRN_JPEG_EOF);
    source->buffer[0] = 0xFF;
    source->buffer[1] = JPEG_EOI;
    got = 2;
  }
  source->pub.next_input_byte = source->buffer;
  source->pub.bytes_in_buffer = (size_t)got;
  return TRUE;
}

void SkipInput(j_decompress_ptr info, long count) {
  jpeg_source_mgr* source = info->src;
  while (count > (long)source->bytes_in_buffer) {
    count -= (long)source->bytes_in_buffer;
    FillInput(info);
  }
  if (count > 0) {
    source->next_input_byte += count;
    source->bytes_in_buffer -= (size_t)count;
  }
}

// One row of the library's samples as ARGB words (alpha 0).
void ConvertRow(const uint8_t* samples, int components, uint32_t width, uint8_t* argb) {
  for (uint32_t x = 0; x < width; x++) {
    const uint8_t* s = samples + (size_t)x * (size_t)components;
    uint32_t r, g, b;
    if (components == 4) {
      uint32_t k = s[3];
      r = (s[0] * k + 127) / 255;
      g = (s[1] * k + 127) / 255;
      b = (s[2] * k + 127) / 255;
    } else {
      r = s[0];
      g = s[1];
      b = s[2];
    }
    StoreBE32(argb + 4 * (size_t)x, r << 16 | g << 8 | b);
  }
}

void Decode(JpegRun* run, int64_t memoryLimit, int32_t what, zvDecodedPicture* out) {
  jpeg_decompress_struct* info = &run->info;
  if (setjmp(run->errors.escape)) {
    run->rc = ZV_ERR_CANNOT_LOAD_PICTURE;
    return;
  }
  jpeg_create_decompress(info);
  info->src = &run->source.pub;
  jpeg_read_header(info, TRUE);
  int components = info->num_components;
  if (components != 1 && components != 3 && components != 4) return;
  info->out_color_space = components == 4 ? JCS_CMYK : JCS_RGB;
  if (!BitmapSizeAllowed(info->image_width, info->image_height)) {
    run->rc = ZV_ERR_OUT_OF_MEMORY;
    return;
  }
  out->width = (int32_t)info->image_width;
  out->height = (int32_t)info->image_height;
  out->depth = 24;
  if (what == ZV_DECODE_HEADER) {
    run->rc = 0;
    return;
  }
  // The library may hold what the caller charged; a picture of several
  // scans that needs more is charged the rest here.
  uint64_t needed = CoefficientBytes(info);
  if (needed > (uint64_t)memoryLimit) {
    if (!ChargeMemory(needed - (uint64_t)memoryLimit)) {
      run->rc = ZV_ERR_OUT_OF_MEMORY;
      return;
    }
    run->extraCharge = needed - (uint64_t)memoryLimit;
  }
  info->mem->max_memory_to_use = (long)(memoryLimit + (int64_t)run->extraCharge);
  jpeg_start_decompress(info);
  if (info->output_width != info->image_width || info->output_height != info->image_height ||
      info->output_components != (components == 4 ? 4 : 3))
    return;
  out->argb = AllocARGB(out->width, out->height);
  run->row = (uint8_t*)AllocCharged((uint64_t)info->output_width * (uint64_t)info->output_components);
  if (out->argb == nullptr || run->row == nullptr) {
    run->rc = ZV_ERR_OUT_OF_MEMORY;
    return;
  }
  while (info->output_scanline < info->output_height) {
    uint32_t y = info->output_scanline;
    JSAMPROW rows[1] = {run->row};
    if (jpeg_read_scanlines(info, rows, 1) != 1) return;
    ConvertRow(run->row, info->output_components, info->output_width, out->argb + (size_t)y * out->width * 4);
  }
  jpeg_finish_decompress(info);
  run->rc = run->errors.damaged ? ZV_ERR_CANNOT_LOAD_PICTURE : 0;
}

}  // namespace

int32_t DecodeJpegPicture(zvChunkFile* file, int64_t memoryLimit, int32_t what, zvDecodedPicture* out) {
  if (SeekChunkFile(file, 0, 1) < 0) return ZV_ERR_CANNOT_LOAD_PICTURE;
  JpegRun* run = new (std::nothrow) JpegRun;
  if (run == nullptr) return ZV_ERR_OUT_OF_MEMORY;
  std::memset(run, 0, sizeof *run);
  run->rc = ZV_ERR_CANNOT_LOAD_PICTURE;
  run->info.err = jpeg_std_error(&run->errors.pub);
  run->errors.pub.error_exit = Escape;
  run->errors.pub.emit_message = NoteMessage;
  run->source.file = file;
  run->source.pub.init_source = InitSource;
  run->source.pub.fill_input_buffer = FillInput;
  run->source.pub.skip_input_data = SkipInput;
  run->source.pub.resync_to_restart = jpeg_resync_to_restart;
  run->source.pub.term_source = TermSource;
  Decode(run, memoryLimit, what, out);
  jpeg_destroy_decompress(&run->info);
  FreeCharged(run->row);
  ReleaseMemory(run->extraCharge);
  int32_t rc = run->rc;
  delete run;
  if (rc != 0) {
    FreeARGB(out->argb);
    out->argb = nullptr;
  }
  return rc;
}
