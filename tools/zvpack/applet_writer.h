// Writing applet containers: "ZVA" and a zero byte, then tagged big-endian
// records in the order they were added, then a data area with the names and
// data that records point at by offset. Never part of the player.
//
// The writer adds exactly what it is asked for, in that order, so tests can
// also write containers the player must refuse: records after the script,
// repeated records, raw bytes, no script at all.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

using Bytes = std::vector<uint8_t>;

enum class PreloadType : uint8_t {
  BGPic = 0,
  Brush = 1,
  Anim = 2,
  Music = 3,
  Sample = 4,
  Button = 5,
  KeyDown = 6,
  Sprite = 7,
  File = 8
};

struct AppletPreload {
  uint8_t type = 0;  // a PreloadType (any byte, to write refused ones)
  uint32_t id = 1;
  std::string name;     // the file name or key; written with its terminator
  bool hasName = true;  // false writes name length 0
  bool hasData = false; // true stores data in the applet
  Bytes data;
  uint32_t transparency = 0xFFFFFFFFu;
  uint32_t loadAlpha = 0;
  uint32_t line = 0;
  int16_t width = 0, height = 0, x = 0, y = 0, globalAlpha = -1;  // brush (and sprite)
  int16_t frames = 0, framesPerRow = 0;                           // sprite
  int16_t button[4] = {0, 0, 0, 0};                               // button
  uint8_t fromDisk = 0;  // anim; written only when the writer's version major is above 2
};

struct AppletLineRange {
  int32_t first = 0, last = 0, base = 0;
  std::string name;
};

struct AppletLabel {
  std::string name;
  int32_t pc = 0;
};

struct AppletLinkedFile {
  std::string name;
  Bytes data;
  bool byOffset = false;  // size 0xFFFFFFFF, then size and offset into the data area
};

class AppletWriter {
 public:
  AppletWriter& Raw(const Bytes& bytes);                 // bytes as they are
  AppletWriter& Skip(const Bytes& payload);              // tag 0
  AppletWriter& Script(const Bytes& chunk);              // tag 1
  AppletWriter& Preloads(const std::vector<AppletPreload>& entries);  // tag 2
  AppletWriter& DisplaySize(int16_t width, int16_t height);           // tag 3
  AppletWriter& Title(const std::string& title);                      // tag 4
  AppletWriter& DisplayColor(uint32_t color);                         // tag 5
  AppletWriter& DisplayPosition(int32_t x, int32_t y);                // tag 6
  AppletWriter& DisplayDesktop();                                     // tag 7
  AppletWriter& LineRanges(const std::vector<AppletLineRange>& ranges);  // tag 8
  AppletWriter& Labels(const std::vector<AppletLabel>& labels);          // tag 9
  AppletWriter& Version(uint8_t major, uint8_t minor);                   // tag 10
  AppletWriter& Text(uint8_t tag, const std::string& text);  // tags 11 to 15: zero-terminated
  AppletWriter& DisplayMode(uint8_t mode);                   // tag 16
  // Tag 17: kind, then 1: colour; 2: start, end; 3: brush; 4: brush, x, y, start, end.
  AppletWriter& Backfill(uint8_t kind, const std::vector<uint32_t>& values);
  AppletWriter& Setting(uint8_t tag, uint8_t value);  // tags 16, 18 to 21, 23 to 25
  AppletWriter& ScreenSize(int16_t width, int16_t height);             // tag 22
  AppletWriter& LinkedFiles(const std::vector<AppletLinkedFile>& files);  // tag 26
  // The total name length of the next LinkedFiles record instead of the true one.
  AppletWriter& LinkedNamesTotal(uint32_t total);

  // The container.
  Bytes Build() const;

 private:
  struct Fixup {
    size_t at;        // where a word in the records is patched
    uint32_t offset;  // its value relative to the data area
  };
  void Begin(uint8_t tag);
  void Put8(uint8_t v);
  void Put16(int32_t v);
  void Put32(uint32_t v);
  void PutString(const std::string& s);  // with its terminator
  // Appends to the data area and writes a word that Build turns into its offset.
  void PutDataOffset(const uint8_t* data, size_t size);

  Bytes records_;
  Bytes dataArea_;
  std::vector<Fixup> fixups_;
  uint8_t major_ = 0;
  bool namesTotalSet_ = false;
  uint32_t namesTotal_ = 0;
};

// Appends a big-endian word.
void AppendBE32(Bytes& out, uint32_t v);
