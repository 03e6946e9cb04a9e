// The chunk loader: a buffered stream over the reader callback, the header
// checks and the recursive reading of function prototypes.
#include "vm/chunk_loader.h"

#include <cmath>
#include <cstring>

#include "base/error_codes.h"
#include "vm/divisor_magic.h"
#include "vm/error.h"
#include "vm/gc.h"
#include "vm/string.h"
#include "vm/verifier.h"

// ---- Stream -------------------------------------------------------------------

void VmStreamInit(VmChunkStream* z, VmThread* L, VmChunkReader reader, void* data, const char* name) {
  z->left = 0;
  z->position = nullptr;
  z->reader = reader;
  z->data = data;
  z->name = name;
  z->L = L;
  z->buffer = nullptr;
  z->inBuffer = false;
  z->ended = false;
}

// The next block of the reader, or null at the end (remembered: the reader
// is not asked again once it has ended).
static const char* NextBlock(VmChunkStream* z, size_t* size) {
  *size = 0;
  if (z->ended) return nullptr;
  const char* block = z->reader(z->L, z->data, size);
  if (block == nullptr || *size == 0) {
    z->ended = true;
    *size = 0;
    return nullptr;
  }
  return block;
}

int VmStreamFill(VmChunkStream* z) {
  size_t size;
  const char* block = NextBlock(z, &size);
  if (block == nullptr) return -1;
  z->inBuffer = false;
  z->position = block + 1;
  z->left = size - 1;
  return static_cast<unsigned char>(block[0]);
}

int VmStreamPeek(VmChunkStream* z) {
  if (z->left == 0) {
    if (VmStreamFill(z) < 0) return -1;
    z->position--;
    z->left++;
  }
  return static_cast<unsigned char>(*z->position);
}

size_t VmStreamRead(VmChunkStream* z, void* destination, size_t n) {
  char* out = static_cast<char*>(destination);
  while (n > 0) {
    if (z->left == 0) {
      int c = VmStreamFill(z);
      if (c < 0) return n;
      *out++ = char(c);
      n--;
      continue;
    }
    size_t m = n < z->left ? n : z->left;
    std::memcpy(out, z->position, m);
    z->position += m;
    z->left -= m;
    out += m;
    n -= m;
  }
  return 0;
}

// Grows the look-ahead buffer to hold at least `need` bytes, keeping its
// contents.
static void GrowBuffer(VmChunkStream* z, size_t need) {
  VmChunkBuffer* b = z->buffer;
  if (need <= b->size) return;
  size_t size = b->size < 64 ? 64 : b->size;
  while (size < need) size = size > SIZE_MAX / 2 ? need : size * 2;
  b->bytes = static_cast<char*>(VmRealloc(z->L, b->bytes, b->size, size));
  b->size = size;
}

int VmStreamEnsure(VmChunkStream* z, uint64_t n) {
  if (z->left >= n) return 1;
  if (z->ended || z->buffer == nullptr) return 0;
  // Move what is left of the current block to the start of the buffer: the
  // reader may reuse the block's memory once it is asked for the next one.
  size_t have = z->left;
  if (z->inBuffer) {
    std::memmove(z->buffer->bytes, z->position, have);
  } else {
    GrowBuffer(z, have);
    if (have > 0) std::memcpy(z->buffer->bytes, z->position, have);
  }
  z->inBuffer = true;
  z->position = z->buffer->bytes;
  z->left = have;
  while (have < n) {
    size_t size;
    const char* block = NextBlock(z, &size);
    if (block == nullptr) break;
    if (size > SIZE_MAX - have) VmRaiseError(z->L, ZV_ERR_OUT_OF_MEMORY);
    GrowBuffer(z, have + size);
    std::memcpy(z->buffer->bytes + have, block, size);
    have += size;
    z->position = z->buffer->bytes;
    z->left = have;
  }
  return have >= n;
}

void VmFreeChunkBuffer(VmThread* L, VmChunkBuffer* buffer) {
  if (buffer->bytes != nullptr) VmRealloc(L, buffer->bytes, buffer->size, 0);
  buffer->bytes = nullptr;
  buffer->size = 0;
}

// ---- Reading fields -------------------------------------------------------------

[[noreturn]] static void LoadError(VmLoadState* S, int32_t code) { VmRaiseError(S->L, code); }

static int LoadByte(VmLoadState* S) {
  VmChunkStream* z = S->z;
  if (z->left > 0) {
    z->left--;
    return static_cast<unsigned char>(*z->position++);
  }
  int c = VmStreamFill(z);
  if (c < 0) LoadError(S, ZV_ERR_UNEXPECTED_END_OF_FILE);
  return c;
}

static void LoadBlock(VmLoadState* S, uint8_t* bytes, size_t n) {
  if (VmStreamRead(S->z, bytes, n) != 0) LoadError(S, ZV_ERR_UNEXPECTED_END_OF_FILE);
}

