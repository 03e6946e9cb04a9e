/*
 * Builds small IFF ANIM files in memory for the player tests. Each frame's pens are split into
 * bitplanes, and each pair of plane sets becomes a DLTA of byte-vertical column operations. Every
 * delta frame is an ILBM FORM holding an ANHD, an optional CMAP and the DLTA. WriteAnim drives
 * this: it writes the first ILBM and keeps every frame's planes so each delta can refer to the
 * frame before or two before, then wraps the lot in a FORM ANIM.
 */
#include "player/support/anim_writer.h"

#include <algorithm>

// Writes x big-endian, most significant byte first.
static void Put32(std::vector<uint8_t>* v, uint32_t x) {
  for (int s = 24; s >= 0; s -= 8) v->push_back((uint8_t)(x >> s));
}

// Rows are padded to whole 16-bit words: a width of 20 gives (20 + 15) / 16 = 2 words, so 4 bytes.
static int32_t RowBytes(const IlbmSpec& s) { return (s.width + 15) / 16 * 2; }

// Bit p of a pixel's pen goes into plane p, with the leftmost pixel in each byte's high bit: x = 9
// lands in byte 1 under mask 0x40. pens needs width * height entries.
std::vector<uint8_t> AnimPlanes(const IlbmSpec& s, const std::vector<uint32_t>& pens) {
  size_t bpr = (size_t)RowBytes(s), planeSize = bpr * (size_t)s.height;
  std::vector<uint8_t> planes(planeSize * (size_t)s.planes, 0);
  for (int32_t y = 0; y < s.height; y++)
    for (int32_t x = 0; x < s.width; x++)
      for (int32_t p = 0; p < s.planes; p++)
        if (pens[(size_t)y * s.width + x] >> p & 1)
          planes[(size_t)p * planeSize + (size_t)y * bpr + x / 8] |= (uint8_t)(0x80 >> (x % 8));
  return planes;
}

std::vector<uint8_t> EncodeDeltaPlane(const uint8_t* before, const uint8_t* after,
                                      int32_t bytesPerRow, int32_t height, bool xorMode) {
  std::vector<uint8_t> out;
  // Each byte column is encoded top to bottom on its own, and its operation count is written
  // before its operations.
  for (int32_t col = 0; col < bytesPerRow; col++) {
    std::vector<uint8_t> ops;
    int32_t count = 0;
    auto at = [&](int32_t row) { return (size_t)row * bytesPerRow + col; };
    auto value = [&](int32_t row) {
      return xorMode ? (uint8_t)(before[at(row)] ^ after[at(row)]) : after[at(row)];
    };
    for (int32_t row = 0; row < height;) {
      if (before[at(row)] == after[at(row)]) {  // skip the unchanged rows
        int32_t n = 0;
        while (row + n < height && n < 127 && before[at(row + n)] == after[at(row + n)]) n++;
        // A skip is a byte of at most 127. A skip that reaches the bottom of the column is not
        // written, since no operation follows it.
        if (row + n < height) ops.push_back((uint8_t)n), count++;
        row += n;
        continue;
      }
      // same counts the changed rows from this one that share its value, capped at 255 so it fits
      // the count byte.
      int32_t same = 1;
      while (row + same < height && same < 255 && before[at(row + same)] != after[at(row + same)] &&
             value(row + same) == value(row))
        same++;
      // A repeat is written as 0, count, value. Runs of one or two rows are cheaper as literals.
      if (same >= 3) {  // repeat run
        ops.insert(ops.end(), {0, (uint8_t)same, value(row)});
        row += same;
      } else {          // literal run up to the next unchanged row
        int32_t n = 0;
        while (row + n < height && n < 127 && before[at(row + n)] != after[at(row + n)]) n++;
        // A literal is 0x80 | n followed by n values, with n at most 127, ending at the first
        // unchanged row.
        ops.push_back((uint8_t)(0x80 | n));
        for (int32_t i = 0; i < n; i++) ops.push_back(value(row + i));
        row += n;
      }
      count++;
    }
    // The count must fit one byte. Past 255 operations the column is rewritten as literals of up
    // to 127 rows: a height of 300 gives 3 operations of 127, 127 and 46.
    if (count > 255) {  // too many operations: the whole column as literals
      ops.clear();
      count = 0;
      for (int32_t row = 0; row < height; row += 127, count++) {
        int32_t n = height - row < 127 ? height - row : 127;
        ops.push_back((uint8_t)(0x80 | n));
        for (int32_t i = 0; i < n; i++) ops.push_back(value(row + i));
      }
    }
    out.push_back((uint8_t)count);
    out.insert(out.end(), ops.begin(), ops.end());
  }
  return out;
}

