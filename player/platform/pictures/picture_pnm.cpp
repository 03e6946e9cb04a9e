// PNM pictures, P1..P6: bitmaps as two pens (white, black), grey maps as
// pens of a grey ramp, pixmaps as RGB; text and binary rasters, samples of
// up to 16 bits (big-endian) scaled to 8 bits.
#include <cstring>

#include "gfx/argb.h"
#include "gfx/bytes.h"
#include "gfx/memory_charge.h"
#include "player/platform/pictures/picture_readers.h"

namespace {

// No header needs more bytes than this (its comments included).
const int32_t kMostHeaderBytes = 1 << 20;

bool IsPnmSpace(int32_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// The file's bytes, counted.
struct PnmReader {
  zvChunkFile* file;
  int64_t read, most;
  int32_t Next() {
    if (read >= most) return -1;
    read++;
    return GetChunkFileByte(file);
  }
};

// A number after white space and comments, with the byte after it in *after;
// -1 when there is none or it passes 2^31 - 1.
int64_t PnmNumber(PnmReader* in, int32_t* after) {
  int32_t c = in->Next();
  for (;;) {
    if (c == '#') {
      while (c >= 0 && c != '\n' && c != '\r') c = in->Next();
    } else if (!IsPnmSpace(c)) {
      break;
    }
    c = in->Next();
  }
  if (c < '0' || c > '9') return -1;
  int64_t number = 0;
  while (c >= '0' && c <= '9') {
    number = number * 10 + (c - '0');
    if (number > INT32_MAX) return -1;
    c = in->Next();
  }
  *after = c;
  return number;
}

struct Raster {
  PnmReader in;
  const zvPnmHeader* header;
  int32_t bytesPerSample;
  uint8_t* row;  // one binary row
  int64_t rowBytes;
};

// The next sample of a text raster, clamped to the largest; -1 at damage.
int32_t TextSample(Raster* r) {
  int32_t after;
  int64_t v = PnmNumber(&r->in, &after);
  if (v < 0 || (after >= 0 && !IsPnmSpace(after) && after != '#')) return -1;
  if (after == '#') {  // the comment the number ran into
    while (after >= 0 && after != '\n' && after != '\r') after = r->in.Next();
  }
  return v > r->header->maxval ? r->header->maxval : (int32_t)v;
}

// A text bitmap's next bit ('0' or '1', white space and comments between).
int32_t TextBit(Raster* r) {
  for (;;) {
    int32_t c = r->in.Next();
    if (c == '0' || c == '1') return c - '0';
    if (c == '#') {
      while (c >= 0 && c != '\n' && c != '\r') c = r->in.Next();
    } else if (!IsPnmSpace(c)) {
      return -1;
    }
  }
}

// Row y's samples (x channels) scaled to 8 bits into out; false at damage or
// the end of the file.
bool ReadRow(Raster* r, int32_t channels, uint8_t* out) {
  const zvPnmHeader* h = r->header;
  int64_t samples = h->width * channels;
  uint32_t maxval = (uint32_t)h->maxval;
  if (h->kind == 1) {
    for (int64_t x = 0; x < samples; x++) {
      int32_t bit = TextBit(r);
      if (bit < 0) return false;
      out[x] = (uint8_t)bit;
    }
    return true;
  }
  if (h->kind <= 3) {
    for (int64_t x = 0; x < samples; x++) {
      int32_t v = TextSample(r);
      if (v < 0) return false;
      out[x] = ScaleSample((uint32_t)v, maxval);
    }
    return true;
  }
  if (ReadChunkFileBuffered(r->in.file, r->row, (int32_t)r->rowBytes) != r->rowBytes) return false;
  if (h->kind == 4) {
    for (int64_t x = 0; x < samples; x++) out[x] = r->row[x >> 3] >> (7 - (x & 7)) & 1;
    return true;
  }
  for (int64_t x = 0; x < samples; x++) {
    uint32_t v = r->bytesPerSample == 2 ? LoadBE16(r->row + 2 * x) : r->row[x];
    out[x] = ScaleSample(v > maxval ? maxval : v, maxval);
  }
  return true;
}

int32_t DecodePens(Raster* r, int32_t what, zvDecodedPicture* out) {
  const zvPnmHeader* h = r->header;
  if (h->kind == 1 || h->kind == 4) {
    out->numColors = 2;
    out->palette[0] = 0xFFFFFF;
  } else {
    out->numColors = 256;
    for (uint32_t i = 0; i < 256; i++) out->palette[i] = i * 0x010101u;
  }
  uint8_t* pens = AllocPens(out->width, out->height);
  if (pens == nullptr) return ZV_READER_NO_MEMORY;
  for (int32_t y = 0; y < out->height; y++) {
    if (!ReadRow(r, 1, pens + (size_t)y * (size_t)out->width)) {
      FreeCharged(pens);
      return ZV_READER_BAD;
    }
  }
  TakeDecodedPens(pens, what, out);
  return 0;
}

int32_t DecodeRgb(Raster* r, int32_t what, zvDecodedPicture* out) {
  out->depth = 24;
  out->hasAlpha = 0;
  if (what == ZV_DECODE_HEADER) return 0;
  uint8_t* argb = AllocARGB(out->width, out->height);
  if (argb == nullptr) return ZV_READER_NO_MEMORY;
  // Each row's RGB samples are read into the back three quarters of its
  // ARGB words and spread forwards from there.
  for (int32_t y = 0; y < out->height; y++) {
    uint8_t* row = argb + (size_t)y * (size_t)out->width * 4;
    uint8_t* rgb = row + (size_t)out->width;
    if (!ReadRow(r, 3, rgb)) {
      FreeARGB(argb);
      return ZV_READER_BAD;
    }
    for (int32_t x = 0; x < out->width; x++) {
      row[4 * x] = 0;
      row[4 * x + 1] = rgb[3 * x];
      row[4 * x + 2] = rgb[3 * x + 1];
      row[4 * x + 3] = rgb[3 * x + 2];
    }
  }
  out->argb = argb;
  return 0;
}

}  // namespace

bool ReadPnmHeader(zvChunkFile* file, zvPnmHeader* header) {
  if (SeekChunkFile(file, 0, 1) < 0) return false;
  PnmReader in{file, 0, kMostHeaderBytes};
  if (in.Next() != 'P') return false;
  int32_t kind = in.Next() - '0';
  if (kind < 1 || kind > 6) return false;
  int32_t after = 0;
  int64_t width = PnmNumber(&in, &after);
  int64_t height = width < 0 ? -1 : PnmNumber(&in, &after);
  int64_t maxval = 1;
  if (height >= 0 && kind != 1 && kind != 4) maxval = PnmNumber(&in, &after);
  if (height < 0 || maxval < 1 || maxval > 65535 || !IsPnmSpace(after)) return false;
  *header = {kind, width, height, (int32_t)maxval};
  return true;
}

int32_t DecodePnmPicture(zvChunkFile* file, const zvPictureHeader* claimed, int32_t what, zvDecodedPicture* out) {
  zvPnmHeader h;
  if (!ReadPnmHeader(file, &h) || h.width != claimed->width || h.height != claimed->height)
    return ZV_READER_BAD;
  out->width = (int32_t)h.width;
  out->height = (int32_t)h.height;
  int32_t channels = h.kind == 3 || h.kind == 6 ? 3 : 1;
  Raster r{{file, 0, INT64_MAX}, &h, h.maxval > 255 ? 2 : 1, nullptr, 0};
  if (channels == 3 && what == ZV_DECODE_HEADER) return DecodeRgb(&r, what, out);
  if (h.kind >= 4) {
    r.rowBytes = h.kind == 4 ? (h.width + 7) / 8 : h.width * channels * r.bytesPerSample;
    if (r.rowBytes > INT32_MAX) return ZV_READER_BAD;
    r.row = (uint8_t*)AllocCharged((uint64_t)r.rowBytes);
    if (r.row == nullptr) return ZV_READER_NO_MEMORY;
  }
  int32_t rc = channels == 3 ? DecodeRgb(&r, what, out) : DecodePens(&r, what, out);
  FreeCharged(r.row);
  return rc;
}
