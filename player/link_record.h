// The link record: 45 bytes in the program's read-only data that tell where
// an applet appended to the program starts. The packer finds the record by
// its two marker words and patches the offset; the player reads only that.
//
//   0..31  text "Quorvex", zero-padded
//   32..35 big-endian offset of the appended applet in the program file,
//          0xDEADC0DE when nothing is appended
//   36..39 0xC0DECAFE, 40..43 0xC0CAC01A (big-endian markers)
//   44     0
#pragma once

#include <cstdint>

enum {
  ZV_LINK_RECORD_SIZE = 45,
  ZV_LINK_TEXT_SIZE = 32,
  ZV_LINK_OFFSET_AT = 32,
  ZV_LINK_MARKER1_AT = 36,
  ZV_LINK_MARKER2_AT = 40
};

inline constexpr uint32_t ZV_LINK_NOTHING_APPENDED = 0xDEADC0DEu;
inline constexpr uint32_t ZV_LINK_MARKER1 = 0xC0DECAFEu;
inline constexpr uint32_t ZV_LINK_MARKER2 = 0xC0CAC01Au;
inline constexpr char ZV_LINK_TEXT[] = "Quorvex";

// The offset of the appended applet, read from the record as it stands in
// the program file; ZV_LINK_NOTHING_APPENDED when nothing is appended.
uint32_t ReadLinkRecordOffset();
