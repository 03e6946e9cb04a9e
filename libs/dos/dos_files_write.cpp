// The dos library's writing commands: big-endian binary values, lines and
// strings. WriteString writes the bytes it is asked for, zero bytes
// included; WriteLine writes its text up to the first zero byte. A write
// that comes up short gives 1005, with the position and the size advanced by
// what reached the file.
#include <cstring>

#include "base/error_codes.h"
#include "libs/dos/dos_commands.h"
#include "libs/dos/dos_files.h"
#include "libs/shared/whole_args.h"
#include "player/runtime.h"

// The low n bytes of value, big-endian.
static VmCommandResult WriteValue(int32_t id, uint64_t value, int n) {
  uint8_t bytes[8];
  for (int i = 0; i < n; i++) bytes[i] = uint8_t(value >> (8 * (n - 1 - i)));
  int32_t code = 0;
  zvFileHandle* h = TransferHandle(ZV_HANDLE_WRITE, id, &code);
  if (h == nullptr) return code;
  return WriteHandleBytes(h, bytes, n);
}

// The value as a 32-bit integer (NaN as -2147483648), of which the byte and
// 16-bit forms take the low bits.
static VmCommandResult WriteInteger(VmThread* L, int n) {
  CheckArgCount(L, 2, 2);
  int32_t id = CheckIntArg(L, 1);
  uint32_t value = uint32_t(CheckIntArg(L, 2));
  return WriteValue(id, value, n);
}

VmCommandResult DosWriteChr(VmThread* L) { return WriteInteger(L, 1); }
VmCommandResult DosWriteShort(VmThread* L) { return WriteInteger(L, 2); }
VmCommandResult DosWriteInt(VmThread* L) { return WriteInteger(L, 4); }

VmCommandResult DosWriteFloat(VmThread* L) {
  CheckArgCount(L, 2, 2);
  int32_t id = CheckIntArg(L, 1);
  double d = CheckNumberArg(L, 2);
  uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  return WriteValue(id, bits, 8);
}

// WriteLine (id, text): the text's bytes up to its first zero byte, then one
// line feed.
VmCommandResult DosWriteLine(VmThread* L) {
  CheckArgCount(L, 2, 2);
  int32_t id = CheckIntArg(L, 1);
  size_t length = 0;
  const char* text = CheckStringArg(L, 2, &length);
  const void* zero = std::memchr(text, 0, length);
  if (zero != nullptr) length = size_t(static_cast<const char*>(zero) - text);
  int32_t code = 0;
  zvFileHandle* h = TransferHandle(ZV_HANDLE_WRITE, id, &code);
  if (h == nullptr) return code;
  code = WriteHandleBytes(h, text, int64_t(length));
  if (code != 0) return code;
  return WriteHandleBytes(h, "\n", 1);
}

// WriteString (id, text, length): the first length bytes of the text; a
// length beyond the text (or below 0) gives 1244 before the handle is sought.
VmCommandResult DosWriteString(VmThread* L) {
  CheckArgCount(L, 3, 3);
  int32_t id = CheckIntArg(L, 1);
  size_t textLength = 0;
  const char* text = CheckStringArg(L, 2, &textLength);
  int64_t length = CheckWholeArg(L, 3);
  if (length < 0 || uint64_t(length) > textLength) return ZV_ERR_LENGTH_PAST_STRING;
  int32_t code = 0;
  zvFileHandle* h = TransferHandle(ZV_HANDLE_WRITE, id, &code);
  if (h == nullptr) return code;
  return WriteHandleBytes(h, text, length);
}
