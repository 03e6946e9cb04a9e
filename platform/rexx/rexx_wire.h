// The bytes of one ARexx message or reply on a port's socket. Every frame
// is a fixed header and three length-prefixed byte strings; the lengths are
// checked against their limits as soon as the header is in, before anything
// is kept, so a peer can never make the reader hold more than one bounded
// frame. One frame at a time per connection: bytes after it make the frame
// malformed (a sender sends its next frame only after the reply).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Message flags (rm_Action).
enum : uint32_t {
  RXCOMM = 0x01000000,
  RXFF_RESULT = 0x00020000,
  RXFF_STRING = 0x00040000,
  RXFF_NONRET = 0x00100000,
};

enum {
  ZV_REXX_HEADER_SIZE = 28,
  ZV_REXX_MAX_NAME = 127,      // port names
  ZV_REXX_MAX_DIRECTORY = 4096,
  ZV_REXX_MAX_TEXT = 1 << 20,  // command lines, scripts and result strings
};

// A message (action, host port, the sender's directory, the command text) or
// a reply (result1, result2, action RXFF_RESULT when text holds a result string).
struct zvRexxFrame {
  uint32_t action = 0;
  int32_t result1 = 0;
  int32_t result2 = 0;
  std::string host;
  std::string directory;
  std::string text;
};

// The frame as bytes; empty when a field is longer than its limit.
std::string EncodeRexxFrame(const zvRexxFrame& frame);

enum zvRexxParse { ZV_REXX_NEED_MORE = 0, ZV_REXX_COMPLETE = 1, ZV_REXX_MALFORMED = -1 };

// Reads a frame from the bytes received so far on a connection: COMPLETE
// fills frame, NEED_MORE asks for more bytes, MALFORMED refuses the
// connection (wrong magic, a length over its limit, bytes after the frame).
// *wanted, when given, is the whole frame's size once the header is known.
zvRexxParse ParseRexxFrame(const uint8_t* bytes, size_t size, zvRexxFrame* frame, size_t* wanted = nullptr);
