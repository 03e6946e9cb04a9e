// The search compares the bytes themselves, or, without regard to case, the
// bytes after lower-case conversion. A short sub is tried candidate by
// candidate; a longer one by the two-way search, whose time is linear in the
// lengths and, from one match to the next, in the distance between them
// (ReplaceStr searches again after every match). Trying each candidate in
// turn would take the product of the lengths for a long sub that almost
// matches everywhere.
#include "libs/string/string_search.h"

#include <algorithm>
#include <cstring>

#include "base/name_case.h"

// A byte as compared: itself, or its lower-case form.
template <bool ignoreCase>
static inline unsigned char Folded(unsigned char c) {
  return ignoreCase ? static_cast<unsigned char>(NameLowerCase(c)) : c;
}

// The start (minus one, wrapping) of the largest suffix of n under the byte
// order (reversed with greater), and its period.
template <bool ignoreCase>
static size_t MaximalSuffix(const unsigned char* n, size_t l, bool greater, size_t* period) {
  size_t ip = SIZE_MAX, jp = 0, k = 1, p = 1;
  while (jp + k < l) {
    unsigned char a = Folded<ignoreCase>(n[ip + k]), b = Folded<ignoreCase>(n[jp + k]);
    if (a == b) {
      if (k == p) {
        jp += p;
        k = 1;
      } else {
        k++;
      }
    } else if (greater ? a < b : a > b) {
      jp += k;
      k = 1;
      p = jp - ip;
    } else {
      ip = jp++;
      k = p = 1;
    }
  }
  *period = p;
  return ip;
}

// The first place of n (l bytes, l > 0) in h (hl bytes), or -1.
template <bool ignoreCase>
static int64_t TwoWaySearch(const unsigned char* h, size_t hl, const unsigned char* n, size_t l) {
  size_t shift[256] = {};
  for (size_t i = 0; i < l; i++) shift[Folded<ignoreCase>(n[i])] = i + 1;
  size_t p0 = 0, p = 0;
  size_t ms = MaximalSuffix<ignoreCase>(n, l, false, &p0);
  size_t ip = MaximalSuffix<ignoreCase>(n, l, true, &p);
  if (ip + 1 > ms + 1) {
    ms = ip;
  } else {
    p = p0;
  }
  // A periodic sub remembers how much of its left part already matched.
  bool periodic = true;
  for (size_t i = 0; i < ms + 1; i++) {
    if (Folded<ignoreCase>(n[i]) != Folded<ignoreCase>(n[i + p])) {
      periodic = false;
      break;
    }
  }
  size_t mem0 = l - p;
  if (!periodic) {
    mem0 = 0;
    p = std::max(ms, l - ms - 1) + 1;
  }
  size_t mem = 0;
  for (size_t at = 0; at <= hl && hl - at >= l;) {
    const unsigned char* w = h + at;
    size_t k = shift[Folded<ignoreCase>(w[l - 1])];
    if (k == 0) {
      at += l;
      mem = 0;
      continue;
    }
    k = l - k;
    if (k != 0) {
      at += std::max(k, mem);
      mem = 0;
      continue;
    }
    for (k = std::max(ms + 1, mem); k < l && Folded<ignoreCase>(n[k]) == Folded<ignoreCase>(w[k]); k++) {
    }
    if (k < l) {
      at += k - ms;
      mem = 0;
      continue;
    }
    for (k = ms + 1; k > mem && Folded<ignoreCase>(n[k - 1]) == Folded<ignoreCase>(w[k - 1]); k--) {
    }
    if (k <= mem) return int64_t(at);
    at += p;
    mem = mem0;
  }
  return -1;
}

// A sub of at most this many bytes is searched candidate by candidate: at
// most that many comparisons a place, and nothing to prepare, which a
// ReplaceStr of many short matches would otherwise pay again for each.
enum { ZV_SHORT_SUB = 32 };

// The first place of n (l bytes, 0 < l <= hl) in h (hl bytes), or -1; the
// candidates for the bytes themselves found by memchr.
template <bool ignoreCase>
static int64_t ShortSearch(const unsigned char* h, size_t hl, const unsigned char* n, size_t l) {
  const size_t last = hl - l;
  for (size_t at = 0; at <= last; at++) {
    if (!ignoreCase) {
      const void* found = std::memchr(h + at, n[0], last - at + 1);
      if (found == nullptr) return -1;
      at = size_t(static_cast<const unsigned char*>(found) - h);
    }
    size_t k = 0;
    while (k < l && Folded<ignoreCase>(h[at + k]) == Folded<ignoreCase>(n[k])) k++;
    if (k == l) return int64_t(at);
  }
  return -1;
}

int64_t FindBytes(const char* text, size_t length, const char* sub, size_t subLength, size_t from,
                  bool caseSensitive) {
  if (length == 0 || subLength == 0 || subLength > length) return -1;
  if (from > length - subLength) return -1;
  const unsigned char* h = reinterpret_cast<const unsigned char*>(text) + from;
  const unsigned char* n = reinterpret_cast<const unsigned char*>(sub);
  size_t hl = length - from;
  int64_t at;
  if (subLength <= ZV_SHORT_SUB)
    at = caseSensitive ? ShortSearch<false>(h, hl, n, subLength) : ShortSearch<true>(h, hl, n, subLength);
  else
    at = caseSensitive ? TwoWaySearch<false>(h, hl, n, subLength) : TwoWaySearch<true>(h, hl, n, subLength);
  return at < 0 ? -1 : at + int64_t(from);
}
