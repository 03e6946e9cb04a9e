/*
 * Serialises test fonts into the byte layouts the font service reads. WriteFontHunkFile builds one
 * record buffer; its pointer fields hold offsets within that buffer and are listed for relocation.
 * It then wraps the buffer in a file of big-endian 32-bit words ending with that relocation list.
 * WriteFontContents and WriteOutlineContents write contents files. WriteOtag writes a tag list
 * whose string tags hold offsets to text stored after the list.
 */
#include "tests/objects/support/font_writer.h"

#include <cstdio>
#include <stdexcept>

// Uses at(), so a store past the end throws std::out_of_range instead of growing the vector.
void PutBE16(Bytes& b, size_t at, uint32_t v) {
  b.at(at) = (uint8_t)(v >> 8);
  b.at(at + 1) = (uint8_t)v;
}
void PutBE32(Bytes& b, size_t at, uint32_t v) {
  PutBE16(b, at, v >> 16);
  PutBE16(b, at + 2, v & 0xFFFF);
}

static void Append32(Bytes& b, uint32_t v) {
  b.resize(b.size() + 4);
  PutBE32(b, b.size() - 4, v);
}

// Pads to an even size first, so every block starts on a 2-byte boundary. Returns the offset of
// the n zeroed bytes.
static size_t Reserve(Bytes& b, size_t n) {
  while (b.size() % 2) b.push_back(0);
  size_t at = b.size();
  b.resize(at + n);
  return at;
}

// '#' is pen 1 and a digit is its own pen; anything else, '.' included, is pen 0.
static int PenAt(char ch) {
  if (ch == '#') return 1;
  if (ch >= '0' && ch <= '9') return ch - '0';
  return 0;
}

Bytes WriteFontHunkFile(const TestFont& f, FontFileLayout* layout) {
  // One glyph for each character from loChar to hiChar, plus the default glyph. 'A'..'C' needs 4.
  size_t glyphs = (size_t)(f.hiChar - f.loChar + 2);
  if (f.glyphs.size() != glyphs) throw std::runtime_error("glyph count");
  bool colour = f.style & 0x40;
  // The fixed part is 110 bytes, or 154 for colour fonts, whose extra fields end with the plane
  // pointers at 122 onward.
  Bytes h(colour ? 154 : 110);
  PutBE32(h, 0, 0x70FF4E75);  // moveq #-1,d0; rts
  std::vector<size_t> relocs;
  // Stores the target's offset in the buffer and records the field's position, so the file's
  // relocation list covers it.
  auto pointer = [&](size_t at, size_t target) {
    PutBE32(h, at, (uint32_t)target);
    relocs.push_back(at);
  };
  size_t nameAt = Reserve(h, 32);
  snprintf((char*)&h[nameAt], 32, "test");
  h[4 + 8] = 12;             // node type: font
  pointer(4 + 10, nameAt);   // node name
  PutBE16(h, 18, 0x0F80);
  for (size_t i = 0; i < 31 && i < 4; i++) h[26 + i] = (uint8_t)"test"[i];
  pointer(58 + 10, nameAt);
  PutBE16(h, 78, (uint32_t)f.ySize);
  h[80] = f.style;
  h[81] = f.flags;
  PutBE16(h, 82, (uint32_t)f.xSize);
  PutBE16(h, 84, (uint32_t)f.baseline);
  h[90] = f.loChar;
  h[91] = f.hiChar;
  // The sheet: glyphs side by side.
  size_t bits = 0;
  std::vector<size_t> offsets;
  for (const auto& g : f.glyphs) {
    offsets.push_back(bits);
    bits += g.empty() ? 0 : g[0].size();
  }
  // The row stride is the total glyph width rounded up to whole 16-bit words. For example, 20 bits
  // give 4 bytes.
  size_t modulo = (bits + 15) / 16 * 2;
  PutBE16(h, 96, (uint32_t)modulo);
  size_t loc = Reserve(h, glyphs * 4);
  pointer(98, loc);
  for (size_t i = 0; i < glyphs; i++)
    PutBE32(h, loc + 4 * i, (uint32_t)(offsets[i] << 16 | (f.glyphs[i].empty() ? 0 : f.glyphs[i][0].size())));
  size_t space = 0, kern = 0;
  if (!f.space.empty()) {
    space = Reserve(h, glyphs * 2);
    pointer(102, space);
    for (size_t i = 0; i < glyphs; i++) PutBE16(h, space + 2 * i, (uint16_t)f.space.at(i));
  }
  if (!f.kern.empty()) {
    kern = Reserve(h, glyphs * 2);
    pointer(106, kern);
    for (size_t i = 0; i < glyphs; i++) PutBE16(h, kern + 2 * i, (uint16_t)f.kern.at(i));
  }
  int depth = colour ? f.depth : 1;
  size_t firstPlane = 0;
  // Plane p gets bit p of each pixel's pen, so pen 3 sets bits in planes 0 and 1. With depth 1
  // only bit 0 is used, so an even pen draws nothing.
  for (int p = 0; p < depth; p++) {
    size_t plane = Reserve(h, modulo * (size_t)f.ySize);
    if (p == 0) firstPlane = plane;
    for (size_t g = 0; g < glyphs; g++)
      for (int y = 0; y < f.ySize && y < (int)f.glyphs[g].size(); y++)
        for (size_t x = 0; x < f.glyphs[g][y].size(); x++)
          if (PenAt(f.glyphs[g][y][x]) >> p & 1) {
            size_t bit = offsets[g] + x;
            // Bits run from the most significant bit: bit 10 lands in byte 1 under mask 0x20.
            h[plane + (size_t)y * modulo + bit / 8] |= (uint8_t)(0x80 >> (bit % 8));
          }
    if (p == 0) pointer(92, plane);
    if (colour) pointer(122 + 4 * (size_t)p, plane);
  }
  size_t colors = 0, table = 0;
  if (colour) {
    h[112] = (uint8_t)depth;
    // Gives the low depth bits set, for example 3 for depth 2.
    h[116] = (uint8_t)((1 << depth) - 1);  // every plane present
    colors = Reserve(h, 8);
    pointer(118, colors);
    PutBE16(h, colors + 2, (uint32_t)f.colors.size());
    table = Reserve(h, f.colors.size() * 2);
    pointer(colors + 4, table);
    for (size_t i = 0; i < f.colors.size(); i++) PutBE16(h, table + 2 * i, f.colors[i]);
  }
  while (h.size() % 4) h.push_back(0);

  Bytes file;
  Append32(file, 0x3F3);
  Append32(file, 0);  // no resident library names
  Append32(file, 1);
  Append32(file, 0);
  Append32(file, 0);
  // The record length in 32-bit words appears here and again before the data. The padding above
  // keeps it exact.
  Append32(file, (uint32_t)(h.size() / 4));
  Append32(file, 0x3E9);
  Append32(file, (uint32_t)(h.size() / 4));
  size_t hunkStart = file.size();
  file.insert(file.end(), h.begin(), h.end());
  Append32(file, 0x3EC);
  // Records the file offset of the relocation count word, so tests can damage it through the
  // layout.
  size_t relocCount = file.size();
  Append32(file, (uint32_t)relocs.size());
  Append32(file, 0);
  // Each entry is the offset within the record of a field written by pointer. A closing zero word
  // follows the list.
  for (size_t r : relocs) Append32(file, (uint32_t)r);
  Append32(file, 0);
  Append32(file, 0x3F2);
  // The record header sits at offset 0, so 0 can mean "table absent" in these offsets.
  if (layout) *layout = {hunkStart, loc, space, kern, firstPlane, colors, table, modulo, relocCount};
  return file;
}

