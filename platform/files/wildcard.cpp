// Wildcards. A pattern is parsed into a small tree of nodes in the path
// buffer; matching follows the set of positions in the name that the pattern
// so far can reach (one bit per position), so every pattern is matched in
// polynomial time, without backtracking.
//
// The parsed buffer: byte 0 is 'W' for a usable pattern, byte 1 the deepest
// nesting of nodes, then the root node, a sequence. Node forms (sizes are
// big-endian 16-bit counts of the bytes that follow the size):
//   STR size text (upper case)   ANY   EMPTY   ANYTEXT
//   CLASS negate count {low high}*count
//   STAR size item   NOT size item   ALT size seq*   SEQ size node*
#include "platform/files/wildcard.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/name_case.h"
#include "platform/files/path_text.h"

enum : uint8_t { W_STR = 1, W_ANY, W_CLASS, W_EMPTY, W_STAR, W_NOT, W_ALT, W_SEQ, W_ANYTEXT };
enum { W_PARSED = 'W', W_HEADER = 2, W_LEVELS_MAX = 32, W_SIZE_MAX = 0xFFFF };

static uint32_t Get16(const uint8_t* p) { return uint32_t(p[0]) << 8 | p[1]; }

static void Put16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 8);
  p[1] = uint8_t(v);
}

// ---- Parsing -------------------------------------------------------------------------

struct zvPatternWriter {
  const char* p;  // the pattern text still to read
  uint8_t* out;
  size_t used;
  int error;
  int wild;       // an operator was met
  int groups;     // open groups
  int levels;     // open operators and groups
  int nesting;    // open nodes
  int maxNesting;
};

static void Emit(zvPatternWriter* w, int byte) {
  if (w->used >= ZV_PATH_BUFFER_SIZE) {
    w->error = 1;
    return;
  }
  w->out[w->used++] = uint8_t(byte);
}

// Starts a node that has a size; returns where it starts.
static size_t OpenNode(zvPatternWriter* w, uint8_t op) {
  size_t at = w->used;
  Emit(w, op);
  Emit(w, 0);
  Emit(w, 0);
  w->nesting++;
  if (w->nesting > w->maxNesting) w->maxNesting = w->nesting;
  return at;
}

static void CloseNode(zvPatternWriter* w, size_t at) {
  w->nesting--;
  if (w->error) return;
  size_t size = w->used - at - 3;
  if (size > W_SIZE_MAX) w->error = 1;
  else Put16(w->out + at + 1, uint32_t(size));
}

static void EmitLiteral(zvPatternWriter* w, int c) {
  Emit(w, W_STR);
  Emit(w, 0);
  Emit(w, 1);
  Emit(w, NameUpperCase(c));
}

// The next character of a class or a literal, with ' escaping it.
static int ReadCharacter(zvPatternWriter* w) {
  int c = uint8_t(*w->p);
  if (c == '\'') c = uint8_t(*++w->p);
  if (c == 0) w->error = 1;
  else w->p++;
  return c;
}

static void ParseClass(zvPatternWriter* w) {
  size_t at = w->used;
  Emit(w, W_CLASS);
  Emit(w, 0);
  Emit(w, 0);
  if (*w->p == '~') {
    w->p++;
    if (!w->error) w->out[at + 1] = 1;
  }
  int count = 0;
  while (!w->error) {
    if (*w->p == '\0') {
      w->error = 1;
      break;
    }
    if (*w->p == ']') {
      w->p++;
      break;
    }
    int low = ReadCharacter(w), high = low;
    if (w->p[0] == '-' && w->p[1] != ']' && w->p[1] != '\0') {
      w->p++;
      high = ReadCharacter(w);
    }
    Emit(w, low);
    Emit(w, high);
    if (++count > 255) w->error = 1;
  }
  if (!w->error) w->out[at + 2] = uint8_t(count);
}

static void ParseSequence(zvPatternWriter* w);

