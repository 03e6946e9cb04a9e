/*
 * Runs each chunk test on a fresh VM, closed again in TearDown. Load hands the bytes to
 * VmLoadChunk through ReadChunkBlocks, one block per call. TopProto and TopListing then read the
 * script function the loader left on top of the stack.
 */
#include "tests/tools/support/chunk_test_support.h"

#include <algorithm>

#include "tools/disassembler.h"
#include "vm/chunk_loader.h"

void ChunkMachineTest::SetUp() {
  L = VmOpen();
  ASSERT_NE(L, nullptr);
}

void ChunkMachineTest::TearDown() {
  if (L != nullptr) VmClose(L);
}

const char* ReadChunkBlocks(VmThread*, void* data, size_t* size) {
  ChunkBlockReader* r = static_cast<ChunkBlockReader*>(data);
  r->calls++;
  size_t left = r->bytes->size() - r->position;
  // Once every byte has been handed out, a null return ends the load, and size is left untouched.
  if (left == 0) return nullptr;
  // blockSize 0 gives the rest in one block. With 10 bytes and blockSize 4 the blocks are 4, 4 and
  // 2, then null, so calls ends at 4.
  size_t n = r->blockSize == 0 ? left : std::min(left, r->blockSize);
  std::fill(r->scratch.begin(), r->scratch.end(), '\xAA');
  r->scratch.assign(r->bytes->begin() + ptrdiff_t(r->position), r->bytes->begin() + ptrdiff_t(r->position + n));
  r->position += n;
  *size = n;
  return r->scratch.data();
}

int32_t ChunkMachineTest::Load(const std::vector<uint8_t>& bytes, size_t blockSize) {
  ChunkBlockReader reader{&bytes, blockSize};
  return VmLoadChunk(L, ReadChunkBlocks, &reader, "=test");
}

VmProto* ChunkMachineTest::TopProto() {
  const VmValue* top = L->top - 1;
  // A non-function on top, such as a load error, or a native closure gives null, and TopListing is
  // then empty.
  if (top->tag != VM_TFUNCTION) return nullptr;
  VmClosure* c = VmValueClosure(top);
  return c->isNative ? nullptr : AsScript(c)->proto;
}

std::string ChunkMachineTest::TopListing() {
  std::string listing;
  if (VmProto* p = TopProto()) DisassembleProto(listing, p);
  return listing;
}
