// Writes small IFF ILBM and PBM pictures for the tests, including damaged ones.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct IlbmSpec {
  int32_t width = 8, height = 2;
  int32_t planes = 2;          // bit planes (8 for PBM)
  int32_t masking = 0, transparent = 0;
  int32_t compression = 1;     // 0 stored, 1 ByteRun1
  bool pbm = false;
  bool noOpBytes = false;      // put a -128 count byte before every row's runs
  uint32_t camg = 0;           // written when non-zero
  std::vector<uint32_t> palette;  // 0xRRGGBB; no CMAP when empty
  // Pens (planes <= 8) or 0xAARRGGBB words (24/32 planes), width x height.
  std::vector<uint32_t> pixels;
  std::vector<uint8_t> mask;   // for masking 1: one byte per pixel, non-zero opaque
  // Further chunks (id, data) written just before the BODY.
  std::vector<std::pair<std::string, std::vector<uint8_t>>> extraChunks;
};

// The BMHD's 20 bytes.
std::vector<uint8_t> IlbmHeaderBytes(const IlbmSpec& spec);
// The unpacked BODY bytes (rows of plane rows, then the mask row).
std::vector<uint8_t> IlbmRawBody(const IlbmSpec& spec);
// ByteRun1 of one row.
std::vector<uint8_t> PackByteRun1(const uint8_t* data, size_t size, bool noOpByte);
// The whole FORM.
std::vector<uint8_t> WriteIlbm(const IlbmSpec& spec);
// An IFF chunk: id, big-endian length, data, pad byte.
void AppendChunk(std::vector<uint8_t>* out, const char* id, const std::vector<uint8_t>& data);
std::vector<uint8_t> WrapForm(const char* type, const std::vector<uint8_t>& chunks);
