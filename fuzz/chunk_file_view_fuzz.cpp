// Fuzz target: sub-file views of a host file. The view is named either by
// BuildChunkFileName from fuzzed offset, size, image base and file name, or
// by fuzzed text after ":::chunk"; then fuzzed seeks and reads run on it
// against a model of the view: every read must give exactly the host's bytes
// inside the view, never one outside it.
//
// Input:
//   bytes 0-1  the host file's size (big-endian, low 14 bits)
//   byte 2     bit 0: the name is fuzzed text (else built)
//   built:     offset, size (32-bit signed), image base (32-bit unsigned),
//              the name buffer's size (0: ZV_CHUNK_NAME_SIZE), a length
//              byte and the linked file's name
//   text:      a length byte and the text after the prefix, cut at its first
//              '@'; "@<host>" follows it
//   rest       operations (see RunOperation)
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_files.h"
#include "player/linked_file_names.h"
#include "platform/files/chunk_file.h"
#include "player/player_state.h"

namespace {

enum { kHostSizeMask = 0x3FFF, kMaxOperations = 512 };

FuzzFile Host = {-1, {}};
uint8_t HostBytes[kHostSizeMask + 1];

struct Input {
  const uint8_t* data;
  size_t size;
  size_t at;
  bool Has(size_t n) const { return size - at >= n; }
  uint8_t Byte() { return at < size ? data[at++] : 0; }
  uint32_t Word16() { return uint32_t(Byte()) << 8 | Byte(); }
  uint32_t Word32() { return Word16() << 16 | Word16(); }
  std::string Text() {
    size_t n = Byte();
    if (n > size - at) n = size - at;
    std::string s(reinterpret_cast<const char*>(data + at), n);
    at += n;
    return s.substr(0, s.find('\0'));
  }
};

// What the view should be: where it lies in the host and the position.
struct Model {
  int64_t offset, size, position;
};

void FillHostBytes() {
  for (size_t i = 0; i <= kHostSizeMask; i++) HostBytes[i] = uint8_t(i * 131 + (i >> 8) * 7 + 1);
}

// The name of the view (empty when none could be built). For a built name,
// *built is set with whether it must open and what it must show; fuzzed
// text has no such promise.
std::string ViewName(Input* in, int64_t hostSize, bool* built, bool* expectOpen, Model* expect) {
  *built = false;
  *expectOpen = false;
  if (in->Byte() & 1) {
    std::string text = in->Text();
    text = text.substr(0, text.find('@'));
    return ZV_CHUNK_PREFIX + text + "@" + Host.path;
  }
  int32_t offset = int32_t(in->Word32());
  int32_t size = int32_t(in->Word32());
  uint32_t base = in->Word32();
  size_t outSize = in->Byte();
  if (outSize == 0) outSize = ZV_CHUNK_NAME_SIZE;
  std::string linked = in->Text();
  static zvPlayerState state;
  std::snprintf(state.scriptFile, sizeof state.scriptFile, "%s", Host.path);
  state.linkedImageBase = base;
  std::vector<char> out(outSize, 'x');  // exactly the size given
  if (BuildChunkFileName(linked.c_str(), out.data(), outSize, offset, size, &state) != 0) {
    if (out[0] != '\0') FuzzFail("a name that did not fit was left in the buffer");
    return std::string();
  }
  if (std::memchr(out.data(), '\0', outSize) == nullptr) FuzzFail("a built name without its terminator");
  int64_t hostOffset = int64_t(offset) + base;
  *built = true;
  *expectOpen = hostOffset >= 0 && hostOffset <= INT32_MAX && size >= 0 && hostOffset + size <= hostSize;
  *expect = {hostOffset, size, 0};
  return std::string(out.data());
}

void ExpectBytes(const Model* m, const uint8_t* got, int64_t n) {
  if (m->position + n > m->size) FuzzFail("a read past the view's end");
  if (std::memcmp(got, HostBytes + m->offset + m->position, size_t(n)) != 0) FuzzFail("bytes from outside the view");
}

// The bytes a read of n may take at the position.
int64_t Available(const Model* m, int64_t n) {
  int64_t left = m->size - m->position;
  if (left < 0) left = 0;
  return n <= 0 ? 0 : n < left ? n : left;
}

int32_t ModelByte(Model* m) {
  if (m->position >= m->size) return -1;
  return HostBytes[m->offset + m->position++];
}

uint32_t ModelWord(Model* m, int n, bool bigEndian) {
  uint32_t v = 0;
  for (int i = 0; i < n; i++) {
    uint32_t b = uint32_t(ModelByte(m)) & 0xFFu;
    v = bigEndian ? (v << 8) | b : v | (b << (8 * i));
  }
  return v;
}

void Seek(zvChunkFile* f, Model* m, int32_t offset, int mode) {
  int64_t base = mode == 0 ? m->position : mode == 1 ? 0 : m->size;
  int32_t previous = SeekChunkFile(f, offset, mode);
  if (mode > 2) {
    if (previous != -1) FuzzFail("a seek of an unknown mode moved");
    return;
  }
  if (previous != m->position) FuzzFail("a seek returned another previous position");
  int64_t target = base + offset;
  m->position = target < 0 ? 0 : target > m->size ? m->size : target;
}

void Read(zvChunkFile* f, Model* m, int32_t n, bool buffered) {
  std::vector<uint8_t> buffer(n > 0 ? size_t(n) : 1);
  int32_t got = buffered ? ReadChunkFileBuffered(f, buffer.data(), n) : ReadChunkFile(f, buffer.data(), n);
  if (got != Available(m, n)) FuzzFail("a read of a wrong length");
  ExpectBytes(m, buffer.data(), got);
  m->position += got;
}

void RunOperation(Input* in, zvChunkFile* f, Model* m) {
  switch (in->Byte() % 10) {
    case 0: {
      int32_t offset = int32_t(in->Word32());
      Seek(f, m, offset, in->Byte() % 4);
      break;
    }
    case 1: Read(f, m, int16_t(in->Word16()), false); break;
    case 2: Read(f, m, int16_t(in->Word16()), true); break;
    case 3:
      if (GetChunkFileByte(f) != ModelByte(m)) FuzzFail("a byte read wrongly");
      break;
    case 4:
      if (uint32_t(ReadBE16(f)) != uint32_t(int16_t(ModelWord(m, 2, true)))) FuzzFail("ReadBE16");
      break;
    case 5:
      if (uint32_t(ReadBE32(f)) != ModelWord(m, 4, true)) FuzzFail("ReadBE32");
      break;
    case 6:
      if (uint32_t(ReadLE16(f)) != uint32_t(int16_t(ModelWord(m, 2, false)))) FuzzFail("ReadLE16");
      break;
    case 7:
      if (uint32_t(ReadLE32(f)) != ModelWord(m, 4, false)) FuzzFail("ReadLE32");
      break;
    case 8:
      if (IsChunkFileAtEnd(f) != (m->position >= m->size)) FuzzFail("IsChunkFileAtEnd");
      break;
    default:
      Seek(f, m, int8_t(in->Byte()), 0);
      break;
  }
  if (f->position != m->position) FuzzFail("the position left the model's");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (Host.fd < 0) {
    if (!OpenFuzzFile(&Host, "host")) return 0;
    FillHostBytes();
  }
  Input in{data, size, 0};
  int64_t hostSize = in.Word16() & kHostSizeMask;
  if (!SetFuzzFileBytes(&Host, HostBytes, size_t(hostSize))) return 0;
  bool built = false, expectOpen = false;
  Model m{0, 0, 0};
  std::string name = ViewName(&in, hostSize, &built, &expectOpen, &m);
  if (name.empty()) return 0;
  zvChunkFile* f = OpenChunkFile(name.c_str(), ZV_FILE_READ);
  if (OpenChunkFile(name.c_str(), ZV_FILE_WRITE) != nullptr || OpenChunkFile(name.c_str(), ZV_FILE_READWRITE) != nullptr)
    FuzzFail("a view opened for writing");
  if (built && expectOpen != (f != nullptr))
    FuzzFail(expectOpen ? "a view inside the host refused" : "a view beyond the host opened");
  if (f == nullptr) return 0;
  if (!f->isView || f->viewOffset < 0 || f->size < 0 || int64_t(f->viewOffset) + f->size > hostSize)
    FuzzFail("a view that does not lie inside its host");
  if (expectOpen && (f->viewOffset != m.offset || f->size != m.size)) FuzzFail("a view of other bytes than named");
  m = {f->viewOffset, f->size, 0};
  for (int i = 0; i < kMaxOperations && in.Has(1); i++) RunOperation(&in, f, &m);
  CloseChunkFile(f);
  return 0;
}
