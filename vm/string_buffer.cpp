// String buffers: a byte area plus string pieces on the value stack, joined
// so that at most 9 pieces are ever there and no piece lies on a shorter one.
#include "vm/string_buffer.h"

#include <cstring>

#include "vm/api.h"

enum { VM_BUFFER_PIECE_LIMIT = 10 };

static size_t PendingBytes(const VmStringBuffer* b) { return size_t(b->p - b->buffer); }
static size_t FreeBytes(const VmStringBuffer* b) { return VM_STRING_BUFFER_SIZE - PendingBytes(b); }

// Pushes the pending bytes as a piece; 0 when there were none.
static int FlushPending(VmStringBuffer* b) {
  size_t n = PendingBytes(b);
  if (n == 0) return 0;
  VmPushStringLen(b->L, b->buffer, n);
  b->p = b->buffer;
  b->level++;
  return 1;
}

// Joins the top pieces while the one below is shorter than those above it,
// or while too many pieces are on the stack.
static void JoinPieces(VmStringBuffer* b) {
  if (b->level <= 1) return;
  VmThread* L = b->L;
  int join = 1;
  size_t topLength = VmStrLen(L, -1);
  do {
    size_t below = VmStrLen(L, -(join + 1));
    if (b->level - join + 1 >= VM_BUFFER_PIECE_LIMIT || topLength > below) {
      topLength += below;
      join++;
    } else {
      break;
    }
  } while (join < b->level);
  VmConcat(L, join);
  b->level = b->level - join + 1;
}

void InitBuffer(VmThread* L, VmStringBuffer* b) {
  b->L = L;
  b->p = b->buffer;
  b->level = 0;
}

char* PrepareBuffer(VmStringBuffer* b) {
  if (FlushPending(b)) JoinPieces(b);
  return b->buffer;
}

void AddBufferSize(VmStringBuffer* b, size_t n) {
  size_t room = FreeBytes(b);
  b->p += n < room ? n : room;
}

void AddBufferChar(VmStringBuffer* b, char c) {
  if (FreeBytes(b) == 0) PrepareBuffer(b);
  *b->p++ = c;
}

void AddBufferBytes(VmStringBuffer* b, const char* bytes, size_t length) {
  while (length > 0) {
    if (FreeBytes(b) == 0) PrepareBuffer(b);
    size_t n = length < FreeBytes(b) ? length : FreeBytes(b);
    std::memcpy(b->p, bytes, n);
    b->p += n;
    bytes += n;
    length -= n;
  }
}

void AddBufferString(VmStringBuffer* b, const char* text) {
  if (text != nullptr) AddBufferBytes(b, text, std::strlen(text));
}

void AddBufferValue(VmStringBuffer* b) {
  VmThread* L = b->L;
  const char* s = VmToString(L, -1);
  size_t n = s != nullptr ? VmStrLen(L, -1) : 0;
  if (s == nullptr || n <= FreeBytes(b)) {
    if (n > 0) std::memcpy(b->p, s, n);
    b->p += n;
    VmPop(L, 1);
    return;
  }
  // Too long for the area: it becomes a piece of its own, above the pending bytes.
  if (FlushPending(b)) VmInsert(L, -2);
  b->level++;
  JoinPieces(b);
}

void PushBufferResult(VmStringBuffer* b) {
  FlushPending(b);
  VmConcat(b->L, b->level);
  b->level = 1;
}
