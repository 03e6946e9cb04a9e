// The input of the command-table target: a sequence of command calls with
// their arguments, shared by the target (which decodes it) and the seed
// writer (which encodes hand-made calls by command name).
//
// A call: 3 bytes naming the command (below), 1 byte whose low 4 bits are the
// argument count, then each argument: 1 byte choosing its kind (modulo
// ZV_ARG_KIND_COUNT), followed by the bytes that kind reads.
//
// Commands are chosen by a 24-bit hash of their lower-case name: a call
// names the first command whose hash is at least its 3 bytes (big-endian),
// wrapping round. A saved input keeps calling the same commands when
// commands are added (a new command only takes over part of one
// neighbour's range), and the seed writer names commands by their hash.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum zvArgKind : uint8_t {
  ZV_ARG_EDGE = 0,        // 1 byte: an entry of the edge-value table (modulo its size)
  ZV_ARG_CONSTANT = 1,    // 2 bytes (big-endian): a script constant, in name order (modulo their count)
  ZV_ARG_MADE_ID = 2,     // 1 byte: a number an earlier call of this input took or gave (modulo their count)
  ZV_ARG_SMALL = 3,       // 1 byte: 0..255
  ZV_ARG_NEGATIVE = 4,    // 1 byte: -1..-256
  ZV_ARG_INT32 = 5,       // 4 bytes, little-endian, signed
  ZV_ARG_DOUBLE = 6,      // 8 bytes, little-endian IEEE double
  ZV_ARG_TEXT = 7,        // 1 byte length, then that many bytes (no slash or colon, never only dots)
  ZV_ARG_PATH = 8,        // 1 byte: an entry of the path table (modulo its size)
  ZV_ARG_KIND_COUNT = 9
};

// Entries of the edge-value table that seeds name.
enum zvEdgeValue : uint8_t {
  ZV_EDGE_NIL = 0,
  ZV_EDGE_ZERO = 1,
  ZV_EDGE_ONE = 2,
  ZV_EDGE_TABLE = 34,
  ZV_EDGE_ARRAY = 35,
  ZV_EDGE_FIELDS = 36,
  ZV_EDGE_FUNCTION = 37,
};

inline uint32_t CommandHash(const std::string& lowerName) {
  uint32_t h = 2166136261u;
  for (unsigned char c : lowerName) h = (h ^ c) * 16777619u;
  return (h ^ (h >> 24)) & 0xFFFFFF;
}

// Builds inputs call by call (the seed writer's side).
struct CommandCallWriter {
  std::vector<uint8_t> bytes;

  // name in any case; args: the argument bytes, kind byte first, built with
  // the helpers below.
  void Call(const std::string& name, const std::vector<std::vector<uint8_t>>& args) {
    std::string lower;
    for (char c : name) lower += char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    uint32_t h = CommandHash(lower);
    bytes.push_back(uint8_t(h >> 16));
    bytes.push_back(uint8_t(h >> 8));
    bytes.push_back(uint8_t(h));
    bytes.push_back(uint8_t(args.size() & 15));
    for (const std::vector<uint8_t>& a : args) bytes.insert(bytes.end(), a.begin(), a.end());
  }
  static std::vector<uint8_t> Edge(uint8_t entry) { return {ZV_ARG_EDGE, entry}; }
  static std::vector<uint8_t> Small(uint8_t n) { return {ZV_ARG_SMALL, n}; }
  static std::vector<uint8_t> Made(uint8_t n) { return {ZV_ARG_MADE_ID, n}; }
  static std::vector<uint8_t> Path(uint8_t n) { return {ZV_ARG_PATH, n}; }
  static std::vector<uint8_t> Int(int32_t v) {
    uint32_t u = uint32_t(v);
    return {ZV_ARG_INT32, uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)};
  }
  static std::vector<uint8_t> Text(const std::string& s) {
    std::vector<uint8_t> v{ZV_ARG_TEXT, uint8_t(s.size())};
    v.insert(v.end(), s.begin(), s.begin() + (s.size() > 255 ? 255 : s.size()));
    return v;
  }
};
