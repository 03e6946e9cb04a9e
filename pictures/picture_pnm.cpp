// PNM pictures, P1..P7: bitmaps as two pens (white, black), grey maps as
// pens of a grey ramp, pixmaps as RGB; text and binary rasters, samples of
// up to 16 bits (big-endian) scaled to 8 bits. PAM (P7) pictures are binary:
// grey (and black and white) as grey pens, RGB as RGB, and grey or RGB with
// an alpha as 32-bit ARGB with that alpha; their raster must be whole in
// the file before anything is allocated for it.
#include <cstring>

#include "base/error_codes.h"
#include "gfx/argb.h"
#include "gfx/bytes.h"
#include "gfx/memory_charge.h"
#include "pictures/picture_readers.h"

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

// Blanks other than a line feed, from c on; the byte after them.
int32_t SkipBlanks(PnmReader* in, int32_t c) {
  while (c != '\n' && IsPnmSpace(c)) c = in->Next();
  return c;
}

// A word up to white space, at most size - 1 bytes; false when longer or at
// the end of the file. *c: its first byte on entry, the byte after it on
// return.
bool PamWord(PnmReader* in, int32_t* c, char* word, size_t size) {
  size_t n = 0;
  for (; *c >= 0 && !IsPnmSpace(*c); *c = in->Next()) {
    if (n + 1 >= size) return false;
    word[n++] = (char)*c;
  }
  word[n] = '\0';
  return *c >= 0;
}

// A decimal value up to 2^31 - 1; -1 when there is none. *c as for PamWord.
int64_t PamNumber(PnmReader* in, int32_t* c) {
  if (*c < '0' || *c > '9') return -1;
  int64_t number = 0;
  for (; *c >= '0' && *c <= '9'; *c = in->Next()) {
    number = number * 10 + (*c - '0');
    if (number > INT32_MAX) return -1;
  }
  return number;
}

// The tuple types read, with their depths.
struct PamTuple {
  const char* name;
  int32_t depth, alpha;
};
const PamTuple kPamTuples[] = {{"BLACKANDWHITE", 1, 0},       {"GRAYSCALE", 1, 0}, {"RGB", 3, 0},
                               {"BLACKANDWHITE_ALPHA", 2, 1}, {"GRAYSCALE_ALPHA", 2, 1}, {"RGB_ALPHA", 4, 1}};

// A PAM header's lines after its "P7" line, up to and with "ENDHDR".
bool ReadPamHeader(PnmReader* in, zvPnmHeader* header) {
  static const char* const kNumbers[] = {"WIDTH", "HEIGHT", "DEPTH", "MAXVAL"};
  int64_t numbers[4] = {-1, -1, -1, -1};
  char tuple[24] = "";
  for (;;) {
    int32_t c = SkipBlanks(in, in->Next());
    if (c == '#') {
      while (c >= 0 && c != '\n') c = in->Next();
    }
    if (c < 0) return false;
    if (c == '\n') continue;
    char key[16];
    if (!PamWord(in, &c, key, sizeof key)) return false;
    c = SkipBlanks(in, c);
    if (std::strcmp(key, "ENDHDR") == 0) {
      if (c != '\n') return false;
      break;
    }
    if (std::strcmp(key, "TUPLTYPE") == 0) {
      if (!PamWord(in, &c, tuple, sizeof tuple)) return false;
    } else {
      int k = 0;
      while (k < 4 && std::strcmp(key, kNumbers[k]) != 0) k++;
      if (k == 4 || (numbers[k] = PamNumber(in, &c)) < 0) return false;
    }
    if (SkipBlanks(in, c) != '\n') return false;
  }
  if (numbers[0] < 0 || numbers[1] < 0 || numbers[3] < 1 || numbers[3] > 65535) return false;
  for (const PamTuple& t : kPamTuples) {
    if (std::strcmp(tuple, t.name) != 0 || numbers[2] != t.depth) continue;
    *header = {7, numbers[0], numbers[1], (int32_t)numbers[3], t.depth, t.alpha, in->read};
    return true;
  }
  return false;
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
  if (pens == nullptr) return ZV_ERR_OUT_OF_MEMORY;
  for (int32_t y = 0; y < out->height; y++) {
    if (!ReadRow(r, 1, pens + (size_t)y * (size_t)out->width)) {
      FreeCharged(pens);
      return ZV_ERR_CANNOT_LOAD_PICTURE;
    }
  }
  TakeDecodedPens(pens, what, out);
  return 0;
}

