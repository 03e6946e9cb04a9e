// The dos library's reading commands: big-endian binary values, lines and
// strings of any bytes.
#include <cstdlib>
#include <cstring>

#include "base/error_codes.h"
#include "libs/dos/dos_commands.h"
#include "libs/dos/dos_files.h"
#include "libs/shared/whole_args.h"
#include "player/runtime.h"
#include "vm/string_buffer.h"

// n big-endian bytes at the position, when the file holds them all.
static int32_t ReadValueBytes(VmThread* L, uint8_t* bytes, int n) {
  CheckArgCount(L, 1, 1);
  int32_t code = 0;
  zvFileHandle* h = TransferHandle(ZV_HANDLE_READ, CheckIntArg(L, 1), &code);
  if (h == nullptr) return code;
  if (h->size < h->position + n) return ZV_ERR_READ_PAST_END;
  return ReadHandleBytes(h, bytes, n);
}

static uint64_t BigEndian(const uint8_t* bytes, int n) {
  uint64_t v = 0;
  for (int i = 0; i < n; i++) v = (v << 8) | bytes[i];
  return v;
}

static VmCommandResult PushNumber(VmThread* L, double n) {
  VmPushNumber(L, n);
  return 1;
}

VmCommandResult DosReadChr(VmThread* L) {
  uint8_t b[1];
  int32_t code = ReadValueBytes(L, b, 1);
  return code != 0 ? code : PushNumber(L, double(b[0]));
}

VmCommandResult DosReadShort(VmThread* L) {
  uint8_t b[2];
  int32_t code = ReadValueBytes(L, b, 2);
  return code != 0 ? code : PushNumber(L, double(BigEndian(b, 2)));
}

VmCommandResult DosReadInt(VmThread* L) {
  uint8_t b[4];
  int32_t code = ReadValueBytes(L, b, 4);
  return code != 0 ? code : PushNumber(L, double(int32_t(uint32_t(BigEndian(b, 4)))));
}

VmCommandResult DosReadFloat(VmThread* L) {
  uint8_t b[8];
  int32_t code = ReadValueBytes(L, b, 8);
  if (code != 0) return code;
  uint64_t bits = BigEndian(b, 8);
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return PushNumber(L, d);
}

// The next byte in the chosen transfer mode, or -1.
static int32_t ReadByte(zvFileHandle* h) {
  if (FileIOMode == IO_BUFFERED) return GetChunkFileByte(h->file);
  uint8_t b;
  return ReadChunkFile(h->file, &b, 1) == 1 ? b : -1;
}

// ReadLine (id): the bytes up to the next line feed or the end of the file,
// without the line feed and without any carriage return. A line that keeps
// no byte reads as the one-byte string holding a zero byte.
VmCommandResult DosReadLine(VmThread* L) {
  CheckArgCount(L, 1, 1);
  int32_t code = 0;
  zvFileHandle* h = TransferHandle(ZV_HANDLE_READ, CheckIntArg(L, 1), &code);
  if (h == nullptr) return code;
  if (h->position >= h->size) return ZV_ERR_READ_PAST_END;
  int64_t start = h->position;
  bool kept = false;
  VmStringBuffer b;
  InitBuffer(L, &b);
  while (h->position < h->size) {
    int32_t c = ReadByte(h);
    if (c < 0) {  // the file ended early: the line stays unread
      h->position = start;
      SeekChunkFile(h->file, int32_t(start), 1);
      return ZV_ERR_SHORT_READ;
    }
    h->position++;
    if (c == '\n') break;
    if (c == '\r') continue;
    AddBufferChar(&b, char(c));
    kept = true;
  }
  if (!kept) AddBufferChar(&b, '\0');
  PushBufferResult(&b);
  return 1;
}

// ReadString (id, length): exactly length bytes of any value; a length of 0
// gives the empty string.
VmCommandResult DosReadString(VmThread* L) {
  CheckArgCount(L, 2, 2);
  int32_t id = CheckIntArg(L, 1);
  int64_t length = CheckWholeArg(L, 2);
  int32_t code = 0;
  zvFileHandle* h = TransferHandle(ZV_HANDLE_READ, id, &code);
  if (h == nullptr) return code;
  if (length < 0) return ZV_ERR_WRONG_USAGE;
  if (h->size < h->position + length) return ZV_ERR_READ_PAST_END;
  if (length == 0) {
    VmPushStringLen(L, "", 0);
    return 1;
  }
  char* bytes = static_cast<char*>(std::malloc(size_t(length)));
  if (bytes == nullptr) return ZV_ERR_OUT_OF_MEMORY;
  code = ReadHandleBytes(h, bytes, length);
  if (code == 0) VmPushStringLen(L, bytes, size_t(length));
  std::free(bytes);
  return code != 0 ? code : 1;
}
