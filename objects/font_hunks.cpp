// Our reader of bitmap and colour font files (hunk files holding a font
// record).
#include "objects/font_hunks.h"

#include <cstdlib>
#include <cstring>

#include "base/error_codes.h"
#include "gfx/bytes.h"
#include "objects/text_font.h"

// This cap applies both to the memory size in the header and to the block size in the file, which
// bounds the allocation at 16 MiB.
enum : uint64_t { ZV_HUNK_IMAGE_MAX = 16 << 20 };

namespace {

// A bounded reader of big-endian longwords.
struct HunkCursor {
  const uint8_t* data;
  size_t size, pos;
  // ok stays false after the first overrun, so later reads return 0 and callers test it once after
  // a series of reads.
  bool ok;
  uint32_t Long() {
    // pos never passes size, so size - pos cannot wrap, and the test cannot overflow the way pos +
    // 4 could.
    if (!ok || size - pos < 4) {
      ok = false;
      return 0;
    }
    uint32_t v = LoadBE32(data + pos);
    pos += 4;
    return v;
  }
  // Skips n longwords.
  void Skip(uint64_t n) {
    // Dividing the room left, instead of multiplying n by 4, keeps a huge n from overflowing.
    if (!ok || n > (size - pos) / 4) ok = false;
    else pos += (size_t)n * 4;
  }
};

}  // namespace

// Only the first hunk is loaded. Its relocations are checked but not applied, and the hunks after
// its HUNK_END are never read.
int ReadFirstHunk(const uint8_t* data, size_t size, uint8_t** image, size_t* imageSize) {
  *image = nullptr;
  *imageSize = 0;
  HunkCursor c{data, size, 0, true};
  if (c.Long() != ZV_HUNK_HEADER) return ZV_ERR_WITH_TEXT;
  // Resident library names: counts of longwords, ended by 0.
  for (uint32_t n = c.Long(); c.ok && n; n = c.Long()) c.Skip(n);
  c.Long();  // table size
  uint32_t first = c.Long(), last = c.Long();
  // The hunk table may hold at most 1024 entries.
  if (!c.ok || last < first || last - first > 1023) return ZV_ERR_WITH_TEXT;
  uint64_t memSize = 0;
  for (uint32_t i = 0; i <= last - first && c.ok; i++) {
    uint32_t v = c.Long();
    // The top two bits of a size are memory flags. 0x40000010, for example, gives 16 longwords,
    // which is 64 bytes.
    if (i == 0) memSize = (uint64_t)(v & 0x3FFFFFFF) * 4;
    // When both flag bits are set, an extra longword of attributes follows the size.
    if ((v & 0xC0000000) == 0xC0000000) c.Long();  // explicit memory attributes
  }
  if (!c.ok || memSize > ZV_HUNK_IMAGE_MAX) return ZV_ERR_WITH_TEXT;
  // The first hunk's block, then its relocations up to HUNK_END.
  uint32_t type = c.Long() & 0x3FFFFFFF;
  // Name blocks in front of the first hunk are skipped: a length in longwords, then the name.
  while (c.ok && type == ZV_HUNK_NAME) {
    c.Skip(c.Long());
    type = c.Long() & 0x3FFFFFFF;
  }
  // A BSS hunk has no data and is refused, like every other type.
  if (!c.ok || (type != ZV_HUNK_CODE && type != ZV_HUNK_DATA)) return ZV_ERR_WITH_TEXT;
  uint64_t blockSize = (uint64_t)(c.Long() & 0x3FFFFFFF) * 4;
  size_t blockPos = c.pos;
  c.Skip(blockSize / 4);
  // The skip runs before the size check, so a block longer than the file fails through c.ok.
  if (!c.ok || blockSize > ZV_HUNK_IMAGE_MAX) return ZV_ERR_WITH_TEXT;
  // The image must be at least as large as the block copied into it.
  if (memSize < blockSize) memSize = blockSize;
  for (;;) {
    type = c.Long() & 0x3FFFFFFF;
    if (!c.ok) return ZV_ERR_WITH_TEXT;
    if (type == ZV_HUNK_END) break;
    switch (type) {
      case ZV_HUNK_RELOC32:
        // Each group is a count, a hunk number and that many offsets. Each offset must leave 4
        // bytes inside the image.
        for (uint32_t n = c.Long(); c.ok && n; n = c.Long()) {
          if (c.Long() != 0) return ZV_ERR_WITH_TEXT;  // a font refers to its own hunk only
          for (uint32_t i = 0; i < n && c.ok; i++)
            if ((uint64_t)c.Long() + 4 > memSize) return ZV_ERR_WITH_TEXT;
        }
        break;
      case ZV_HUNK_RELOC32SHORT:
      case ZV_HUNK_DREL32: {
        // 16-bit words: count, hunk, offsets, ... ended by a count of 0;
        // the block is padded to a whole longword.
        size_t at = c.pos;
        for (;;) {
          if (size - at < 2) return ZV_ERR_WITH_TEXT;
          uint32_t n = LoadBE16(data + at);
          at += 2;
          if (n == 0) break;
          // There must be room for n offsets plus the hunk word, and the hunk must be 0.
          if ((size - at) / 2 < (uint64_t)n + 1 || LoadBE16(data + at) != 0) return ZV_ERR_WITH_TEXT;
          for (uint32_t i = 0; i < n; i++)
            if ((uint64_t)LoadBE16(data + at + 2 + 2 * i) + 4 > memSize) return ZV_ERR_WITH_TEXT;
          at += 2 + 2 * (size_t)n;
        }
        // at starts on a longword boundary and moves in words. With a count of 2, the words take
        // 2+2+4+2 = 10 bytes, so 2 bytes of padding follow.
        if (at & 2) at += 2;
        if (at > size) return ZV_ERR_WITH_TEXT;
        c.pos = at;
        break;
      }
      case ZV_HUNK_SYMBOL:
        // Each symbol is a name of n longwords plus one longword for its value.
        for (uint32_t n = c.Long(); c.ok && n; n = c.Long()) c.Skip((uint64_t)n + 1);
        break;
      case ZV_HUNK_DEBUG:
        c.Skip(c.Long());
        break;
      // Any other block before HUNK_END, such as a second code hunk or BSS, makes the file count
      // as damaged.
      default:
        return ZV_ERR_WITH_TEXT;
    }
    if (!c.ok) return ZV_ERR_WITH_TEXT;
  }
  // calloc zero-fills the bytes past the copied block. At least 1 byte is allocated, so an empty
  // hunk still returns a pointer.
  uint8_t* mem = (uint8_t*)calloc(memSize ? (size_t)memSize : 1, 1);
  if (!mem) return ZV_ERR_OUT_OF_MEMORY;
  memcpy(mem, data + blockPos, (size_t)blockSize);
  *image = mem;
  *imageSize = (size_t)memSize;
  return 0;
}

