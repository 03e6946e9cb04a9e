// zvdis: prints the functions, constants and instructions of bytecode chunks.
//   zvdis FILE...    (FILE "-" reads standard input)
// Exit status 0 when every chunk loads, 1 otherwise.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/disassembler.h"
#include "vm/chunk_loader.h"
#include "vm/state.h"
#include "vm/value.h"

namespace {

// Appends every byte of path, or of standard input for "-", to bytes. Returns false if the file
// cannot be opened or a read fails; standard input is never closed.
bool ReadAll(const char* path, std::vector<char>& bytes) {
  FILE* f = std::string(path) == "-" ? stdin : std::fopen(path, "rb");
  if (f == nullptr) return false;
  char block[65536];
  size_t n;
  while ((n = std::fread(block, 1, sizeof block, f)) > 0) bytes.insert(bytes.end(), block, block + n);
  bool ok = !std::ferror(f);
  if (f != stdin) std::fclose(f);
  return ok;
}

struct WholeInput {
  const std::vector<char>* bytes;
  bool done;
};

// This is the reader callback for VmLoadChunk. The first call hands over the whole buffer, and
// later calls return nullptr, which ends the input; an empty buffer ends it at once.
const char* ReadWhole(VmThread*, void* data, size_t* size) {
  WholeInput* in = static_cast<WholeInput*>(data);
  if (in->done || in->bytes->empty()) return nullptr;
  in->done = true;
  *size = in->bytes->size();
  return in->bytes->data();
}

int Disassemble(const char* path) {
  std::vector<char> bytes;
  if (!ReadAll(path, bytes)) {
    std::fprintf(stderr, "zvdis: cannot read %s\n", path);
    return 1;
  }
  VmThread* L = VmOpen();
  if (L == nullptr) {
    std::fprintf(stderr, "zvdis: out of memory\n");
    return 1;
  }
  WholeInput in = {&bytes, false};
  int32_t code = VmLoadChunk(L, ReadWhole, &in, path);
  int status = 0;
  if (code != 0) {
    std::fprintf(stderr, "zvdis: %s: the chunk does not load (error %d)\n", path, code);
    status = 1;
  } else {
    // After a successful load, the chunk's main function is on top of L's stack.
    const VmValue* f = L->top - 1;
    std::string listing;
    DisassembleProto(listing, AsScript(VmValueClosure(f))->proto);
    std::fputs(listing.c_str(), stdout);
  }
  VmClose(L);
  return status;
}

const char kUsage[] =
    "usage: zvdis FILE...\n"
    "Prints the functions, constants and instructions of bytecode chunks (FILE \"-\"\n"
    "reads standard input). The exit status is 0 when every chunk loads, 1 otherwise.\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc < 2) {
    std::fputs(kUsage, stderr);
    // Missing arguments give status 2, which is kept apart from the status 1 of a chunk that does
    // not load.
    return 2;
  }
  int status = 0;
  for (int i = 1; i < argc; i++) {
    // With more than one file, each listing is headed by its path, and a blank line separates it
    // from the one before.
    if (argc > 2) std::printf("%s%s:\n", i > 1 ? "\n" : "", argv[i]);
    // OR-ing keeps the status at 1 once any chunk fails, while the remaining files are still
    // listed.
    status |= Disassemble(argv[i]);
  }
  return status;
}
