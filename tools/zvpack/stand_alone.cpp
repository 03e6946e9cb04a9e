// Finding and patching the link record.
#include "tools/zvpack/stand_alone.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "player/link_record.h"

// Finds the player's single link record by scanning for its marker words, final zero byte and
// text, and reads its big-endian offset word. LinkApplet builds a stand-alone program from it: it
// cuts the player at that offset, which drops any applet linked before, appends the new applet and
// patches the word to where the applet starts. ReadWholeFile and WriteWholeFile carry the bytes
// from and to disk.
static uint32_t BE32At(const Bytes& b, size_t at) {
  return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | uint32_t(b[at + 3]);
}

static bool IsLinkRecordAt(const Bytes& b, size_t at) {
  if (at + ZV_LINK_RECORD_SIZE > b.size()) return false;
  if (BE32At(b, at + ZV_LINK_MARKER1_AT) != ZV_LINK_MARKER1 || BE32At(b, at + ZV_LINK_MARKER2_AT) != ZV_LINK_MARKER2 ||
      b[at + ZV_LINK_RECORD_SIZE - 1] != 0)
    return false;
  size_t textLength = sizeof ZV_LINK_TEXT;  // with a zero byte after the text
  return std::memcmp(&b[at], ZV_LINK_TEXT, textLength) == 0;
}

long FindLinkRecord(const Bytes& program) {
  long found = -1;
  for (size_t at = 0; at + ZV_LINK_RECORD_SIZE <= program.size(); at++) {
    // Cheap test of the first marker byte before the full comparison.
    if (program[at + ZV_LINK_MARKER1_AT] != uint8_t(ZV_LINK_MARKER1 >> 24) || !IsLinkRecordAt(program, at)) continue;
    // The scan goes on after a match, so a second match makes the answer -1 rather than the first
    // place found.
    if (found >= 0) return -1;
    found = long(at);
  }
  return found;
}

uint32_t LinkRecordOffset(const Bytes& program, long recordAt) {
  return BE32At(program, size_t(recordAt) + ZV_LINK_OFFSET_AT);
}

bool LinkApplet(const Bytes& player, const Bytes& applet, Bytes* out, std::string* error) {
  long at = FindLinkRecord(player);
  if (at < 0) {
    *error = "the player holds no single link record";
    return false;
  }
  size_t playerSize = player.size();
  uint32_t old = LinkRecordOffset(player, at);
  if (old != ZV_LINK_NOTHING_APPENDED) {
    // An old offset must lie past the record's end and within the file; with the record at 1000,
    // any offset up to 1000 + ZV_LINK_RECORD_SIZE is refused, and so is one beyond the player's
    // size.
    if (old <= size_t(at) + ZV_LINK_RECORD_SIZE || old > playerSize) {
      *error = "the player's link record holds a broken offset";
      return false;
    }
    playerSize = old;  // drop the applet linked before
  }
  // Keeps the program size, and with it the offset that is patched in, below the value that means
  // nothing is appended.
  if (playerSize + applet.size() >= ZV_LINK_NOTHING_APPENDED) {
    *error = "the program would be too large";
    return false;
  }
  out->assign(player.begin(), player.begin() + long(playerSize));
  out->insert(out->end(), applet.begin(), applet.end());
  // Writes playerSize big-endian, high byte first: 0x00012345 becomes 00 01 23 45. The record
  // always lies in the copied part, because playerSize is past the record's end.
  for (int i = 0; i < 4; i++) (*out)[size_t(at) + ZV_LINK_OFFSET_AT + i] = uint8_t(playerSize >> (24 - 8 * i));
  return true;
}

bool ReadWholeFile(const std::string& path, Bytes* out) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  out->clear();
  uint8_t block[65536];
  size_t n;
  while ((n = std::fread(block, 1, sizeof block, f)) > 0) out->insert(out->end(), block, block + n);
  bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

bool WriteWholeFile(const std::string& path, const Bytes& bytes, bool executable) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  // An empty vector skips fwrite and counts as written.
  bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  ok = std::fclose(f) == 0 && ok;
  // The mode is set only after a successful write and close, and a failing chmod fails the call
  // even though the bytes are already written.
  if (ok && executable) ok = chmod(path.c_str(), 0755) == 0;
  return ok;
}
