#include "fuzz/fuzz_support.h"

#include <algorithm>
#include <string>

#include "tools/disassembler.h"
#include "vm/gc.h"
#include "vm/opcodes.h"
#include "vm/verifier.h"

const char* ReadFuzzBlocks(VmThread*, void* data, size_t* size) {
  FuzzBlockReader* r = static_cast<FuzzBlockReader*>(data);
  size_t left = r->size - r->position;
  if (left == 0) return nullptr;
  size_t n = r->blockSize == 0 ? left : std::min(left, r->blockSize);
  r->scratch.assign(r->data + r->position, r->data + r->position + n);
  r->position += n;
  *size = n;
  return r->scratch.data();
}

static void WalkPositions(const VmProto* p, int depth) {
  int positions = std::min(p->codeCount, 512);
  for (int pc = 0; pc <= positions; pc++)
    for (int reg : {0, int(p->registerCount) - 1, int(VM_NO_REGISTER)})
      if (reg >= 0) VmSymbolicExecute(p, pc, reg);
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
