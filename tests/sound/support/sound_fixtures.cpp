/*
 * Provides file fixtures for the sound tests: a private temporary directory deleted with its
 * contents, a shell runner for sox, and whole-file reading and writing. It also holds byte
 * appenders used to hand-build IFF sounds (big-endian) and RIFF WAVE files (little-endian). Both
 * builders write a zero container size first and patch it once every chunk is appended. A chunk
 * size passed by the caller is written as given, so it may disagree with the bytes that follow.
 */
#include "sound_fixtures.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

ScratchDir::ScratchDir() {
  // mkdtemp rewrites the XXXXXX in place, so the template must be a writable array rather than a
  // literal.
  char name[] = "/tmp/zv_sound_XXXXXX";
  const char* made = mkdtemp(name);
  // If the directory cannot be made, path falls back to /tmp itself, and the destructor then skips
  // removal.
  path = made != nullptr ? made : "/tmp";
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  // The error_code overload keeps remove_all from throwing out of a destructor.
  if (path != "/tmp") std::filesystem::remove_all(path, ec);
}

bool RunSox(const std::vector<std::string>& args) {
  std::string command = "sox -q";
  for (const std::string& a : args) {
    command += " '";
    // Each argument sits in single quotes, and an embedded quote becomes '\'' (close, escaped
    // quote, reopen): it's is passed as 'it'\''s'.
    for (char c : a) command += c == '\'' ? std::string("'\\''") : std::string(1, c);
    command += "'";
  }
  command += " 2>/dev/null";
  return std::system(command.c_str()) == 0;
}

std::vector<uint8_t> ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // An istreambuf_iterator copies raw bytes with no whitespace skipping. A file that cannot be
  // opened yields an empty vector.
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void AppendBE16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(uint8_t(v >> 8));
  out.push_back(uint8_t(v));
}
void AppendLE32(std::vector<uint8_t>& out, uint32_t v) {
  // Least significant byte first: 0x11223344 becomes 44 33 22 11.
  for (int s = 0; s < 32; s += 8) out.push_back(uint8_t(v >> s));
}
void AppendLE16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}
void AppendText(std::vector<uint8_t>& out, const char* text) {
  while (*text) out.push_back(uint8_t(*text++));
}

std::vector<uint8_t> MakeIffSound(const char* form, uint32_t rate, int32_t compression, int32_t chan,
                                  const std::vector<uint8_t>& body, int64_t bodySize, uint32_t vhdrSize) {
  std::vector<uint8_t> out;
  AppendText(out, "FORM");
  // This is a placeholder for the FORM size, patched after the body is appended.
  AppendBE32(out, 0);
  AppendText(out, form);
  AppendText(out, "VHDR");
  AppendBE32(out, vhdrSize);
  // The three 32-bit VHDR counts before the rate are left zero. The 20 bytes written do not change
  // with vhdrSize.
  AppendBE32(out, 0);
  AppendBE32(out, 0);
  AppendBE32(out, 0);
  AppendBE16(out, rate);
  out.push_back(1);
  out.push_back(uint8_t(compression));
  // The volume is in 16.16 fixed point, so 0x10000 is 1.0.
  AppendBE32(out, 0x10000);
  // A negative chan leaves out the CHAN chunk entirely.
  if (chan >= 0) {
    AppendText(out, "CHAN");
    AppendBE32(out, 4);
    AppendBE32(out, uint32_t(chan));
  }
  AppendText(out, "BODY");
  AppendBE32(out, uint32_t(bodySize >= 0 ? bodySize : int64_t(body.size())));
  out.insert(out.end(), body.begin(), body.end());
  // The FORM size counts everything after the 8-byte "FORM" and size field. It is written
  // big-endian below.
  const uint32_t formSize = uint32_t(out.size() - 8);
  for (int i = 0; i < 4; i++) out[4 + i] = uint8_t(formSize >> (24 - 8 * i));
  return out;
}

std::vector<uint8_t> MakeWave(uint32_t fmtSize, uint32_t tag, uint32_t channels, uint32_t rate, uint32_t bits,
                              const std::vector<uint8_t>& data, int64_t dataSize, bool dataFirst) {
  std::vector<uint8_t> fmt;
  AppendText(fmt, "fmt ");
  AppendLE32(fmt, fmtSize);
  AppendLE16(fmt, tag);
  AppendLE16(fmt, channels);
  AppendLE32(fmt, rate);
  // Byte rate and block align follow from the format: 44100 Hz stereo 16-bit gives 176400 and 4.
  AppendLE32(fmt, rate * channels * bits / 8);
  AppendLE16(fmt, channels * bits / 8);
  AppendLE16(fmt, bits);
  // The fixed fields take 16 bytes, so a larger fmtSize is zero-padded. A smaller one still gets
  // all 16 bytes, leaving the size field short of the chunk.
  for (uint32_t i = 16; i < fmtSize; i++) fmt.push_back(0);
  std::vector<uint8_t> chunk;
  AppendText(chunk, "data");
  AppendLE32(chunk, uint32_t(dataSize >= 0 ? dataSize : int64_t(data.size())));
  chunk.insert(chunk.end(), data.begin(), data.end());
  std::vector<uint8_t> out;
  AppendText(out, "RIFF");
  AppendLE32(out, 0);
  AppendText(out, "WAVE");
  // With dataFirst the data chunk precedes fmt.
  const auto& first = dataFirst ? chunk : fmt;
  const auto& second = dataFirst ? fmt : chunk;
  out.insert(out.end(), first.begin(), first.end());
  out.insert(out.end(), second.begin(), second.end());
  const uint32_t riffSize = uint32_t(out.size() - 8);
  // The RIFF size likewise excludes its first 8 bytes but is written little-endian.
  for (int i = 0; i < 4; i++) out[4 + i] = uint8_t(riffSize >> (8 * i));
  return out;
}
