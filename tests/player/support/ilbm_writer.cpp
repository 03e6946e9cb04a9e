/*
 * Builds IFF pictures in ILBM planar or PBM chunky layout from an IlbmSpec: BMHD, an optional CMAP
 * and CAMG, any extra chunks, then a BODY, all inside a FORM. IlbmRawBody lays out the unpacked
 * rows, and WriteIlbm cuts them at the same stride for packing, so both must agree on the row
 * width. Spec fields are written as given, with no checks, so files with inconsistent fields can
 * be produced.
 */
#include "player/support/ilbm_writer.h"

#include <cstring>

static void Put16(std::vector<uint8_t>* v, uint32_t x) {
  v->push_back((uint8_t)(x >> 8));
  v->push_back((uint8_t)x);
}
static void Put32(std::vector<uint8_t>* v, uint32_t x) {
  Put16(v, x >> 16);
  Put16(v, x & 0xFFFF);
}

std::vector<uint8_t> IlbmHeaderBytes(const IlbmSpec& s) {
  std::vector<uint8_t> h;
  Put16(&h, (uint32_t)s.width);
  Put16(&h, (uint32_t)s.height);
  // The x and y origin are both written as 0.
  Put32(&h, 0);
  h.push_back((uint8_t)s.planes);
  h.push_back((uint8_t)s.masking);
  h.push_back((uint8_t)s.compression);
  h.push_back(0);
  Put16(&h, (uint32_t)s.transparent);
  // Aspect 10:11, then a page size equal to the picture size.
  h.push_back(10);
  h.push_back(11);
  Put16(&h, (uint32_t)s.width);
  Put16(&h, (uint32_t)s.height);
  return h;
}

// Plane rows are padded to 16-bit words, so width 8 gives 2 bytes and width 17 gives 4.
static size_t RowBytes(const IlbmSpec& s) { return (size_t)((s.width + 15) / 16 * 2); }

// Bit p of the value stored for plane p of pixel (x, y).
static uint32_t PlaneValue(const IlbmSpec& s, size_t i, int32_t plane) {
  uint32_t v = s.pixels[i];
  // With at most 8 planes, plane p is bit p of the pen.
  if (s.planes <= 8) return v >> plane & 1;
  // 24/32 planes: red 0-7, green 8-15, blue 16-23, alpha 24-31.
  int32_t channel = plane / 8, bit = plane % 8;
  // kShift maps the plane order red, green, blue, alpha onto 0xAARRGGBB bit positions; plane 9 is
  // green bit 1, read from bit 9.
  static const int kShift[4] = {16, 8, 0, 24};
  return v >> (kShift[channel] + bit) & 1;
}

std::vector<uint8_t> IlbmRawBody(const IlbmSpec& s) {
  std::vector<uint8_t> body;
  if (s.pbm) {
    // PBM rows store one byte per pixel, padded to an even width: width 5 stores 6 bytes.
    size_t stride = (size_t)(s.width + 1) & ~(size_t)1;
    for (int32_t y = 0; y < s.height; y++)
      for (size_t x = 0; x < stride; x++)
        body.push_back(x < (size_t)s.width ? (uint8_t)s.pixels[(size_t)y * s.width + x] : 0);
    return body;
  }
  size_t rb = RowBytes(s);
  // masking 1 adds a mask row after each line's plane rows; an empty mask makes every pixel
  // opaque.
  int32_t rows = s.planes + (s.masking == 1 ? 1 : 0);
  for (int32_t y = 0; y < s.height; y++) {
    for (int32_t p = 0; p < rows; p++) {
      std::vector<uint8_t> row(rb, 0);
      for (int32_t x = 0; x < s.width; x++) {
        size_t i = (size_t)y * s.width + x;
        uint32_t bit = p < s.planes ? PlaneValue(s, i, p) : (s.mask.empty() || s.mask[i] ? 1 : 0);
        if (bit) row[x / 8] |= (uint8_t)(0x80 >> (x % 8));
      }
      body.insert(body.end(), row.begin(), row.end());
    }
  }
  return body;
}

