// The ARexx frame reader: whole frames, frames arriving in pieces, and the
// malformed ones it must refuse without holding more than one bounded frame.
#include <gtest/gtest.h>

#include <string>

#include "platform/rexx/rexx_wire.h"

namespace {

// Passes the string's bytes to the reader unchanged; wanted is optional and stays null unless the
// test asks for the frame length.
zvRexxParse Parse(const std::string& bytes, zvRexxFrame* frame, size_t* wanted = nullptr) {
  return ParseRexxFrame(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), frame, wanted);
}

std::string U32(uint32_t v) {
  std::string s;
  // Little-endian, low byte first: 0x01020304 becomes the bytes 04 03 02 01.
  for (int i = 0; i < 4; i++) s.push_back(char(v >> (8 * i)));
  return s;
}

std::string Header(uint32_t hostLength, uint32_t directoryLength, uint32_t textLength) {
  // The magic, three zero words, then the three lengths, with no body; each case below is decided
  // from the header alone.
  return "ZRX1" + U32(0) + U32(0) + U32(0) + U32(hostLength) + U32(directoryLength) + U32(textLength);
}

TEST(RexxWire, AFrameComesBackWithEveryFieldAlsoByteByByte) {
  zvRexxFrame sent;
  sent.action = RXCOMM | RXFF_RESULT | RXFF_STRING;
  sent.result1 = -7;
  sent.result2 = 1234567;
  sent.host = "PORT";
  sent.directory = "/home/someone";
  sent.text = std::string("say \"hi\"\0 and more", 18);
  std::string bytes = EncodeRexxFrame(sent);
  // The 4, 13 and 18 are the byte counts of "PORT", "/home/someone" and the text, whose embedded
  // NUL must survive the round trip.
  ASSERT_EQ(bytes.size(), size_t(ZV_REXX_HEADER_SIZE) + 4 + 13 + 18);
  // Every proper prefix, the empty one and those cut inside the magic included, must ask for more
  // rather than be refused.
  for (size_t n = 0; n < bytes.size(); n++) {
    zvRexxFrame frame;
    ASSERT_EQ(Parse(bytes.substr(0, n), &frame), ZV_REXX_NEED_MORE) << n;
  }
  zvRexxFrame got;
  size_t wanted = 0;
  ASSERT_EQ(Parse(bytes, &got, &wanted), ZV_REXX_COMPLETE);
  // On a complete frame, wanted reports the frame's whole length.
  EXPECT_EQ(wanted, bytes.size());
  EXPECT_EQ(got.action, sent.action);
  EXPECT_EQ(got.result1, -7);
  EXPECT_EQ(got.result2, 1234567);
  EXPECT_EQ(got.host, "PORT");
  EXPECT_EQ(got.directory, "/home/someone");
  EXPECT_EQ(got.text, sent.text);
}

// 0xFFFFFFFF + 0xFFFFFFFF + 2 wraps to 0 in 32 bits, yet the case expects refusal. The trailing
// "x" must be refused, so the reader is handed one frame's bytes and no more.
TEST(RexxWire, MalformedFramesAreRefused) {
  const struct {
    const char* what;
    std::string bytes;
    zvRexxParse expected;
  } cases[] = {
      {"garbage at the first byte", "GET / HTTP/1.0\r\n", ZV_REXX_MALFORMED},
      {"a wrong magic before the header is whole", "ZRX2", ZV_REXX_MALFORMED},
      {"a right magic alone", "ZRX1", ZV_REXX_NEED_MORE},
      {"a host name over 127 bytes", Header(128, 0, 0), ZV_REXX_MALFORMED},
      {"a directory over its limit", Header(0, ZV_REXX_MAX_DIRECTORY + 1, 0), ZV_REXX_MALFORMED},
      {"a text over 1 MiB", Header(0, 0, ZV_REXX_MAX_TEXT + 1), ZV_REXX_MALFORMED},
      {"lengths that wrap in 32 bits", Header(0xFFFFFFFF, 0xFFFFFFFF, 2), ZV_REXX_MALFORMED},
      {"the largest lengths allowed, not yet sent", Header(127, ZV_REXX_MAX_DIRECTORY, ZV_REXX_MAX_TEXT),
       ZV_REXX_NEED_MORE},
      {"bytes after the frame", Header(1, 0, 1) + "ab" + "x", ZV_REXX_MALFORMED},
      {"an empty frame", Header(0, 0, 0), ZV_REXX_COMPLETE},
  };
  for (const auto& c : cases) {
    zvRexxFrame frame;
    EXPECT_EQ(Parse(c.bytes, &frame), c.expected) << c.what;
  }
}

TEST(RexxWire, FieldsOverTheirLimitsAreNotEncoded) {
  zvRexxFrame frame;
  frame.host = std::string(ZV_REXX_MAX_NAME, 'h');
  frame.text = std::string(ZV_REXX_MAX_TEXT, 't');
  // Lengths exactly at their limits still encode; one byte more gives an empty string.
  EXPECT_FALSE(EncodeRexxFrame(frame).empty());
  frame.host.push_back('h');
  EXPECT_TRUE(EncodeRexxFrame(frame).empty());
  // Restores the host so the next refusal comes from the text alone.
  frame.host.pop_back();
  frame.text.push_back('t');
  EXPECT_TRUE(EncodeRexxFrame(frame).empty());
}

}  // namespace
