// The inline style tags of printed text: [b], [i], [u], [color=c],
// [shadow=c,d,dir], [edge=c,s] and their closing forms [/...].
#pragma once

#include <cstdint>

#include "objects/text_state.h"

struct VmThread;

// Colours saved by [color=...] for their [/color]. Room for `capacity`.
struct zvColourStack {
  uint32_t* colours;
  int32_t count, capacity;
};

// Reads the tag that opens at text[*pos] (a "[" not followed by "[") into
// style, and moves *pos behind its "]". 0 or an error code; never reads past
// the text's terminating NUL.
int ReadTextTag(VmThread* L, const char* text, int32_t* pos, zvTextStyle* style, zvColourStack* stack);

// A tag value: "#name" (a numeric script constant), or a number literal.
// *consumed receives the characters read, *error 0 or 1018, 1024, 1042.
uint32_t ParseTagValue(VmThread* L, const char* text, int* consumed, int* error);
