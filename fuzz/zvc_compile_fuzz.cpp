// Fuzz target: the test compiler on any text. It must never crash, and every
// chunk it writes must pass the loader's verifier in both byte orders.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_support.h"
#include "tools/zvc/zvc.h"
#include "vm/chunk_loader.h"

namespace {

void MustLoad(const std::vector<uint8_t>& chunk) {
  FuzzBlockReader reader{chunk.data(), chunk.size(), 0, 0, {}};
  VmThread* L = VmOpen();
  if (L == nullptr) return;
  int32_t status = VmLoadChunk(L, ReadFuzzBlocks, &reader, "=fuzz");
  if (status == 0) ExerciseLoadedChunk(L);
  VmClose(L);
  if (status != 0) std::abort();  // zvc wrote a chunk the player refuses
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string source(reinterpret_cast<const char*>(data), size);
  ZvcOptions options;
  AddNumberConstant(&options.constants, "CENTER", -100000);
  AddStringConstant(&options.constants, "NAME", "fuzz");
  ZvcOutput out;
  std::string error;
  if (CompileScript(source, "=fuzz", options, &out, &error) != 0) return 0;
  MustLoad(out.chunk);
  MustLoad(out.code->Bytes(ChunkByteOrder::Little));
  return 0;
}