// RGB, and grey or RGB with an alpha, as ARGB words (alpha 0 without one).
int32_t DecodeColours(Raster* r, int32_t what, zvDecodedPicture* out) {
  const int32_t channels = r->header->depth, alpha = r->header->alpha;
  out->depth = alpha ? 32 : 24;
  out->hasAlpha = alpha;
  if (what == ZV_DECODE_HEADER) return 0;
  uint8_t* argb = AllocARGB(out->width, out->height);
  if (argb == nullptr) return ZV_ERR_OUT_OF_MEMORY;
  // Each row's samples are read into the back of its ARGB words and spread
  // forwards from there: a pixel's word never reaches the samples of the
  // pixels after it.
  const int32_t g = channels >= 3 ? 1 : 0, b = channels >= 3 ? 2 : 0;
  for (int32_t y = 0; y < out->height; y++) {
    uint8_t* row = argb + (size_t)y * (size_t)out->width * 4;
    uint8_t* samples = row + (size_t)out->width * (size_t)(4 - channels);
    if (!ReadRow(r, channels, samples)) {
      FreeARGB(argb);
      return ZV_ERR_CANNOT_LOAD_PICTURE;
    }
    for (int32_t x = 0; x < out->width; x++) {
      const uint8_t* s = samples + (size_t)channels * (size_t)x;
      uint8_t pixel[4] = {alpha ? s[channels - 1] : (uint8_t)0, s[0], s[g], s[b]};
      std::memcpy(row + 4 * (size_t)x, pixel, 4);
    }
  }
  out->argb = argb;
  return 0;
}

// Whether the file holds a binary raster of height rows of rowBytes from
// the header's end.
bool RasterIsWhole(zvChunkFile* file, const zvPnmHeader* h, int64_t rowBytes) {
  int64_t rest = (int64_t)file->size - h->rasterAt;
  return rest >= 0 && (h->height == 0 || rowBytes <= rest / h->height);
}

}  // namespace

bool ReadPnmHeader(zvChunkFile* file, zvPnmHeader* header) {
  if (SeekChunkFile(file, 0, 1) < 0) return false;
  PnmReader in{file, 0, kMostHeaderBytes};
  if (in.Next() != 'P') return false;
  int32_t kind = in.Next() - '0';
  if (kind == 7) return in.Next() == '\n' && ReadPamHeader(&in, header);
  if (kind < 1 || kind > 6) return false;
  int32_t after = 0;
  int64_t width = PnmNumber(&in, &after);
  int64_t height = width < 0 ? -1 : PnmNumber(&in, &after);
  int64_t maxval = 1;
  if (height >= 0 && kind != 1 && kind != 4) maxval = PnmNumber(&in, &after);
  if (height < 0 || maxval < 1 || maxval > 65535 || !IsPnmSpace(after)) return false;
  *header = {kind, width, height, (int32_t)maxval, kind == 3 || kind == 6 ? 3 : 1, 0, in.read};
  return true;
}

int32_t DecodePnmPicture(zvChunkFile* file, const zvPictureHeader* claimed, int32_t what, zvDecodedPicture* out) {
  zvPnmHeader h;
  if (!ReadPnmHeader(file, &h) || h.width != claimed->width || h.height != claimed->height)
    return ZV_ERR_CANNOT_LOAD_PICTURE;
  out->width = (int32_t)h.width;
  out->height = (int32_t)h.height;
  Raster r{{file, 0, INT64_MAX}, &h, h.maxval > 255 ? 2 : 1, nullptr, 0};
  if (h.kind >= 4) {
    r.rowBytes = h.kind == 4 ? (h.width + 7) / 8 : h.width * h.depth * r.bytesPerSample;
    if (r.rowBytes > INT32_MAX) return ZV_ERR_CANNOT_LOAD_PICTURE;
    if (h.kind == 7 && !RasterIsWhole(file, &h, r.rowBytes)) return ZV_ERR_CANNOT_LOAD_PICTURE;
  }
  if (h.depth > 1 && what == ZV_DECODE_HEADER) return DecodeColours(&r, what, out);
  if (h.kind >= 4) {
    r.row = (uint8_t*)AllocCharged((uint64_t)r.rowBytes);
    if (r.row == nullptr) return ZV_ERR_OUT_OF_MEMORY;
  }
  int32_t rc = h.depth > 1 ? DecodeColours(&r, what, out) : DecodePens(&r, what, out);
  FreeCharged(r.row);
  return rc;
}
