// The search compares the bytes themselves, or, without regard to case, the
// bytes after lower-case conversion. Either way it takes time linear in the
// lengths: the C library's search for the bytes themselves, the two-way
// search below (the same method, over converted bytes) for the other. Trying
// each candidate in turn would take the product of the lengths for a long sub
// that almost matches everywhere.
#include "libs/string/string_search.h"

#include <algorithm>
#include <cstring>

#include "base/name_case.h"

static unsigned char Folded(unsigned char c) { return static_cast<unsigned char>(NameLowerCase(c)); }

// The start (minus one, wrapping) of the largest suffix of n under the byte
// order (reversed with greater), and its period.
static size_t MaximalSuffix(const unsigned char* n, size_t l, bool greater, size_t* period) {
  size_t ip = SIZE_MAX, jp = 0, k = 1, p = 1;
  while (jp + k < l) {
    unsigned char a = Folded(n[ip + k]), b = Folded(n[jp + k]);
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

// The first place of n (l bytes, l > 0) in h (hl bytes), bytes compared
// after lower-case conversion, or -1.
static int64_t TwoWaySearchIgnoringCase(const unsigned char* h, size_t hl, const unsigned char* n, size_t l) {
  size_t shift[256] = {};
  for (size_t i = 0; i < l; i++) shift[Folded(n[i])] = i + 1;
  size_t p0 = 0, p = 0;
  size_t ms = MaximalSuffix(n, l, false, &p0);
  size_t ip = MaximalSuffix(n, l, true, &p);
  if (ip + 1 > ms + 1) {
    ms = ip;
  } else {
    p = p0;
  }
  // A periodic sub remembers how much of its left part already matched.
  bool periodic = true;
  for (size_t i = 0; i < ms + 1; i++) {
    if (Folded(n[i]) != Folded(n[i + p])) {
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
    size_t k = shift[Folded(w[l - 1])];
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
    for (k = std::max(ms + 1, mem); k < l && Folded(n[k]) == Folded(w[k]); k++) {
    }
    if (k < l) {
      at += k - ms;
      mem = 0;
      continue;
    }
    for (k = ms + 1; k > mem && Folded(n[k - 1]) == Folded(w[k - 1]); k--) {
    }
    if (k <= mem) return int64_t(at);
    at += p;
    mem = mem0;
  }
  return -1;
}

int64_t FindBytes(const char* text, size_t length, const char* sub, size_t subLength, size_t from,
                  bool caseSensitive) {
  if (length == 0 || subLength == 0 || subLength > length) return -1;
  if (from > length - subLength) return -1;
  if (!caseSensitive) {
    int64_t at = TwoWaySearchIgnoringCase(reinterpret_cast<const unsigned char*>(text) + from, length - from,
                                          reinterpret_cast<const unsigned char*>(sub), subLength);
    return at < 0 ? -1 : at + int64_t(from);
  }
  const void* found = memmem(text + from, length - from, sub, subLength);
  return found != nullptr ? int64_t(static_cast<const char*>(found) - text) : -1;
}
