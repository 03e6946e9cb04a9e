/*
 * Helpers for the VM fuzz targets: a reader that hands a loader the input as copied blocks, a walk
 * that exercises a loaded chunk, and a builder that wraps fuzzed bytes in a chunk whose main
 * function closes over them and calls them.
 */
#include "fuzz/fuzz_support.h"

#include <algorithm>
#include <string>
#include <vector>

#include "tools/chunk_builder.h"
#include "tools/disassembler.h"
#include "vm/gc.h"
#include "vm/opcodes.h"
#include "vm/verifier.h"

const char* ReadFuzzBlocks(VmThread*, void* data, size_t* size) {
  FuzzBlockReader* r = static_cast<FuzzBlockReader*>(data);
  size_t left = r->size - r->position;
  if (left == 0) return nullptr;
  // blockSize 0 yields the rest in one block; for example, 10 bytes with blockSize 4 come as 4, 4
  // and 2, then nullptr.
  size_t n = r->blockSize == 0 ? left : std::min(left, r->blockSize);
  r->scratch.assign(r->data + r->position, r->data + r->position + n);
  r->position += n;
  *size = n;
  return r->scratch.data();
}

static void WalkPositions(const VmProto* p, int depth) {
  // Positions run from 0 to codeCount inclusive, capped at 512, so one past the last instruction
  // is tried too. The registers tried are 0, the last one and VM_NO_REGISTER; -1, when
  // registerCount is 0, is skipped.
  int positions = std::min(p->codeCount, 512);
  for (int pc = 0; pc <= positions; pc++)
    for (int reg : {0, int(p->registerCount) - 1, int(VM_NO_REGISTER)})
      if (reg >= 0) VmSymbolicExecute(p, pc, reg);
  // Functions nested deeper than 8 are not walked, which bounds the recursion.
  if (depth < 8)
    for (int i = 0; i < p->nestedCount; i++) WalkPositions(p->nested[i], depth + 1);
}

void ExerciseLoadedChunk(VmThread* L) {
  const VmProto* p = AsScript(VmValueClosure(L->top - 1))->proto;
  WalkPositions(p, 0);
  std::string listing;
  DisassembleProto(listing, p);
  VmCollectGarbage(L);
}

namespace {

struct StructuredInput {
  const uint8_t* data;
  size_t size;
  size_t position = 0;
  // Past the end every read gives 0, so short inputs still build a chunk.
  uint8_t Byte() { return position < size ? data[position++] : 0; }
};

}  // namespace

std::vector<uint8_t> BuildStructuredChunk(const uint8_t* data, size_t size) {
  StructuredInput in{data, size};
  uint8_t flags = in.Byte();
  ChunkBuilder b;
  ChunkFunction& f = b.main.AddFunction();
  f.registerCount = in.Byte();
  uint8_t upvalues = in.Byte();
  f.paramCount = in.Byte();
  f.isVararg = in.Byte();
  for (int k = in.Byte() & 63; k > 0; k--) {
    uint8_t v = in.Byte();
    if (v % 3 == 0)
      f.RawConstant(VM_CHUNK_CONST_NIL);
    else if (v % 3 == 1)
      f.NumberConstant(v / 3);
    else
      f.StringConstant("k" + std::to_string(v / 3));
  }
  for (int n = in.Byte() & 3; n > 0; n--) {
    ChunkFunction& g = f.AddFunction();
    g.upvalueCount = in.Byte();
    g.EmitReturn();
  }
  // Fewer than 4 leftover bytes are dropped.
  while (in.size - in.position >= 4) {
    uint32_t word = 0;
    for (int i = 0; i < 4; i++) word |= uint32_t(in.Byte()) << (8 * i);
    f.Emit(word);
  }
  switch ((flags >> 1) & 3) {
    case 1: f.writeLineInfo = false; break;
    case 2: if (!f.lineInfo.empty()) f.lineInfo.pop_back(); break;
    case 3: f.lineInfo.push_back(1); break;
  }

  std::vector<ChunkCapture> captures;
  for (int i = 0; i < upvalues; i++) captures.push_back(ChunkCapture::Register(i % VM_MAX_REGISTERS));
  // Main gets the maximum register count, so every captured index i % VM_MAX_REGISTERS exists in
  // it.
  b.main.registerCount = VM_MAX_REGISTERS;
  b.main.EmitClosure(0, 0, captures);
  b.main.EmitABC(OpCall, 0, 1, 1);
  b.main.EmitReturn();
  return b.Bytes(flags & 1 ? ChunkByteOrder::Little : ChunkByteOrder::Big);
}
