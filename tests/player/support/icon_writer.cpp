/*
 * Serialises an IconSpec into big-endian bytes: a magic word and version, a header with its
 * embedded gadget, then optional drawer data, one or two images, the default tool and the tool
 * types. Pointer fields are written as 0 or 1 flags saying whether the matching block follows. The
 * trailing blocks must therefore come in the order of those flags.
 */
#include "tests/player/support/icon_writer.h"

namespace {

void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(uint8_t(v >> 8));
  out.push_back(uint8_t(v));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v >> 16);
  Put16(out, v & 0xFFFF);
}

void PutText(std::vector<uint8_t>& out, const std::string& text) {
  Put32(out, uint32_t(text.size() + 1));
  out.insert(out.end(), text.begin(), text.end());
  out.push_back(0);
}

// Image header: left and top 0, size, depth, a flag for whether raster data follows, plane pick,
// plane on/off and next image.
void PutImage(std::vector<uint8_t>& out, const IconSpec& s, uint8_t flip) {
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, uint16_t(s.width));
  Put16(out, uint16_t(s.height));
  Put16(out, uint16_t(s.depth));
  Put32(out, s.pixels.empty() ? 0 : 1);
  // Plane pick has one bit per plane, so depth 2 gives 0x03.
  out.push_back(uint8_t((1 << s.depth) - 1));  // plane pick
  out.push_back(0);                            // plane on/off
  Put32(out, 0);                               // next image
  if (s.pixels.empty()) return;
  // Rows are padded to 16-bit words: width 20 gives 4 bytes per row.
  int rowBytes = ((s.width + 15) / 16) * 2;
  // Each plane is written whole before the next; bit d of a pixel's index, after the xor with
  // flip, sets that pixel's bit, leftmost pixel in the highest bit.
  for (int d = 0; d < s.depth; d++)
    for (int y = 0; y < s.height; y++) {
      std::vector<uint8_t> row(size_t(rowBytes), 0);
      for (int x = 0; x < s.width; x++)
        if ((s.pixels[size_t(y * s.width + x)] ^ flip) >> d & 1) row[size_t(x >> 3)] |= uint8_t(0x80 >> (x & 7));
      out.insert(out.end(), row.begin(), row.end());
    }
}

}  // namespace

std::vector<uint8_t> WriteIcon(const IconSpec& s) {
  std::vector<uint8_t> out;
  Put16(out, 0xE310);
  Put16(out, 1);
  // The gadget: next, left, top, width, height, flags, activation, type,
  // render, select render, text, exclude, special info, id, user data.
  Put32(out, 0);
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, uint16_t(s.width));
  Put16(out, uint16_t(s.height));
  Put16(out, s.selectImage ? 6 : 4);
  Put16(out, 3);
  Put16(out, 1);
  Put32(out, 1);
  // The select-render word is 1 only when a select image is written after the first.
  Put32(out, s.selectImage ? 1 : 0);
  Put32(out, 0);
  Put32(out, 0);
  Put32(out, 0);
  Put16(out, 0);
  Put32(out, 1);
  out.push_back(s.type);
  out.push_back(0);
  Put32(out, s.hasDefaultTool ? 1 : 0);
  Put32(out, s.hasToolTypes ? 1 : 0);
  Put32(out, 0x80000000u);  // no position
  Put32(out, 0x80000000u);
  Put32(out, s.drawerData ? 1 : 0);
  Put32(out, 0);     // tool window
  Put32(out, 4096);  // stack
  if (s.drawerData) out.insert(out.end(), 56, 0);
  PutImage(out, s, 0);
  // The select image xors every index with all depth bits set, so with depth 2 index 1 is stored
  // as 2.
  if (s.selectImage) PutImage(out, s, uint8_t((1 << s.depth) - 1));
  if (s.hasDefaultTool) PutText(out, s.defaultTool);
  if (s.hasToolTypes) {
    // The tool-types word is (entries + 1) x 4, so two entries give 12.
    Put32(out, uint32_t(s.toolTypes.size() + 1) * 4);
    for (const std::string& t : s.toolTypes) PutText(out, t);
  }
  return out;
}