std::vector<uint8_t> EncodeDelta(const std::vector<uint8_t>& before,
                                 const std::vector<uint8_t>& after, const IlbmSpec& s,
                                 bool xorMode) {
  size_t planeSize = (size_t)RowBytes(s) * (size_t)s.height;
  // Sixteen 4-byte plane offsets come first. A plane with no changes keeps offset 0 and adds no
  // data.
  std::vector<uint8_t> data(64, 0);
  for (int32_t p = 0; p < s.planes; p++) {
    const uint8_t* b = before.data() + p * planeSize;
    const uint8_t* a = after.data() + p * planeSize;
    if (std::equal(b, b + planeSize, a)) continue;
    uint32_t offset = (uint32_t)data.size();
    // The offset is counted from the start of the data, so the first changed plane gets 64.
    for (int i = 0; i < 4; i++) data[4 * p + i] = (uint8_t)(offset >> (24 - 8 * i));
    std::vector<uint8_t> plane = EncodeDeltaPlane(b, a, RowBytes(s), s.height, xorMode);
    data.insert(data.end(), plane.begin(), plane.end());
  }
  return data;
}

std::vector<uint8_t> AnimHeaderBytes(int32_t operation, int32_t interleave) {
  // All zero except the operation in byte 0 and the interleave in byte 18.
  std::vector<uint8_t> h(40, 0);
  h[0] = (uint8_t)operation;
  h[18] = (uint8_t)interleave;
  return h;
}

static std::vector<uint8_t> ColorMap(const std::vector<uint32_t>& palette) {
  std::vector<uint8_t> cmap;
  // Each 0xRRGGBB entry becomes three bytes: red, green, blue.
  for (uint32_t c : palette) cmap.insert(cmap.end(), {(uint8_t)(c >> 16), (uint8_t)(c >> 8), (uint8_t)c});
  return cmap;
}

std::vector<uint8_t> DeltaFrame(const std::vector<uint8_t>& anhd, const std::vector<uint8_t>& dlta,
                                const std::vector<uint32_t>& palette) {
  std::vector<uint8_t> chunks;
  AppendChunk(&chunks, "ANHD", anhd);
  if (!palette.empty()) AppendChunk(&chunks, "CMAP", ColorMap(palette));
  AppendChunk(&chunks, "DLTA", dlta);
  return WrapForm("ILBM", chunks);
}

std::vector<uint8_t> WriteAnim(const AnimSpec& spec) {
  IlbmSpec first = spec.first;
  if (spec.dpan >= 0) {
    // The DPAN data is 0, 4, the frame count as 16 bits big-endian, then four zeros. It is placed
    // before the first frame's other extra chunks.
    std::vector<uint8_t> dpan = {0, 4, (uint8_t)(spec.dpan >> 8), (uint8_t)spec.dpan, 0, 0, 0, 0};
    first.extraChunks.insert(first.extraChunks.begin(), {"DPAN", dpan});
  }
  std::vector<uint8_t> body = WriteIlbm(first);
  // The size counts the bytes after the 8-byte FORM header, plus firstFormSizeError so tests can
  // write a wrong size on purpose.
  uint32_t size = (uint32_t)(body.size() - 8) + (uint32_t)spec.firstFormSizeError;
  for (int i = 0; i < 4; i++) body[4 + i] = (uint8_t)(size >> (24 - 8 * i));
  // Frame n builds on frame n - 1 with interleave 1, else on frame n - 2
  // (frame 0 stands for frame -1).
  std::vector<std::vector<uint8_t>> planes = {AnimPlanes(spec.first, spec.first.pixels)};
  for (size_t i = 0; i < spec.frames.size(); i++) {
    planes.push_back(AnimPlanes(spec.first, spec.frames[i]));
    size_t n = i + 1;
    // With interleave 0, frame 3 is encoded against frame 1 and frame 1 against frame 0.
    // Exclusive-or data is written only for interleave 1.
    size_t base = spec.interleave == 1 ? n - 1 : (n >= 2 ? n - 2 : 0);
    std::vector<uint8_t> dlta = EncodeDelta(planes[base], planes[n], spec.first, spec.interleave == 1);
    std::vector<uint32_t> palette = i < spec.palettes.size() ? spec.palettes[i] : std::vector<uint32_t>{};
    std::vector<uint8_t> frame = DeltaFrame(AnimHeaderBytes(spec.operation, spec.interleave), dlta, palette);
    body.insert(body.end(), frame.begin(), frame.end());
  }
  std::vector<uint8_t> file = {'F', 'O', 'R', 'M'};
  // The FORM ANIM size counts the "ANIM" id as well as the body.
  Put32(&file, (uint32_t)(body.size() + 4));
  file.insert(file.end(), {'A', 'N', 'I', 'M'});
  file.insert(file.end(), body.begin(), body.end());
  return file;
}

bool BreakLastDelta(std::vector<uint8_t>* bytes) {
  // The last "DLTA" text in the bytes is taken. It needs 12 bytes: the id, the chunk size and the
  // first plane offset, which becomes 0x7F7F7F7F.
  size_t at = std::string(bytes->begin(), bytes->end()).rfind("DLTA");
  if (at == std::string::npos || at + 12 > bytes->size()) return false;
  for (size_t i = 0; i < 4; i++) (*bytes)[at + 8 + i] = 0x7F;
  return true;
}