namespace {

// The hunk image of one font, read with every reach checked.
struct FontImage {
  const uint8_t* mem;
  size_t size;
  // The check is written as bytes <= size - offset, so offset + bytes never overflows.
  bool Has(uint64_t offset, uint64_t bytes) const { return offset <= size && bytes <= size - offset; }
  // These readers do no bounds checks. Each reach must first pass Has.
  uint32_t U8(uint32_t at) const { return mem[at]; }
  uint32_t U16(uint32_t at) const { return LoadBE16(mem + at); }
  uint32_t U32(uint32_t at) const { return LoadBE32(mem + at); }
};

int FillFont(const FontImage& im, zvTextFont** out) {
  // ZV_TF_END covers every text font field read below, so the unchecked reads up to it are in
  // range.
  if (!im.Has(0, ZV_TF_END) || im.U16(ZV_DFH_FILE_ID) != ZV_DISK_FONT_ID) return ZV_ERR_WITH_TEXT;
  int32_t ySize = (int32_t)im.U16(ZV_TF_YSIZE);
  uint8_t style = (uint8_t)im.U8(ZV_TF_STYLE), lo = (uint8_t)im.U8(ZV_TF_LOCHAR),
          hi = (uint8_t)im.U8(ZV_TF_HICHAR);
  int32_t modulo = (int32_t)im.U16(ZV_TF_MODULO);
  if (ySize < 1 || lo > hi) return ZV_ERR_WITH_TEXT;
  // The tables have one entry more than the character range. For lo 32 and hi 126 that is 96
  // entries.
  uint32_t glyphs = (uint32_t)(hi - lo + 2);
  uint32_t locAt = im.U32(ZV_TF_CHARLOC), spaceAt = im.U32(ZV_TF_CHARSPACE),
           kernAt = im.U32(ZV_TF_CHARKERN);
  // Each plane holds modulo bytes per row for ySize rows. A modulo of 192 at height 8 gives 1536
  // bytes.
  uint64_t planeBytes = (uint64_t)modulo * (uint64_t)ySize;
  // The location table is required. An offset of 0 marks the spacing or kerning table as absent.
  if (locAt == 0 || !im.Has(locAt, glyphs * 4ull)) return ZV_ERR_WITH_TEXT;
  if (spaceAt && !im.Has(spaceAt, glyphs * 2ull)) return ZV_ERR_WITH_TEXT;
  if (kernAt && !im.Has(kernAt, glyphs * 2ull)) return ZV_ERR_WITH_TEXT;

  // The sheet planes: plain fonts have one; colour fonts name theirs.
  int32_t depth = 1, colorCount = 0;
  uint32_t planeAt[8] = {im.U32(ZV_TF_CHARDATA)};
  // pick starts at 1, so a plain font copies plane 0 only.
  uint8_t pick = 1, onOff = 0;
  uint32_t colorTableAt = 0;
  if (style & ZV_FSF_COLORFONT) {
    if (!im.Has(0, ZV_CTF_END)) return ZV_ERR_WITH_TEXT;
    depth = (int32_t)im.U8(ZV_CTF_DEPTH);
    pick = (uint8_t)im.U8(ZV_CTF_PLANEPICK);
    onOff = (uint8_t)im.U8(ZV_CTF_PLANEONOFF);
    if (depth < 1 || depth > 8) return ZV_ERR_WITH_TEXT;
    for (int32_t i = 0; i < 8; i++) planeAt[i] = im.U32(ZV_CTF_CHARDATA + 4 * (uint32_t)i);
    uint32_t colorsAt = im.U32(ZV_CTF_COLORS);
    if (colorsAt) {
      if (!im.Has(colorsAt, 8)) return ZV_ERR_WITH_TEXT;
      uint32_t count = im.U16(colorsAt + 2);
      // Counts above 256 are cut to 256. Only that many colours are checked and copied.
      colorCount = count > 256 ? 256 : (int32_t)count;
      colorTableAt = im.U32(colorsAt + 4);
      if (colorCount && (colorTableAt == 0 || !im.Has(colorTableAt, (uint64_t)colorCount * 2)))
        return ZV_ERR_WITH_TEXT;
    }
  }
  // Only picked planes need data in the file. Unpicked planes are filled from onOff further down.
  for (int32_t i = 0; i < depth; i++)
    if ((pick >> i & 1) && (planeAt[i] == 0 || !im.Has(planeAt[i], planeBytes))) return ZV_ERR_WITH_TEXT;

  zvTextFont* font = AllocTextFont(ySize, modulo, depth, lo, hi, spaceAt != 0, kernAt != 0, colorCount);
  // When the planes would pass 64 MiB, the failure is reported as a damaged font, not as lack of
  // memory.
  if (!font) return planeBytes * (uint64_t)depth > (64u << 20) ? ZV_ERR_WITH_TEXT : ZV_ERR_OUT_OF_MEMORY;
  font->XSize = (int32_t)im.U16(ZV_TF_XSIZE);
  font->Baseline = (int32_t)im.U16(ZV_TF_BASELINE);
  font->Style = style;
  font->Flags = (uint8_t)im.U8(ZV_TF_FLAGS);
  for (int32_t i = 0; i < depth; i++) {
    if (pick >> i & 1) memcpy(font->Planes[i], im.mem + planeAt[i], (size_t)planeBytes);
    else if (onOff >> i & 1) memset(font->Planes[i], 0xFF, (size_t)planeBytes);
  }
  for (uint32_t g = 0; g < glyphs; g++) {
    font->CharLoc[g] = im.U32(locAt + 4 * g);
    if (spaceAt) font->CharSpace[g] = (int16_t)im.U16(spaceAt + 2 * g);
    if (kernAt) font->CharKern[g] = (int16_t)im.U16(kernAt + 2 * g);
  }
  for (int32_t i = 0; i < colorCount; i++) font->ColorTable[i] = (uint16_t)im.U16(colorTableAt + 2 * (uint32_t)i);
  // The glyph locations are checked only after they are copied into the new font, which is freed
  // if they fail.
  if (!TextFontLocationsValid(font)) {
    FreeTextFont(font);
    return ZV_ERR_WITH_TEXT;
  }
  IndexTextFontRows(font);
  *out = font;
  return 0;
}

}  // namespace

// FillFont copies the planes and tables out of the image, so the image is freed whether or not the
// font was built.
int ReadFontHunks(const uint8_t* data, size_t size, zvTextFont** out) {
  *out = nullptr;
  uint8_t* mem = nullptr;
  size_t memSize = 0;
  int err = ReadFirstHunk(data, size, &mem, &memSize);
  if (err) return err;
  err = FillFont(FontImage{mem, memSize}, out);
  free(mem);
  return err;
}