static uint64_t LoadUnsigned(VmLoadState* S, int size) {
  uint8_t bytes[8];
  LoadBlock(S, bytes, size_t(size));
  uint64_t v = 0;
  for (int i = 0; i < size; i++) {
    int k = S->littleEndian ? size - 1 - i : i;
    v = (v << 8) | bytes[k];
  }
  return v;
}

static uint32_t LoadUInt32(VmLoadState* S) { return uint32_t(LoadUnsigned(S, 4)); }
static int32_t LoadInt32(VmLoadState* S) { return static_cast<int32_t>(LoadUInt32(S)); }

static double LoadNumber(VmLoadState* S) {
  uint64_t bits = LoadUnsigned(S, 8);
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

// An int32 that must not be negative (1199).
static int32_t LoadNonNegative(VmLoadState* S) {
  int32_t v = LoadInt32(S);
  if (v < 0) LoadError(S, ZV_ERR_CHUNK_INTEGER);
  return v;
}

// A count of elements each at least elementSize bytes long: refused with 1197
// unless the input still holds that many bytes, before anything is allocated.
static int32_t LoadCount(VmLoadState* S, uint64_t elementSize) {
  int32_t n = LoadNonNegative(S);
  if (!VmStreamEnsure(S->z, uint64_t(n) * elementSize)) LoadError(S, ZV_ERR_UNEXPECTED_END_OF_FILE);
  return n;
}

VmString* VmLoadString(VmLoadState* S) {
  uint32_t length = LoadUInt32(S);
  if (length == 0) return nullptr;
  VmChunkStream* z = S->z;
  if (!VmStreamEnsure(z, length)) LoadError(S, ZV_ERR_UNEXPECTED_END_OF_FILE);
  VmString* s = VmInternString(S->L, z->position, length - 1);  // the last byte is dropped
  z->position += length;
  z->left -= length;
  return s;
}

// ---- Functions --------------------------------------------------------------------

static void* LoadArray(VmLoadState* S, int32_t n, size_t elementSize) {
  return n > 0 ? VmAllocArray(S->L, size_t(n), elementSize) : nullptr;
}

static void LoadLineInfo(VmLoadState* S, VmProto* f) {
  int32_t n = LoadCount(S, 4);
  f->lineInfo = static_cast<int32_t*>(LoadArray(S, n, sizeof(int32_t)));
  f->lineInfoCount = n;
  for (int32_t i = 0; i < n; i++) f->lineInfo[i] = LoadInt32(S);
}

static void LoadLocals(VmLoadState* S, VmProto* f) {
  int32_t n = LoadCount(S, VM_CHUNK_MIN_LOCAL_SIZE);
  f->locals = static_cast<VmLocalVar*>(LoadArray(S, n, sizeof(VmLocalVar)));
  f->localCount = n;
  for (int32_t i = 0; i < n; i++) {
    f->locals[i].name = VmLoadString(S);
    f->locals[i].startPc = LoadNonNegative(S);
    f->locals[i].endPc = LoadNonNegative(S);
  }
}

static void LoadUpvalueNames(VmLoadState* S, VmProto* f) {
  int32_t n = LoadNonNegative(S);
  if (n != 0 && n != f->upvalueCount) LoadError(S, ZV_ERR_CHUNK_UPVALUES);
  if (!VmStreamEnsure(S->z, uint64_t(n) * 4)) LoadError(S, ZV_ERR_UNEXPECTED_END_OF_FILE);
  f->upvalueNames = static_cast<VmString**>(LoadArray(S, n, sizeof(VmString*)));
  f->upvalueNameCount = n;
  for (int32_t i = 0; i < n; i++) f->upvalueNames[i] = VmLoadString(S);
}

// The divisor a constant offers the interpreter's quick remainder, kept in
// its aux: its value truncated toward zero when that is a whole number from 1
// to INT32_MAX, else 0 (for every value that is no number too). Its magic goes
// to the proto's quick divisors.
static int32_t QuickDivisorOf(const VmValue* k) {
  return k->tag == VM_TNUMBER && k->n >= 1 && k->n < 2147483648.0 ? int32_t(k->n) : 0;
}

static void LoadConstants(VmLoadState* S, VmProto* f) {
  int32_t n = LoadCount(S, 1);
  f->constants = static_cast<VmValue*>(LoadArray(S, n, sizeof(VmValue)));
  for (int32_t i = 0; i < n; i++) VmSetNil(&f->constants[i]);
  f->constantCount = n;
  f->quickDivisors = static_cast<VmQuickDivisor*>(LoadArray(S, n, sizeof(VmQuickDivisor)));
  for (int32_t i = 0; i < n; i++) {
    VmValue* k = &f->constants[i];
    switch (LoadByte(S)) {
      case VM_CHUNK_CONST_NIL:
        break;
      case VM_CHUNK_CONST_NUMBER:
        VmSetNumber(k, LoadNumber(S));
        break;
      case VM_CHUNK_CONST_STRING: {
        // A string constant must be a string: length 0 (no string) is refused.
        VmString* s = VmLoadString(S);
        if (s == nullptr) LoadError(S, ZV_ERR_CHUNK_CONSTANT);
        VmSetString(k, s);
        break;
      }
      default:
        LoadError(S, ZV_ERR_CHUNK_CONSTANT);
    }
    k->aux = QuickDivisorOf(k);
    f->quickDivisors[i].magic = k->aux != 0 ? VmDivisorMagic(k->aux) : 0;
    f->quickDivisors[i].bound = k->aux != 0 ? uint64_t(INT32_MAX) + 1 : 0;
  }
}

static void LoadNested(VmLoadState* S, VmProto* f) {
  int32_t n = LoadCount(S, VM_CHUNK_MIN_FUNCTION_SIZE);
  f->nested = static_cast<VmProto**>(LoadArray(S, n, sizeof(VmProto*)));
  f->nestedCount = n;
  S->depth++;
  for (int32_t i = 0; i < n; i++) f->nested[i] = VmLoadFunction(S, f->source);
  S->depth--;
}

static void LoadCode(VmLoadState* S, VmProto* f) {
  int32_t n = LoadCount(S, 4);
  f->code = static_cast<VmInstruction*>(LoadArray(S, n, sizeof(VmInstruction)));
  f->codeCount = n;
  for (int32_t i = 0; i < n; i++) f->code[i] = LoadUInt32(S);
}

VmProto* VmLoadFunction(VmLoadState* S, VmString* parentSource) {
  if (S->depth > VM_CHUNK_MAX_NESTING) LoadError(S, ZV_ERR_BAD_BYTECODE);
  VmProto* f = VmNewProto(S->L);
  f->source = VmLoadString(S);
  if (f->source == nullptr) f->source = parentSource;
  f->lineDefined = LoadNonNegative(S);
  f->upvalueCount = uint8_t(LoadByte(S));
  f->paramCount = uint8_t(LoadByte(S));
  f->isVararg = uint8_t(LoadByte(S));
  f->registerCount = uint8_t(LoadByte(S));
  LoadLineInfo(S, f);
  LoadLocals(S, f);
  LoadUpvalueNames(S, f);
  LoadConstants(S, f);
  LoadNested(S, f);
  LoadCode(S, f);
  if (!VerifyCode(f)) LoadError(S, ZV_ERR_BAD_BYTECODE);
  return f;
}

// ---- Header and chunk ---------------------------------------------------------------

static void LoadHeader(VmLoadState* S) {
  for (uint8_t expected : VmChunkSignature)
    if (LoadByte(S) != expected) LoadError(S, ZV_ERR_CHUNK_SIGNATURE);
  S->littleEndian = LoadByte(S) != 0;
  for (uint8_t expected : VmChunkSizes)
    if (LoadByte(S) != expected) LoadError(S, ZV_ERR_CHUNK_SIZES);
  double test = LoadNumber(S);
  if (!(std::trunc(test) == std::trunc(VmChunkTestNumber))) LoadError(S, ZV_ERR_CHUNK_NUMBER);
}

VmProto* UndumpChunk(VmThread* L, VmChunkStream* z, VmChunkBuffer* buffer) {
  VmLoadState S;
  S.L = L;
  S.z = z;
  S.littleEndian = false;
  S.depth = 0;
  z->buffer = buffer;
  LoadHeader(&S);
  VmProto* main = VmLoadFunction(&S, nullptr);
  // The main function runs as a closure without upvalues.
  if (main->upvalueCount != 0) LoadError(&S, ZV_ERR_BAD_BYTECODE);
  return main;
}

namespace {

struct LoadRun {
  VmChunkStream* z;
  VmChunkBuffer* buffer;
};

void LoadBody(VmThread* L, void* data) {
  LoadRun* run = static_cast<LoadRun*>(data);
  VmCollectionStep(L);
  VmProto* p = UndumpChunk(L, run->z, run->buffer);
  VmEnsureStack(L, 1);
  VmScriptClosure* c = VmNewScriptClosure(L, 0, &L->globals);
  c->proto = p;
  VmSetFunction(L->top, c);
  L->top++;
}

}  // namespace

int32_t VmLoadChunk(VmThread* L, VmChunkReader reader, void* data, const char* name) {
  VmChunkStream z;
  VmStreamInit(&z, L, reader, data, name != nullptr ? name : "?");
  VmStreamPeek(&z);  // every chunk is read as compiled: a text fails the signature
  VmChunkBuffer buffer = {nullptr, 0};
  LoadRun run = {&z, &buffer};
  int32_t status = VmRunProtected(L, LoadBody, &run);
  VmFreeChunkBuffer(L, &buffer);
  return status;
}