std::vector<uint8_t> PackByteRun1(const uint8_t* d, size_t n, bool noOpByte) {
  std::vector<uint8_t> out;
  // The -128 count byte is one that a reader skips.
  if (noOpByte) out.push_back(0x80);
  size_t i = 0;
  while (i < n) {
    size_t run = 1;
    while (i + run < n && run < 128 && d[i + run] == d[i]) run++;
    // Runs of three or more equal bytes become the count byte 1 - run and then the byte, so five
    // 7s give 0xFC 0x07; a run stops at 128.
    if (run >= 3) {
      out.push_back((uint8_t)(int8_t)(1 - (int)run));
      out.push_back(d[i]);
      i += run;
      continue;
    }
    size_t lit = 0;
    // A literal stretch ends before the next run of three or at 128 bytes, with count byte length
    // - 1; pairs of equal bytes stay in the literal.
    while (i + lit < n && lit < 128) {
      if (i + lit + 2 < n && d[i + lit] == d[i + lit + 1] && d[i + lit] == d[i + lit + 2]) break;
      lit++;
    }
    out.push_back((uint8_t)(lit - 1));
    out.insert(out.end(), d + i, d + i + lit);
    i += lit;
  }
  return out;
}

void AppendChunk(std::vector<uint8_t>* out, const char* id, const std::vector<uint8_t>& data) {
  out->insert(out->end(), id, id + 4);
  Put32(out, (uint32_t)data.size());
  out->insert(out->end(), data.begin(), data.end());
  // The length field keeps the odd size, and the pad byte follows the data.
  if (data.size() & 1) out->push_back(0);
}

std::vector<uint8_t> WrapForm(const char* type, const std::vector<uint8_t>& chunks) {
  std::vector<uint8_t> form = {'F', 'O', 'R', 'M'};
  // The FORM size covers the four type bytes plus the chunks.
  Put32(&form, (uint32_t)(chunks.size() + 4));
  form.insert(form.end(), type, type + 4);
  form.insert(form.end(), chunks.begin(), chunks.end());
  return form;
}

std::vector<uint8_t> WriteIlbm(const IlbmSpec& s) {
  std::vector<uint8_t> chunks;
  AppendChunk(&chunks, "BMHD", IlbmHeaderBytes(s));
  if (!s.palette.empty()) {
    std::vector<uint8_t> cmap;
    for (uint32_t c : s.palette) {
      cmap.push_back((uint8_t)(c >> 16));
      cmap.push_back((uint8_t)(c >> 8));
      cmap.push_back((uint8_t)c);
    }
    AppendChunk(&chunks, "CMAP", cmap);
  }
  if (s.camg != 0) {
    std::vector<uint8_t> camg;
    Put32(&camg, s.camg);
    AppendChunk(&chunks, "CAMG", camg);
  }
  for (const auto& [id, data] : s.extraChunks) AppendChunk(&chunks, id.c_str(), data);
  std::vector<uint8_t> raw = IlbmRawBody(s), body;
  if (s.compression == 1) {
    // One run stream per stored row, as writers do.
    size_t stride = s.pbm ? ((size_t)(s.width + 1) & ~(size_t)1)
                          : RowBytes(s);
    // Each stored row is packed separately, whether an ILBM plane or mask row or a PBM pixel row,
    // so no run crosses a row.
    for (size_t at = 0; at < raw.size(); at += stride) {
      std::vector<uint8_t> packed = PackByteRun1(raw.data() + at, stride, s.noOpBytes);
      body.insert(body.end(), packed.begin(), packed.end());
    }
  } else {
    body = raw;
  }
  AppendChunk(&chunks, "BODY", body);
  // The PBM form type ends in a space to fill four bytes.
  return WrapForm(s.pbm ? "PBM " : "ILBM", chunks);
}
