// Reading style tags.
#include "objects/text_tags.h"

#include <cctype>
#include <cmath>
#include <strings.h>

#include "base/error_codes.h"
#include "player/number_literal.h"
#include "vm/aux.h"

namespace {

// Longest constant name read after "#". Longer names are cut at this length and the rest is left
// unread.
enum { CONSTANT_NAME_MAX = 64 };
enum TagKind { TAG_BOLD, TAG_ITALIC, TAG_UNDERLINED, TAG_COLOR, TAG_SHADOW, TAG_EDGE };

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

int32_t SkipBlanks(const char* text, int32_t p) {
  while (IsBlank(text[p])) p++;
  return p;
}

bool IsNameStart(char c) { return isalpha((unsigned char)c) || c == '_'; }
bool IsNameChar(char c) { return isalnum((unsigned char)c) || c == '_' || c == '$' || c == '!'; }

// The keyword at text[p]: its kind and the characters it takes, or 1250.
int ReadKeyword(const char* text, int32_t* p, TagKind* kind) {
  const char* k = text + *p;
  char first = (char)tolower((unsigned char)k[0]);
  // A single b, i or u counts only when followed by the end, "]" or a blank. So "bx" is not bold;
  // it falls through to the long keywords and fails.
  bool alone = k[0] != 0 && (k[1] == 0 || k[1] == ']' || IsBlank(k[1]));
  if (alone && (first == 'b' || first == 'i' || first == 'u')) {
    *kind = first == 'b' ? TAG_BOLD : first == 'i' ? TAG_ITALIC : TAG_UNDERLINED;
    *p += 1;
    return 0;
  }
  // strncasecmp stops at the text's NUL, so a short text never matches.
  if (strncasecmp(k, "color", 5) == 0) *kind = TAG_COLOR;
  else if (strncasecmp(k, "shadow", 6) == 0) *kind = TAG_SHADOW;
  else if (strncasecmp(k, "edge", 4) == 0) *kind = TAG_EDGE;
  else return ZV_ERR_TAG_NOT_RECOGNIZED;
  // Only the keyword's first letters count; the rest of it is passed over.
  while (isalpha((unsigned char)text[*p])) (*p)++;
  // p now stands past the whole alphabetic word, so "colour" is also read as colour.
  return 0;
}

// Up to `most` values separated by ","; returns how many were read.
int ReadValues(VmThread* L, const char* text, int32_t* p, uint32_t* values, int most, int* error) {
  // values must have room for most entries. Reading stops at an error, at a character other than
  // ",", or after most values. With "1,2,3,4" and most 3, p is left on the third comma, and
  // ReadTextTag then finds no "]".
  int n = 0;
  for (;;) {
    *p = SkipBlanks(text, *p);
    int consumed = 0;
    values[n++] = ParseTagValue(L, text + *p, &consumed, error);
    if (*error) return n;
    *p = SkipBlanks(text, *p + consumed);
    if (text[*p] != ',' || n == most) return n;
    (*p)++;
  }
}

int ApplyOpening(VmThread* L, const char* text, int32_t* p, TagKind kind, zvTextStyle* style,
                 zvColourStack* stack) {
  uint32_t v[3] = {};
  int n = 0, error = 0;
  bool hasValues = text[*p] == '=';
  if (hasValues) {
    (*p)++;
    // Colour takes 1 value, edge 2 and shadow 3. Values given to b, i or u are read and then
    // ignored.
    n = ReadValues(L, text, p, v, kind == TAG_COLOR ? 1 : kind == TAG_EDGE ? 2 : 3, &error);
    if (error) return error;
  }
  switch (kind) {
    case TAG_BOLD: style->styleBits |= ZV_STYLE_BOLD; break;
    case TAG_ITALIC: style->styleBits |= ZV_STYLE_ITALIC; break;
    case TAG_UNDERLINED: style->styleBits |= ZV_STYLE_UNDERLINED; break;
    case TAG_COLOR:
      if (!hasValues) return ZV_ERR_TAG_ARGUMENTS;
      // The caller sizes the stack at one entry per "[", so a full stack means more colour tags
      // than the text can hold.
      if (stack->count >= stack->capacity) return ZV_ERR_TAG_SYNTAX;
      stack->colours[stack->count++] = style->fontColor;
      style->fontColor = v[0];
      break;
    case TAG_SHADOW:
      // Range checks come before any field is set, so a bad value leaves the style unchanged. The
      // direction is not checked here; values outside 0..7 are drawn and measured as south-east.
      if (n >= 2 && (v[1] < 1 || v[1] > 64)) return ZV_ERR_WRONG_USAGE;
      // Without values, shadow and edge keep their previous colour, distance and size and only
      // turn the style on.
      if (n >= 1) style->shadowColor = v[0];
      if (n >= 2) style->shadowDistance = (uint8_t)v[1];
      if (n >= 3) style->shadowDirection = (uint8_t)v[2];
      style->styleBits |= ZV_STYLE_SHADOW;
      break;
    case TAG_EDGE:
      if (n >= 2 && (v[1] < 1 || v[1] > 8)) return ZV_ERR_WRONG_USAGE;
      if (n >= 1) style->edgeColor = v[0];
      if (n >= 2) style->edgeSize = (uint8_t)v[1];
      style->styleBits |= ZV_STYLE_EDGE;
      break;
  }
  return 0;
}

// Closing a colour pops the colour saved by its opening tag. Other closings clear their bit
// whatever the nesting, so after "[b][b]" a single "[/b]" ends bold.
int ApplyClosing(TagKind kind, zvTextStyle* style, zvColourStack* stack) {
  switch (kind) {
    case TAG_BOLD: style->styleBits &= ~(uint32_t)ZV_STYLE_BOLD; break;
    case TAG_ITALIC: style->styleBits &= ~(uint32_t)ZV_STYLE_ITALIC; break;
    case TAG_UNDERLINED: style->styleBits &= ~(uint32_t)ZV_STYLE_UNDERLINED; break;
    case TAG_COLOR:
      if (stack->count == 0) return ZV_ERR_TAG_SYNTAX;
      style->fontColor = stack->colours[--stack->count];
      break;
    case TAG_SHADOW: style->styleBits &= ~(uint32_t)ZV_STYLE_SHADOW; break;
    case TAG_EDGE: style->styleBits &= ~(uint32_t)ZV_STYLE_EDGE; break;
  }
  return 0;
}

}  // namespace