// One item: a character, an operator with its operand, a class or a group.
static void ParseItem(zvPatternWriter* w) {
  if (w->error) return;
  int c = uint8_t(*w->p);
  if (c == '\0' || (w->groups > 0 && (c == '|' || c == ')'))) {
    w->error = 1;  // an operator without its operand
    return;
  }
  w->p++;
  if (++w->levels > W_LEVELS_MAX) w->error = 1;
  switch (c) {
    case '#':
      w->wild = 1;
      if (*w->p == '?') {
        w->p++;
        Emit(w, W_ANYTEXT);
      } else {
        size_t at = OpenNode(w, W_STAR);
        ParseItem(w);
        CloseNode(w, at);
      }
      break;
    case '~': {
      w->wild = 1;
      size_t at = OpenNode(w, W_NOT);
      ParseItem(w);
      CloseNode(w, at);
      break;
    }
    case '?':
      w->wild = 1;
      Emit(w, W_ANY);
      break;
    case '*':
      w->wild = 1;
      Emit(w, W_ANYTEXT);
      break;
    case '%':
      w->wild = 1;
      Emit(w, W_EMPTY);
      break;
    case '[':
      w->wild = 1;
      ParseClass(w);
      break;
    case '(': {
      w->wild = 1;
      w->groups++;
      size_t at = OpenNode(w, W_ALT);
      for (;;) {
        ParseSequence(w);
        if (w->error) break;
        if (*w->p == '|') {
          w->p++;
          continue;
        }
        if (*w->p == ')') w->p++;
        else w->error = 1;  // the group is never closed
        break;
      }
      CloseNode(w, at);
      w->groups--;
      break;
    }
    case '\'':
      w->p--;
      EmitLiteral(w, ReadCharacter(w));
      break;
    default:
      EmitLiteral(w, c);
      break;
  }
  w->levels--;
}

static bool IsOperator(int c) {
  return c == '#' || c == '~' || c == '?' || c == '*' || c == '%' || c == '[' || c == '(';
}

// Items up to the end, or inside a group up to its | or ).
static void ParseSequence(zvPatternWriter* w) {
  if (w->error) return;
  size_t at = OpenNode(w, W_SEQ);
  size_t text = SIZE_MAX;  // the last node when it is a text that may grow
  while (!w->error && *w->p != '\0') {
    int c = uint8_t(*w->p);
    if (w->groups > 0 && (c == '|' || c == ')')) break;
    if (IsOperator(c)) {
      ParseItem(w);
      text = SIZE_MAX;
      continue;
    }
    c = ReadCharacter(w);
    if (w->error) break;
    if (text != SIZE_MAX && Get16(w->out + text + 1) < W_SIZE_MAX) {
      Emit(w, NameUpperCase(c));
      if (!w->error) Put16(w->out + text + 1, Get16(w->out + text + 1) + 1);
    } else {
      text = w->used;
      EmitLiteral(w, c);
    }
  }
  CloseNode(w, at);
}

bool ParseWildcard(const char* pattern, char* buffer) {
  zvPatternWriter w = {};
  w.p = pattern;
  w.out = reinterpret_cast<uint8_t*>(buffer);
  w.used = W_HEADER;
  ParseSequence(&w);
  if (w.error) {
    w.out[0] = 0;
    return false;
  }
  w.out[0] = W_PARSED;
  w.out[1] = uint8_t(w.maxNesting);
  return w.wild != 0;
}

// ---- Matching ------------------------------------------------------------------------

// Sets of positions 0..n of the name, taken from one block like a stack.
struct zvMatch {
  const uint8_t* name;
  size_t n;
  size_t words;  // per set
  uint64_t* sets;
  size_t top, capacity;  // in sets
};

static uint64_t* PushSet(zvMatch* m) {
  uint64_t* s = m->sets + m->top++ * m->words;
  std::memset(s, 0, m->words * sizeof *s);
  return s;
}

static bool Has(const uint64_t* s, size_t i) { return (s[i >> 6] >> (i & 63)) & 1; }
static void Add(uint64_t* s, size_t i) { s[i >> 6] |= uint64_t(1) << (i & 63); }

static bool IsEmpty(const zvMatch* m, const uint64_t* s) {
  for (size_t i = 0; i < m->words; i++)
    if (s[i] != 0) return false;
  return true;
}

// Calls visit for every position in the set, in ascending order.
template <typename Visit>
static void ForEach(const zvMatch* m, const uint64_t* s, Visit visit) {
  for (size_t w = 0; w < m->words; w++) {
    for (uint64_t bits = s[w]; bits != 0; bits &= bits - 1) visit(w * 64 + size_t(__builtin_ctzll(bits)));
  }
}

// Every position from first on.
static void AddFrom(const zvMatch* m, uint64_t* s, size_t first) {
  for (size_t i = first; i <= m->n; i++) Add(s, i);
}

static bool ClassHas(const uint8_t* node, int c) {
  int count = node[2];
  int upper = NameUpperCase(c), lower = NameLowerCase(c);
  bool in = false;
  for (int i = 0; i < count && !in; i++) {
    int low = node[3 + 2 * i], high = node[4 + 2 * i];
    in = (c >= low && c <= high) || (upper >= low && upper <= high) || (lower >= low && lower <= high);
  }
  return node[1] ? !in : in;
}

