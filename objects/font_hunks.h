// The font file a .font contents entry names: a loadable hunk file whose
// first hunk holds the font record. The record starts 4 bytes into the hunk
// (after a "return -1" instruction) with the disk font header (identifier
// 0x0F80), then the text font: height, style, flags, width, baseline,
// character range, and offsets (relative to the hunk's start) of the glyph
// sheet, the locations and the optional spacing and kerning tables. A colour
// font (style bit 0x40) continues with depth, plane selection, a colour
// table and up to 8 sheet planes.
#pragma once

#include <cstddef>
#include <cstdint>

struct zvTextFont;

enum : uint32_t {
  ZV_HUNK_HEADER = 0x3F3,
  ZV_HUNK_CODE = 0x3E9,
  ZV_HUNK_DATA = 0x3EA,
  ZV_HUNK_BSS = 0x3EB,
  ZV_HUNK_RELOC32 = 0x3EC,
  ZV_HUNK_SYMBOL = 0x3F0,
  ZV_HUNK_DEBUG = 0x3F1,
  ZV_HUNK_END = 0x3F2,
  ZV_HUNK_NAME = 0x3E8,
  ZV_HUNK_RELOC32SHORT = 0x3FC,
  ZV_HUNK_DREL32 = 0x3F7,  // older linkers' number for the short relocations
  ZV_DISK_FONT_ID = 0x0F80
};

// Byte offsets in the first hunk.
enum : uint32_t {
  ZV_DFH_FILE_ID = 18,
  ZV_DFH_NAME = 26,
  ZV_TF_YSIZE = 78,
  ZV_TF_STYLE = 80,
  ZV_TF_FLAGS = 81,
  ZV_TF_XSIZE = 82,
  ZV_TF_BASELINE = 84,
  ZV_TF_LOCHAR = 90,
  ZV_TF_HICHAR = 91,
  ZV_TF_CHARDATA = 92,
  ZV_TF_MODULO = 96,
  ZV_TF_CHARLOC = 98,
  ZV_TF_CHARSPACE = 102,
  ZV_TF_CHARKERN = 106,
  ZV_TF_END = 110,
  ZV_CTF_DEPTH = 112,
  ZV_CTF_PLANEPICK = 116,
  ZV_CTF_PLANEONOFF = 117,
  ZV_CTF_COLORS = 118,
  ZV_CTF_CHARDATA = 122,
  ZV_CTF_END = 154
};

// The memory image of the first hunk of a hunk file (the data of its code
// or data block, zero-filled up to the size the header gives). Relocations
// may refer to that hunk only. 0, 1064 (damaged) or 1000.
int ReadFirstHunk(const uint8_t* data, size_t size, uint8_t** image, size_t* imageSize);

// A bitmap or colour font from a font file. Every offset, size and glyph
// location is checked against the hunk first: 0, 1064 or 1000, and nothing
// allocated on failure.
int ReadFontHunks(const uint8_t* data, size_t size, zvTextFont** out);
