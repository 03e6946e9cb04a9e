// The link record itself. It must stay in the program as data, unchanged by
// the compiler and the linker: it is kept even though nothing names it
// outside this file, and read through a volatile access so that the offset
// is never folded into the code (the packer changes the file, not the code).
#include "player/link_record.h"

extern "C" {
extern const unsigned char zvLinkRecord[ZV_LINK_RECORD_SIZE];
__attribute__((used, retain, aligned(4))) const unsigned char zvLinkRecord[ZV_LINK_RECORD_SIZE] = {
    'Q',  'u',  'o',  'r',  'v',  'e',  'x',  0,    0,    0,    0,    0,    0,    0,    0,
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
    0,    0,    0xDE, 0xAD, 0xC0, 0xDE, 0xC0, 0xDE, 0xCA, 0xFE, 0xC0, 0xCA, 0xC0, 0x1A, 0};
}

uint32_t ReadLinkRecordOffset() {
  const volatile unsigned char* p = zvLinkRecord + ZV_LINK_OFFSET_AT;
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}
