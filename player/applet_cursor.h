// A bounded cursor over an open applet file: every read is checked against
// the bytes that remain, and the first failure sticks (later reads give
// zeros), so that a record can be read straight through and checked once.
#pragma once

#include <cstddef>
#include <cstdint>

struct zvChunkFile;

struct zvAppletCursor {
  zvChunkFile* file;
  int64_t position;  // in the file
  int64_t end;       // the file's size
  int64_t base;      // where the applet starts in the file
  int32_t error;     // 0, or the first failure's code
};

// Records code unless an earlier failure is recorded.
void FailCursor(zvAppletCursor* c, int32_t code);
// Bytes left after the position; 0 once a failure is recorded.
int64_t CursorRemaining(const zvAppletCursor* c);
// True when count items of at least itemSize bytes each can still follow;
// otherwise records 1197.
bool CursorCanHold(zvAppletCursor* c, int64_t count, int64_t itemSize);
bool ReadCursorBytes(zvAppletCursor* c, void* out, int64_t n);
uint8_t ReadCursorByte(zvAppletCursor* c);
int32_t ReadCursorInt16(zvAppletCursor* c);  // big-endian, sign-extended
uint32_t ReadCursorUInt32(zvAppletCursor* c);  // big-endian
void SkipCursor(zvAppletCursor* c, int64_t n);  // forward only
// A zero-terminated string: up to outSize - 1 bytes are kept and terminated,
// the rest up to the terminator skipped (with exact, a string that does not
// fit records 1209). Returns the bytes kept. A missing terminator is 1197.
size_t ReadCursorString(zvAppletCursor* c, char* out, size_t outSize, bool exact);
// Whether [offset, offset + length) lies inside the applet (offsets count
// from the applet's start); otherwise records 1197.
bool CursorHoldsRange(zvAppletCursor* c, uint32_t offset, uint32_t length);
// Reads length bytes at an offset of the applet without moving the cursor.
bool ReadCursorBytesAt(zvAppletCursor* c, uint32_t offset, void* out, int64_t length);
