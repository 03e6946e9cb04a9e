// Memory from malloc, calloc or realloc held by a scope: freed on every way
// out of it, unless release() hands it on first.
#pragma once

#include <cstdlib>
#include <memory>

struct zvFreeMemory {
  void operator()(void* memory) const { std::free(memory); }
};

template <typename T>
using zvOwnedMemory = std::unique_ptr<T, zvFreeMemory>;

// malloc(size) as a T*, held.
template <typename T>
zvOwnedMemory<T> AllocOwned(size_t size) {
  return zvOwnedMemory<T>(static_cast<T*>(std::malloc(size)));
}
