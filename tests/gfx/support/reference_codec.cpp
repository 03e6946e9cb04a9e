// The reference codec: each 16-bit layout is a string naming the owner of
// every bit of the word from bit 15 down; byte orders are listed per format.
#include "tests/gfx/support/reference_codec.h"

namespace {

struct Layout {
  int bytes;
  const char* word;    // 16-bit layouts: 16 characters, bit 15 first ('x' unused)
  bool swapped;        // 16-bit: the two bytes of the word exchanged
  const char* order;   // 24- and 32-bit: the channel of each byte in memory
};

const Layout kLayouts[13] = {
    {2, "xRRRRRGGGGGBBBBB", false, nullptr},  // 0 RGB15
    {2, "xBBBBBGGGGGRRRRR", false, nullptr},  // 1 BGR15
    {2, "xRRRRRGGGGGBBBBB", true, nullptr},   // 2 RGB15PC
    {2, "xBBBBBGGGGGRRRRR", true, nullptr},   // 3 BGR15PC
    {2, "RRRRRGGGGGGBBBBB", false, nullptr},  // 4 RGB16
    {2, "BBBBBGGGGGGRRRRR", false, nullptr},  // 5 BGR16
    {2, "RRRRRGGGGGGBBBBB", true, nullptr},   // 6 RGB16PC
    {2, "BBBBBGGGGGGRRRRR", true, nullptr},   // 7 BGR16PC
    {3, nullptr, false, "RGB"},               // 8 RGB24
    {3, nullptr, false, "BGR"},               // 9 BGR24
    {4, nullptr, false, "ARGB"},              // 10 ARGB32
    {4, nullptr, false, "BGRA"},              // 11 BGRA32
    {4, nullptr, false, "RGBA"},              // 12 RGBA32
};

uint8_t Channel(const RefColour& c, char name) {
  switch (name) {
    case 'A': return c.a;
    case 'R': return c.r;
    case 'G': return c.g;
    default: return c.b;
  }
}

uint8_t* ChannelRef(RefColour& c, char name) {
  switch (name) {
    case 'A': return &c.a;
    case 'R': return &c.r;
    case 'G': return &c.g;
    default: return &c.b;
  }
}

int CountBits(const char* word, char name) {
  int n = 0;
  for (int i = 0; i < 16; i++) n += word[i] == name;
  return n;
}

}  // namespace

int RefBytes(int format) { return format >= 0 && format < 13 ? kLayouts[format].bytes : 0; }

int RefBits(int format, char channel) {
  if (RefBytes(format) != 2) return 8;
  return CountBits(kLayouts[format].word, channel);
}

void RefEncode(int format, RefColour c, uint8_t* out) {
  const Layout& l = kLayouts[format];
  if (l.bytes != 2) {
    for (int i = 0; i < l.bytes; i++) out[i] = Channel(c, l.order[i]);
    return;
  }
  // Fill the word from bit 15 down; each channel hands out its bits from its top.
  int used[128] = {0};
  unsigned word = 0;
  for (int i = 0; i < 16; i++) {
    char name = l.word[i];
    unsigned bit = 0;
    if (name != 'x') bit = Channel(c, name) >> (7 - used[(int)name]++) & 1;
    word = word << 1 | bit;
  }
  uint8_t high = (uint8_t)(word >> 8), low = (uint8_t)word;
  out[0] = l.swapped ? low : high;
  out[1] = l.swapped ? high : low;
}

RefColour RefDecode(int format, const uint8_t* in) {
  const Layout& l = kLayouts[format];
  RefColour c = {0, 0, 0, 0};
  if (l.bytes != 2) {
    for (int i = 0; i < l.bytes; i++) *ChannelRef(c, l.order[i]) = in[i];
    return c;
  }
  unsigned word = l.swapped ? (unsigned)in[1] << 8 | in[0] : (unsigned)in[0] << 8 | in[1];
  int used[128] = {0};
  for (int i = 0; i < 16; i++) {
    char name = l.word[i];
    if (name == 'x') continue;
    unsigned bit = word >> (15 - i) & 1;
    *ChannelRef(c, name) |= (uint8_t)(bit << (7 - used[(int)name]++));
  }
  return c;
}

RefColour RefQuantise(int format, RefColour c) {
  uint8_t bytes[4];
  RefEncode(format, c, bytes);
  return RefDecode(format, bytes);
}

static uint8_t RefMoveChannel(int format, char channel, uint8_t v, uint8_t t, int weight) {
  int bits = RefBytes(format) != 2 ? 8 : channel == 'G' ? 6 : 5;
  int shift = 8 - bits;
  int f = v >> shift, tf = t >> shift;
  return (uint8_t)((f + ((tf - f) * weight >> 8)) << shift);
}

RefColour RefMove(int format, RefColour v, RefColour t, int weight) {
  RefColour r = {0, RefMoveChannel(format, 'R', v.r, t.r, weight), RefMoveChannel(format, 'G', v.g, t.g, weight),
                 RefMoveChannel(format, 'B', v.b, t.b, weight)};
  return RefQuantise(format, r);
}
