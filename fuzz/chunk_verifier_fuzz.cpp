// Fuzz target: fuzzed code, register counts and constants wrapped in a valid
// chunk so that every input reaches the verifier. The fuzzed function is the
// nested function 0 of a main function that makes a closure of it.
//
// Input:
//   byte 0   bit 0: little-endian chunk; bits 1-2: line info (0 one per
//            instruction, 1 none, 2 one too few, 3 one too many)
//   byte 1   register count        byte 2  upvalue count
//   byte 3   parameter count       byte 4  vararg flag
//   byte 5   constant count (low 6 bits), then one byte per constant:
//            value % 3 = 0 nil, 1 number (value / 3), 2 string ("k" value / 3)
//   next     nested count (low 2 bits), then one upvalue count per nested
//            function (each a plain return)
//   rest     instructions, 4 bytes each, least significant byte first
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "tools/chunk_builder.h"
#include "vm/chunk_loader.h"

namespace {

struct Input {
  const uint8_t* data;
  size_t size;
  size_t position = 0;
  uint8_t Byte() { return position < size ? data[position++] : 0; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in{data, size};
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
  b.main.registerCount = VM_MAX_REGISTERS;
  b.main.EmitClosure(0, 0, captures);
  b.main.EmitReturn();
  std::vector<uint8_t> bytes = b.Bytes(flags & 1 ? ChunkByteOrder::Little : ChunkByteOrder::Big);

  FuzzBlockReader reader{bytes.data(), bytes.size(), 0, 0, {}};
  VmThread* L = VmOpen();
  if (L == nullptr) return 0;
  if (VmLoadChunk(L, ReadFuzzBlocks, &reader, "=fuzz") == 0) ExerciseLoadedChunk(L);
  VmClose(L);
  return 0;
}
