// The bubble sort of the list commands: n - 1 passes over the n items, each
// comparing every neighbouring pair from the start and swapping it when the
// later item is the smaller. Names compare without regard to case over the
// length of the shorter one only, so a name and its prefix keep their order:
// that is no strict ordering, and only this algorithm gives the results the
// scripts see. A pass without a swap ends the sort early, which changes
// nothing in the result.
#pragma once

#include <cstddef>
#include <cstdint>

// A name to sort; index says where it came from.
struct zvSortName {
  const char* text;
  size_t length;
  int32_t index;
};

// Compares the two names byte by byte, both upper-cased (Latin-1) and read
// as unsigned, over the length of the shorter one: < 0, 0 or > 0.
int CompareNamePrefixes(const char* a, size_t aLength, const char* b, size_t bLength);

void BubbleSortNames(zvSortName* items, size_t count);
// Numbers in ascending order; a NaN is never smaller, so it is never moved
// by a comparison of its own.
void BubbleSortNumbers(double* items, size_t count);
