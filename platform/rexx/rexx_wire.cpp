// Frame layout, little-endian: "ZRX1", action, result1, result2, host length,
// directory length, text length (32 bits each), then the three strings.
#include "platform/rexx/rexx_wire.h"

#include <cstring>

static const char Magic[4] = {'Z', 'R', 'X', '1'};

// Appends v as four bytes, least significant first, to match the little-endian layout; for example
// RXCOMM, 0x01000000, becomes the bytes 00 00 00 01.
static void PutU32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; i++) out.push_back(char((v >> (8 * i)) & 0xFF));
}

// Reverses PutU32, so the caller must have four readable bytes at p.
static uint32_t GetU32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

std::string EncodeRexxFrame(const zvRexxFrame& frame) {
  // Refusing an over-limit field here means every frame this encodes is one ParseRexxFrame
  // accepts, and the 32-bit length casts below cannot truncate.
  if (frame.host.size() > ZV_REXX_MAX_NAME || frame.directory.size() > ZV_REXX_MAX_DIRECTORY ||
      frame.text.size() > ZV_REXX_MAX_TEXT)
    return {};
  std::string out(Magic, 4);
  out.reserve(ZV_REXX_HEADER_SIZE + frame.host.size() + frame.directory.size() + frame.text.size());
  PutU32(out, frame.action);
  PutU32(out, uint32_t(frame.result1));
  PutU32(out, uint32_t(frame.result2));
  PutU32(out, uint32_t(frame.host.size()));
  PutU32(out, uint32_t(frame.directory.size()));
  PutU32(out, uint32_t(frame.text.size()));
  out += frame.host;
  out += frame.directory;
  out += frame.text;
  return out;
}

zvRexxParse ParseRexxFrame(const uint8_t* bytes, size_t size, zvRexxFrame* frame, size_t* wanted) {
  // The magic is checked byte by byte as it arrives, so garbage is refused early.
  for (size_t i = 0; i < 4 && i < size; i++)
    if (bytes[i] != uint8_t(Magic[i])) return ZV_REXX_MALFORMED;
  // The header is the 4-byte magic plus six 32-bit fields at offsets 4 to 24, which is 28 bytes.
  if (size < ZV_REXX_HEADER_SIZE) return ZV_REXX_NEED_MORE;
  uint32_t hostLength = GetU32(bytes + 16), directoryLength = GetU32(bytes + 20), textLength = GetU32(bytes + 24);
  if (hostLength > ZV_REXX_MAX_NAME || directoryLength > ZV_REXX_MAX_DIRECTORY || textLength > ZV_REXX_MAX_TEXT)
    return ZV_REXX_MALFORMED;
  // The sum is taken in 64 bits; at the limits it is at most 28 + 127 + 4096 + 1048576 bytes.
  uint64_t total = uint64_t(ZV_REXX_HEADER_SIZE) + hostLength + directoryLength + textLength;
  // This is set before the size checks, so a caller that gets NEED_MORE learns how many bytes to
  // wait for.
  if (wanted != nullptr) *wanted = size_t(total);
  if (size < total) return ZV_REXX_NEED_MORE;
  if (size > total) return ZV_REXX_MALFORMED;
  const char* p = reinterpret_cast<const char*>(bytes) + ZV_REXX_HEADER_SIZE;
  // The frame is written only on COMPLETE, so other results leave it untouched; a negative result
  // such as -1 travels as FFFFFFFF and reads back as -1.
  frame->action = GetU32(bytes + 4);
  frame->result1 = int32_t(GetU32(bytes + 8));
  frame->result2 = int32_t(GetU32(bytes + 12));
  frame->host.assign(p, hostLength);
  frame->directory.assign(p + hostLength, directoryLength);
  frame->text.assign(p + hostLength + directoryLength, textLength);
  return ZV_REXX_COMPLETE;
}
