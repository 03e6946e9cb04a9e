// The bounded applet cursor.
#include "player/applet_cursor.h"

#include "base/error_codes.h"
#include "platform/files/chunk_file.h"

void FailCursor(zvAppletCursor* c, int32_t code) {
  if (c->error == 0) c->error = code;
}

int64_t CursorRemaining(const zvAppletCursor* c) {
  if (c->error != 0 || c->position >= c->end) return 0;
  return c->end - c->position;
}

bool CursorCanHold(zvAppletCursor* c, int64_t count, int64_t itemSize) {
  if (c->error != 0) return false;
  // Dividing the remaining bytes by itemSize avoids overflowing count * itemSize, and itemSize
  // must not be zero. With 10 bytes left and itemSize 4, three items fail and two pass.
  if (count < 0 || count > CursorRemaining(c) / itemSize) {
    FailCursor(c, ZV_ERR_UNEXPECTED_END_OF_FILE);
    return false;
  }
  return true;
}

bool ReadCursorBytes(zvAppletCursor* c, void* out, int64_t n) {
  if (c->error != 0) return false;
  // The position advances only after all n bytes arrived; a short read records the failure
  // instead.
  if (n < 0 || n > CursorRemaining(c) || ReadChunkFileBuffered(c->file, out, int32_t(n)) != n) {
    FailCursor(c, ZV_ERR_UNEXPECTED_END_OF_FILE);
    return false;
  }
  c->position += n;
  return true;
}

uint8_t ReadCursorByte(zvAppletCursor* c) {
  uint8_t b = 0;
  return ReadCursorBytes(c, &b, 1) ? b : 0;
}

int32_t ReadCursorInt16(zvAppletCursor* c) {
  uint8_t b[2] = {0, 0};
  if (!ReadCursorBytes(c, b, 2)) return 0;
  // b[0] is the high byte, and the cast through int16_t sign-extends, so the bytes FF FE give -2.
  return int16_t(uint16_t(b[0] << 8 | b[1]));
}

uint32_t ReadCursorUInt32(zvAppletCursor* c) {
  uint8_t b[4] = {0, 0, 0, 0};
  if (!ReadCursorBytes(c, b, 4)) return 0;
  return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | uint32_t(b[3]);
}

void SkipCursor(zvAppletCursor* c, int64_t n) {
  if (c->error != 0) return;
  if (n < 0 || n > CursorRemaining(c)) {
    FailCursor(c, ZV_ERR_UNEXPECTED_END_OF_FILE);
    return;
  }
  // A zero skip returns before seeking, so it never touches the file.
  if (n == 0) return;
  if (SeekChunkFile(c->file, int32_t(c->position + n), 1) < 0) {
    FailCursor(c, ZV_ERR_UNEXPECTED_END_OF_FILE);
    return;
  }
  c->position += n;
}

size_t ReadCursorString(zvAppletCursor* c, char* out, size_t outSize, bool exact) {
  size_t kept = 0;
  for (;;) {
    // The bound is checked before each byte, so a string that runs to the end records 1197. Bytes
    // beyond outSize - 1 are still consumed up to the terminator.
    if (CursorRemaining(c) == 0) {
      FailCursor(c, ZV_ERR_UNEXPECTED_END_OF_FILE);
      break;
    }
    int32_t b = GetChunkFileByte(c->file);
    if (b < 0) {
      FailCursor(c, ZV_ERR_UNEXPECTED_END_OF_FILE);
      break;
    }
    c->position++;
    if (b == 0) break;
    if (kept + 1 < outSize)
      out[kept++] = char(b);
    else if (exact)
      FailCursor(c, ZV_ERR_UNKNOWN_APPLET_SECTION);
  }
  // kept never exceeds outSize - 1, so the terminator always fits when outSize is positive.
  if (outSize > 0)
    out[kept] = '\0';
  else if (exact)
    FailCursor(c, ZV_ERR_UNKNOWN_APPLET_SECTION);  // not even the terminator fits
  return kept;
}

bool CursorHoldsRange(zvAppletCursor* c, uint32_t offset, uint32_t length) {
  if (c->error != 0) return false;
  int64_t size = c->end - c->base;
  // The check subtracts rather than adding offset + length, which cannot overflow. With size 100,
  // offset 90 and length 20, 20 exceeds 10 and fails.
  if (int64_t(offset) > size || int64_t(length) > size - int64_t(offset)) {
    FailCursor(c, ZV_ERR_UNEXPECTED_END_OF_FILE);
    return false;
  }
  return true;
}

bool ReadCursorBytesAt(zvAppletCursor* c, uint32_t offset, void* out, int64_t length) {
  if (!CursorHoldsRange(c, offset, uint32_t(length))) return false;
  // The read is made at base + offset, then the file seeks back to position, so later sequential
  // reads continue where they were.
  bool ok = SeekChunkFile(c->file, int32_t(c->base + offset), 1) >= 0 &&
            ReadChunkFileBuffered(c->file, out, int32_t(length)) == length &&
            SeekChunkFile(c->file, int32_t(c->position), 1) >= 0;
  if (!ok) FailCursor(c, ZV_ERR_UNEXPECTED_END_OF_FILE);
  return ok;
}
