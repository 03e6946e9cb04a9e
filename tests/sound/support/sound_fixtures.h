// Sound fixtures for the tests: a scratch directory, files made by sox,
// raw PCM read back, and small hand-made IFF and WAVE files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/zvpack/applet_writer.h"  // AppendBE32

// A directory of its own under /tmp, removed with everything in it.
struct ScratchDir {
  std::string path;
  ScratchDir();
  ~ScratchDir();
  std::string File(const std::string& name) const { return path + "/" + name; }
};

// Runs sox with the arguments (each quoted); true on exit status 0.
bool RunSox(const std::vector<std::string>& args);
std::vector<uint8_t> ReadWholeFile(const std::string& path);
void WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes);

// Byte builders for hand-made files.
void AppendBE16(std::vector<uint8_t>& out, uint32_t v);
void AppendLE32(std::vector<uint8_t>& out, uint32_t v);
void AppendLE16(std::vector<uint8_t>& out, uint32_t v);
void AppendText(std::vector<uint8_t>& out, const char* text);

// A FORM 8SVX or 16SV: VHDR (size vhdrSize, rate, compression), an optional
// CHAN chunk, then BODY with the given bytes (bodySize overrides the size
// field when not -1).
std::vector<uint8_t> MakeIffSound(const char* form, uint32_t rate, int32_t compression, int32_t chan,
                                  const std::vector<uint8_t>& body, int64_t bodySize = -1,
                                  uint32_t vhdrSize = 20);
// A RIFF WAVE: fmt (given size; a 16-byte PCM body is written, padded with
// zeros to the size), then data.
std::vector<uint8_t> MakeWave(uint32_t fmtSize, uint32_t tag, uint32_t channels, uint32_t rate, uint32_t bits,
                              const std::vector<uint8_t>& data, int64_t dataSize = -1, bool dataFirst = false);