Bytes WriteFontContents(const std::vector<ContentsEntry>& entries, bool tagged) {
  // Each entry takes 260 bytes. The name is copied up to 250 bytes into zeroed space, so it always
  // stays terminated. The tag count is at 254, followed by size, style and flags.
  Bytes b(4 + entries.size() * 260);
  PutBE16(b, 0, tagged ? 0x0F02 : 0x0F00);
  PutBE16(b, 2, (uint32_t)entries.size());
  for (size_t i = 0; i < entries.size(); i++) {
    size_t e = 4 + i * 260;
    for (size_t j = 0; j < entries[i].fileName.size() && j < 250; j++) b[e + j] = (uint8_t)entries[i].fileName[j];
    if (tagged) PutBE16(b, e + 254, 1);  // one tag: the end of the list
    PutBE16(b, e + 256, (uint32_t)entries[i].ySize);
    b[e + 258] = entries[i].style;
    b[e + 259] = entries[i].flags;
  }
  return b;
}

Bytes WriteOutlineContents() {
  Bytes b(4);
  PutBE16(b, 0, 0x0F03);
  return b;
}

Bytes WriteOtag(const TestOtag& o) {
  std::vector<std::pair<uint32_t, uint32_t>> tags;
  std::vector<std::pair<size_t, std::string>> strings;  // tag index, text
  // The value of the first tag is patched at the end to the buffer's total size.
  tags.push_back({0x80001001, 0});
  auto addString = [&](uint32_t tag, const std::string& s) {
    strings.push_back({tags.size(), s});
    tags.push_back({tag, 0});
  };
  addString(0x80009002, o.engine);
  if (!o.family.empty()) addString(0x80009003, o.family);
  if (!o.fontFile.empty()) addString(0x80009101, o.fontFile);
  // A zero spaceWidth or sizeFactor leaves its tag out. A zero pair closes the list.
  if (o.spaceWidth) tags.push_back({0x80002012, (uint32_t)o.spaceWidth});
  if (o.sizeFactor) tags.push_back({0x80001011, o.sizeFactor});
  tags.push_back({0, 0});
  Bytes b(tags.size() * 8);
  // The strings go after the tag array. Each string tag gets its string's offset from the start of
  // the buffer, and the whole buffer is then padded to a multiple of 4.
  for (auto& [index, text] : strings) {
    tags[index].second = (uint32_t)b.size();
    b.insert(b.end(), text.begin(), text.end());
    b.push_back(0);
  }
  while (b.size() % 4) b.push_back(0);
  tags[0].second = (uint32_t)b.size();
  for (size_t i = 0; i < tags.size(); i++) {
    PutBE32(b, i * 8, tags[i].first);
    PutBE32(b, i * 8 + 4, tags[i].second);
  }
  return b;
}
