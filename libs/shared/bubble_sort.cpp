/*
 * Sorts names and numbers with one bubble sort template that is driven by a test saying whether
 * the later item of a pair is the smaller. Names use the case-blind prefix compare, and numbers
 * use plain less-than.
 */
#include "libs/shared/bubble_sort.h"

#include <utility>

#include "base/name_case.h"

int CompareNamePrefixes(const char* a, size_t aLength, const char* b, size_t bLength) {
  size_t n = aLength < bLength ? aLength : bLength;
  for (size_t i = 0; i < n; i++) {
    unsigned ca = unsigned(NameUpperCase(static_cast<unsigned char>(a[i])));
    unsigned cb = unsigned(NameUpperCase(static_cast<unsigned char>(b[i])));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return 0;
}

template <typename T, typename LaterIsSmaller>
static void BubbleSort(T* items, size_t count, LaterIsSmaller laterIsSmaller) {
  // There are count - 1 passes. A count of 0 or 1 makes none, and the inner test j + 1 < count
  // never computes count - 1, so nothing wraps.
  for (size_t pass = 1; pass < count; pass++) {
    bool swapped = false;
    for (size_t j = 0; j + 1 < count; j++) {
      if (!laterIsSmaller(items[j], items[j + 1])) continue;
      std::swap(items[j], items[j + 1]);
      swapped = true;
    }
    // A pass with no swap means the items are already in order.
    if (!swapped) break;
  }
}

void BubbleSortNames(zvSortName* items, size_t count) {
  BubbleSort(items, count, [](const zvSortName& a, const zvSortName& b) {
    // The arguments are reversed, so the test is true only when b's prefix sorts strictly before
    // a's. A name such as "ab" therefore never swaps with "abc".
    return CompareNamePrefixes(b.text, b.length, a.text, a.length) < 0;
  });
}

void BubbleSortNumbers(double* items, size_t count) {
  BubbleSort(items, count, [](double a, double b) { return b < a; });
}