static size_t NodeSize(const uint8_t* node) {
  switch (node[0]) {
    case W_ANY:
    case W_EMPTY:
    case W_ANYTEXT:
      return 1;
    case W_CLASS:
      return 3 + 2 * size_t(node[2]);
    default:
      return 3 + Get16(node + 1);
  }
}

// out = the positions that the node reaches from the positions in in.
static void Ends(zvMatch* m, const uint8_t* node, const uint64_t* in, uint64_t* out) {
  std::memset(out, 0, m->words * sizeof *out);
  switch (node[0]) {
    case W_STR: {
      size_t length = Get16(node + 1);
      ForEach(m, in, [&](size_t p) {
        if (p + length > m->n) return;
        for (size_t i = 0; i < length; i++)
          if (NameUpperCase(m->name[p + i]) != node[3 + i]) return;
        Add(out, p + length);
      });
      break;
    }
    case W_ANY:
      ForEach(m, in, [&](size_t p) {
        if (p < m->n) Add(out, p + 1);
      });
      break;
    case W_CLASS:
      ForEach(m, in, [&](size_t p) {
        if (p < m->n && ClassHas(node, m->name[p])) Add(out, p + 1);
      });
      break;
    case W_EMPTY:
      std::memcpy(out, in, m->words * sizeof *out);
      break;
    case W_ANYTEXT: {
      size_t first = SIZE_MAX;
      ForEach(m, in, [&](size_t p) {
        if (first == SIZE_MAX) first = p;
      });
      if (first != SIZE_MAX) AddFrom(m, out, first);
      break;
    }
    case W_SEQ: {
      const uint8_t* child = node + 3;
      const uint8_t* end = child + Get16(node + 1);
      uint64_t* current = PushSet(m);
      uint64_t* next = PushSet(m);
      std::memcpy(current, in, m->words * sizeof *current);
      for (; child < end && !IsEmpty(m, current); child += NodeSize(child)) {
        Ends(m, child, current, next);
        uint64_t* t = current;
        current = next;
        next = t;
      }
      std::memcpy(out, current, m->words * sizeof *out);
      m->top -= 2;
      break;
    }
    case W_ALT: {
      const uint8_t* child = node + 3;
      const uint8_t* end = child + Get16(node + 1);
      uint64_t* one = PushSet(m);
      for (; child < end; child += NodeSize(child)) {
        Ends(m, child, in, one);
        for (size_t i = 0; i < m->words; i++) out[i] |= one[i];
      }
      m->top -= 1;
      break;
    }
    case W_STAR: {
      // Zero repetitions reach in itself; each round adds what one more
      // repetition reaches from the positions new in the round before.
      uint64_t* frontier = PushSet(m);
      uint64_t* reached = PushSet(m);
      std::memcpy(out, in, m->words * sizeof *out);
      std::memcpy(frontier, in, m->words * sizeof *frontier);
      while (!IsEmpty(m, frontier)) {
        Ends(m, node + 3, frontier, reached);
        for (size_t i = 0; i < m->words; i++) {
          frontier[i] = reached[i] & ~out[i];
          out[i] |= frontier[i];
        }
      }
      m->top -= 2;
      break;
    }
    case W_NOT: {
      // From each start, every end the operand does not reach.
      uint64_t* start = PushSet(m);
      uint64_t* reached = PushSet(m);
      ForEach(m, in, [&](size_t p) {
        std::memset(start, 0, m->words * sizeof *start);
        Add(start, p);
        Ends(m, node + 3, start, reached);
        for (size_t q = p; q <= m->n; q++)
          if (!Has(reached, q)) Add(out, q);
      });
      m->top -= 2;
      break;
    }
    default:
      break;
  }
}

bool MatchWildcard(const char* parsed, const char* name) {
  const uint8_t* program = reinterpret_cast<const uint8_t*>(parsed);
  size_t n = std::strlen(name);
  if (program[0] != W_PARSED || n > ZV_WILDCARD_NAME_MAX) return false;
  zvMatch m = {};
  m.name = reinterpret_cast<const uint8_t*>(name);
  m.n = n;
  m.words = (n + 1 + 63) / 64;
  m.capacity = 2 * (size_t(program[1]) + 1) + 2;
  m.sets = static_cast<uint64_t*>(std::malloc(m.capacity * m.words * sizeof(uint64_t)));
  if (m.sets == nullptr) return false;
  uint64_t* in = PushSet(&m);
  uint64_t* out = PushSet(&m);
  Add(in, 0);
  Ends(&m, program + W_HEADER, in, out);
  bool matched = Has(out, n);
  std::free(m.sets);
  return matched;
}
