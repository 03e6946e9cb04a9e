// VmStringBuffer: builds long strings on the value stack. Bytes collect in a
// fixed area on the caller's native stack; a full area becomes a string piece
// on the value stack, and pieces are joined as they pile up. While a buffer
// is open its owner must not touch the stack above the pieces.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vm/state.h"
#include "zv_flavour.h"

#if defined(ZV_FLAVOUR_MORPHOS)
enum { VM_STRING_BUFFER_SIZE = 1024 };
#else
enum { VM_STRING_BUFFER_SIZE = 8192 };
#endif

struct VmStringBuffer {
  char* p;        // write position in `buffer`
  int32_t level;  // pieces already pushed on the stack
  VmThread* L;
  char buffer[VM_STRING_BUFFER_SIZE];
};

void InitBuffer(VmThread* L, VmStringBuffer* b);
void AddBufferChar(VmStringBuffer* b, char c);
void AddBufferBytes(VmStringBuffer* b, const char* bytes, size_t length);
void AddBufferString(VmStringBuffer* b, const char* text);
// Pushes the pending bytes as a piece and returns the emptied area, into which
// the caller may write up to VM_STRING_BUFFER_SIZE bytes directly ...
char* PrepareBuffer(VmStringBuffer* b);
// ... and then count them (at most what is free).
void AddBufferSize(VmStringBuffer* b, size_t n);
// Appends the string or number on top of the stack and pops it (other values
// add nothing).
void AddBufferValue(VmStringBuffer* b);
// Joins everything into one string left on the stack.
void PushBufferResult(VmStringBuffer* b);