// Quoted strings are refused. "#" reads a named constant, which needs a thread and must be
// numeric. Every number is clamped to about ±9.2e18 and kept as its low 32 bits through int64, so
// -1 gives 0xFFFFFFFF.
uint32_t ParseTagValue(VmThread* L, const char* text, int* consumed, int* error) {
  *consumed = 0;
  *error = 0;
  if (text[0] == '"') {
    *error = ZV_ERR_VALUE_EXPECTED;
    return 0;
  }
  if (text[0] == '#') {
    if (!IsNameStart(text[1])) {
      *error = ZV_ERR_SYNTAX;
      return 0;
    }
    char name[CONSTANT_NAME_MAX + 1];
    int n = 0;
    while (n < CONSTANT_NAME_MAX && IsNameChar(text[1 + n])) {
      name[n] = text[1 + n];
      n++;
    }
    name[n] = 0;
    *consumed = 1 + n;
    const char* string = nullptr;
    double number = 0;
    if (!L || !LookupConstant(L, name, &string, &number)) {
      *error = ZV_ERR_CONSTANT_NOT_FOUND;
      return 0;
    }
    if (string) {
      *error = ZV_ERR_VALUE_EXPECTED;
      return 0;
    }
    return (uint32_t)(int64_t)std::fmax(std::fmin(number, 9.2e18), -9.2e18);
  }
  double d = ParseNumberLiteral(text, consumed, error);
  // A NaN gives 0 and is not reported as an error.
  if (*error || std::isnan(d)) return 0;
  // Values from 2^31 up keep their bits: $80FF0000 is a half transparent red.
  return (uint32_t)(int64_t)std::fmax(std::fmin(d, 9.2e18), -9.2e18);
}

// *pos indexes the "[" and on success moves past the "]". On error *pos stays put, but if only the
// "]" is missing, style and stack already hold the tag's effect.
int ReadTextTag(VmThread* L, const char* text, int32_t* pos, zvTextStyle* style, zvColourStack* stack) {
  int32_t p = SkipBlanks(text, *pos + 1);
  bool closing = text[p] == '/';
  if (closing) p = SkipBlanks(text, p + 1);
  // Text ending right after "[" or "[/" counts as a missing "]".
  if (text[p] == 0) return ZV_ERR_CLOSE_SQUARE_EXPECTED;
  TagKind kind;
  int error = ReadKeyword(text, &p, &kind);
  if (error) return error;
  p = SkipBlanks(text, p);
  error = closing ? ApplyClosing(kind, style, stack) : ApplyOpening(L, text, &p, kind, style, stack);
  if (error) return error;
  p = SkipBlanks(text, p);
  if (text[p] != ']') return ZV_ERR_CLOSE_SQUARE_EXPECTED;
  *pos = p + 1;
  return 0;
}
