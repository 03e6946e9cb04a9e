// Writers of the font files the font service reads, for tests: .font
// contents files, hunk files with a font record (plain, proportional and
// colour fonts), and outline tag files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

typedef std::vector<uint8_t> Bytes;

// A bitmap or colour font. Each glyph is YSize rows of equal length (its
// width): '.' is pen 0, '#' pen 1, '0'..'9' that pen (colour fonts).
struct TestFont {
  int ySize = 8, xSize = 8, baseline = 6;
  uint8_t style = 0, flags = 0x42;
  uint8_t loChar = 'A', hiChar = 'C';
  std::vector<std::vector<std::string>> glyphs;  // hiChar - loChar + 2, the last the default glyph
  std::vector<int16_t> space, kern;              // empty: no table
  int depth = 1;                                 // colour fonts: planes
  std::vector<uint16_t> colors;                  // colour fonts: 0x0RGB table
};

// The hunk file of a font; the layout of the record it holds, for tests that
// damage one field.
struct FontFileLayout {
  size_t hunkStart;  // file offset of the first hunk's data
  size_t charLoc, charSpace, charKern, charData, colors, colorTable;  // hunk offsets (0: none)
  size_t modulo;
  size_t relocCount;  // file offset of the relocation count
};
Bytes WriteFontHunkFile(const TestFont& font, FontFileLayout* layout = nullptr);

struct ContentsEntry {
  std::string fileName;  // relative to the contents file, "name/8"
  int ySize;
  uint8_t style = 0, flags = 0x42;
};
// A contents file with identifier 0x0F00 (or tagged 0x0F02).
Bytes WriteFontContents(const std::vector<ContentsEntry>& entries, bool tagged = false);
// The contents file of an outline font (identifier 0x0F03, no entries).
Bytes WriteOutlineContents();

// A tag file: engine name, and optional family, font file, space width and
// height factor (0: tag left out).
struct TestOtag {
  std::string engine = "freetype";
  std::string family{}, fontFile{};
  int32_t spaceWidth = 0;
  uint32_t sizeFactor = 0;
};
Bytes WriteOtag(const TestOtag& otag);

// Big-endian stores into a byte vector.
void PutBE16(Bytes& b, size_t at, uint32_t v);
void PutBE32(Bytes& b, size_t at, uint32_t v);
