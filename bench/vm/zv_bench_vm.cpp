// zv_bench_vm: runs one script of the engine benchmark. The script is
// compiled with zvc, loaded with VmLoadChunk and run under VmProtectedCall,
// optionally with a line hook installed, as the player installs its event
// pump. A native `print` lets the script show its checksum.
//
//   zv_bench_vm [--hook] script.zvs
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/zvc/zvc.h"
#include "vm/api.h"
#include "vm/chunk_loader.h"
#include "vm/debug.h"

namespace {

constexpr long kMaxScriptSize = 1L << 20;

// print(...): the arguments on one line, separated by tabs.
VmCommandResult Print(VmThread* L) {
  int n = VmGetTop(L);
  for (int i = 1; i <= n; i++) {
    if (i > 1) std::fputc('\t', stdout);
    switch (VmType(L, i)) {
      case VM_TNIL: std::fputs("nil", stdout); break;
      case VM_TNUMBER: std::printf("%.14g", VmToNumber(L, i)); break;
      case VM_TSTRING: std::fwrite(VmToString(L, i), 1, VmStrLen(L, i), stdout); break;
      default: std::printf("<%d>", VmType(L, i)); break;
    }
  }
  std::fputc('\n', stdout);
  return 0;
}

// The line hook: as cheap as a hook can be, so that the run shows what the
// engine spends on calling it.
volatile unsigned long hookedLines = 0;
void LineHook(VmThread*, VmDebugRecord*) { hookedLines = hookedLines + 1; }

struct WholeChunk {
  const std::string* bytes;
  bool done;
};

const char* ReadWholeChunk(VmThread*, void* data, size_t* size) {
  WholeChunk* c = static_cast<WholeChunk*>(data);
  if (c->done) {
    *size = 0;
    return nullptr;
  }
  c->done = true;
  *size = c->bytes->size();
  return c->bytes->data();
}

bool ReadFile(const char* path, std::string* text) {
  FILE* f = std::fopen(path, "rb");
  if (f == nullptr) {
    std::fprintf(stderr, "zv_bench_vm: %s: %s\n", path, std::strerror(errno));
    return false;
  }
  char buffer[65536];
  size_t n;
  bool ok = true;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
    if (long(text->size() + n) > kMaxScriptSize) {
      std::fprintf(stderr, "zv_bench_vm: %s: script too large\n", path);
      ok = false;
      break;
    }
    text->append(buffer, n);
  }
  if (std::ferror(f)) ok = false;
  std::fclose(f);
  return ok;
}

int Run(const char* path, bool hook) {
  std::string source;
  if (!ReadFile(path, &source)) return 1;
  ZvcOptions options;
  AddLibraryConstants(&options.constants);
  ZvcOutput out;
  std::string error;
  if (CompileScript(source, std::string("@") + path, options, &out, &error) != 0) {
    std::fprintf(stderr, "zv_bench_vm: %s\n", error.c_str());
    return 1;
  }
  std::string chunk(out.chunk.begin(), out.chunk.end());

  VmThread* L = VmOpen();
  if (L == nullptr) {
    std::fprintf(stderr, "zv_bench_vm: cannot create the machine\n");
    return 1;
  }
  VmPushString(L, "print");
  VmPushNativeClosure(L, Print, 0);
  VmSetTable(L, VM_GLOBALSINDEX);

  WholeChunk data{&chunk, false};
  int32_t status = VmLoadChunk(L, ReadWholeChunk, &data, path);
  if (status == 0) {
    if (hook) VmSetHook(L, LineHook, VM_MASK_LINE, 0);
    status = VmProtectedCall(L, 0, 0, 0);
    if (status != 0)
      std::fprintf(stderr, "zv_bench_vm: %s: error %d at line %d (%s)\n", path, int(status),
                   int(vmEngine.CurrentLine), vmEngine.ErrorArgText);
  } else {
    std::fprintf(stderr, "zv_bench_vm: %s: the chunk does not load (error %d)\n", path, int(status));
  }
  std::fflush(stdout);
  VmClose(L);
  return status == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  bool hook = false;
  const char* script = nullptr;
  bool usage = false;
  for (int i = 1; i < argc; i++) {
    if (std::strcmp(argv[i], "--hook") == 0)
      hook = true;
    else if (script == nullptr && argv[i][0] != '-')
      script = argv[i];
    else
      usage = true;
  }
  if (script == nullptr || usage) {
    std::fprintf(stderr, "usage: zv_bench_vm [--hook] script.zvs\n");
    return 2;
  }
  return Run(script, hook);
}
