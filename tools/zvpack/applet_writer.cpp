// The applet container writer.
#include "tools/zvpack/applet_writer.h"
#include <algorithm>

// Big-endian: 0x01020304 is appended as the bytes 01 02 03 04.
void AppendBE32(Bytes& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}

// Every record starts with its one-byte tag, and its fields follow directly. A length is written
// only where a method writes one.
void AppletWriter::Begin(uint8_t tag) { records_.push_back(tag); }
void AppletWriter::Put8(uint8_t v) { records_.push_back(v); }
// Writes the low 16 bits, high byte first, so -1 becomes FF FF and 0x12345 becomes 23 45.
void AppletWriter::Put16(int32_t v) {
  records_.push_back(uint8_t(uint32_t(v) >> 8));
  records_.push_back(uint8_t(v));
}
void AppletWriter::Put32(uint32_t v) { AppendBE32(records_, v); }
// Strings end with a NUL byte and have no length prefix.
void AppletWriter::PutString(const std::string& s) {
  records_.insert(records_.end(), s.begin(), s.end());
  records_.push_back(0);
}

// Writes a four-byte placeholder and appends the data to the data area. It records where the
// placeholder sits and where the data starts, and Build later rewrites the placeholder to the
// data's offset in the finished output.
void AppletWriter::PutDataOffset(const uint8_t* data, size_t size) {
  fixups_.push_back({records_.size(), uint32_t(dataArea_.size())});
  Put32(0);
  dataArea_.insert(dataArea_.end(), data, data + size);
}

AppletWriter& AppletWriter::Raw(const Bytes& bytes) {
  records_.insert(records_.end(), bytes.begin(), bytes.end());
  return *this;
}

AppletWriter& AppletWriter::Skip(const Bytes& payload) {
  Begin(0);
  Put32(uint32_t(payload.size()));
  return Raw(payload);
}

AppletWriter& AppletWriter::Script(const Bytes& chunk) {
  Begin(1);
  Put32(uint32_t(chunk.size()));
  return Raw(chunk);
}

AppletWriter& AppletWriter::Preloads(const std::vector<AppletPreload>& entries) {
  Begin(2);
  Put32(uint32_t(entries.size()));
  for (const AppletPreload& e : entries) {
    Put8(e.type);
    Put32(e.id);
    if (e.hasName) {
      // The name goes to the data area with its terminator, so the copied size and the recorded
      // length are both size() + 1.
      PutDataOffset(reinterpret_cast<const uint8_t*>(e.name.c_str()), e.name.size() + 1);
      Put32(uint32_t(e.name.size() + 1));
    } else {
      Put32(0);
      Put32(0);
    }
    if (e.hasData) {
      PutDataOffset(e.data.data(), e.data.size());
      Put32(uint32_t(e.data.size()));
    } else {
      Put32(0);
      Put32(0);
    }
    Put32(e.transparency);
    Put32(e.loadAlpha);
    Put32(e.line);
    // The tail depends on the type. fromDisk is written for an Anim only when an earlier Version
    // call set major above 2, so Version must come before Preloads for that byte to appear.
    switch (PreloadType(e.type)) {
      case PreloadType::Brush:
        for (int16_t v : {e.width, e.height, e.x, e.y, e.globalAlpha}) Put16(v);
        break;
      case PreloadType::Anim:
        if (major_ > 2) Put8(e.fromDisk);
        break;
      case PreloadType::Button:
        for (int16_t v : e.button) Put16(v);
        break;
      case PreloadType::Sprite:
        for (int16_t v : {e.width, e.height, e.frames, e.framesPerRow, e.x, e.y}) Put16(v);
        break;
      default:
        break;
    }
  }
  return *this;
}

AppletWriter& AppletWriter::DisplaySize(int16_t width, int16_t height) {
  Begin(3);
  Put16(width);
  Put16(height);
  return *this;
}

// The title has a 16-bit length prefix and no terminator, unlike Text, which ends its string with
// NUL.
AppletWriter& AppletWriter::Title(const std::string& title) {
  Begin(4);
  Put16(int32_t(title.size()));
  records_.insert(records_.end(), title.begin(), title.end());
  return *this;
}

AppletWriter& AppletWriter::DisplayColor(uint32_t color) {
  Begin(5);
  Put32(color);
  return *this;
}

AppletWriter& AppletWriter::DisplayPosition(int32_t x, int32_t y) {
  Begin(6);
  Put32(uint32_t(x));
  Put32(uint32_t(y));
  return *this;
}

AppletWriter& AppletWriter::DisplayDesktop() {
  Begin(7);
  return *this;
}

AppletWriter& AppletWriter::LineRanges(const std::vector<AppletLineRange>& ranges) {
  Begin(8);
  Put32(uint32_t(ranges.size()));
  for (const AppletLineRange& r : ranges) {
    Put32(uint32_t(r.first));
    Put32(uint32_t(r.last));
    Put32(uint32_t(r.base));
    PutString(r.name);
  }
  return *this;
}

AppletWriter& AppletWriter::Labels(const std::vector<AppletLabel>& labels) {
  Begin(9);
  Put32(uint32_t(labels.size()));
  for (const AppletLabel& l : labels) {
    Put32(uint32_t(l.pc));
    PutString(l.name);
  }
  return *this;
}

AppletWriter& AppletWriter::Version(uint8_t major, uint8_t minor) {
  Begin(10);
  Put8(major);
  Put8(minor);
  major_ = major;
  return *this;
}

AppletWriter& AppletWriter::Text(uint8_t tag, const std::string& text) {
  Begin(tag);
  PutString(text);
  return *this;
}

AppletWriter& AppletWriter::DisplayMode(uint8_t mode) { return Setting(16, mode); }

// No count of values is written, only kind followed by each value as four bytes.
AppletWriter& AppletWriter::Backfill(uint8_t kind, const std::vector<uint32_t>& values) {
  Begin(17);
  Put8(kind);
  for (uint32_t v : values) Put32(v);
  return *this;
}

AppletWriter& AppletWriter::Setting(uint8_t tag, uint8_t value) {
  Begin(tag);
  Put8(value);
  return *this;
}

AppletWriter& AppletWriter::ScreenSize(int16_t width, int16_t height) {
  Begin(22);
  Put16(width);
  Put16(height);
  return *this;
}

// The override applies only to the next LinkedFiles call, which clears it.
AppletWriter& AppletWriter::LinkedNamesTotal(uint32_t total) {
  namesTotalSet_ = true;
  namesTotal_ = total;
  return *this;
}

AppletWriter& AppletWriter::LinkedFiles(const std::vector<AppletLinkedFile>& files) {
  uint32_t total = 0;
  // The default total is the sum of the name lengths with terminators: the names "a" and "bc" give
  // 2 + 3 = 5.
  for (const AppletLinkedFile& f : files) total += uint32_t(f.name.size() + 1);
  if (namesTotalSet_) total = namesTotal_;
  namesTotalSet_ = false;
  Begin(26);
  Put32(uint32_t(files.size()));
  Put32(total);
  for (const AppletLinkedFile& f : files) {
    PutString(f.name);
    // A file stored by offset writes the marker 0xFFFFFFFF, its size, and a data-area offset.
    // Otherwise the size is followed by the bytes inline in the record.
    if (f.byOffset) {
      Put32(0xFFFFFFFFu);
      Put32(uint32_t(f.data.size()));
      PutDataOffset(f.data.data(), f.data.size());
    } else {
      Put32(uint32_t(f.data.size()));
      Raw(f.data);
    }
  }
  return *this;
}

// The output is the four-byte magic "ZVA\0", then all records, then the data area, so the data
// starts at 4 plus the record size.
Bytes AppletWriter::Build() const {
  Bytes out = {'Z', 'V', 'A', 0};
  size_t recordsAt = out.size();
  uint32_t dataAt = uint32_t(recordsAt + records_.size());
  // Sized once and filled: appended with insert, GCC 12 (with LTO) warns
  // of a read past vector's own first buffer that insert never makes.
  out.resize(dataAt + dataArea_.size());
  std::copy(records_.begin(), records_.end(), out.begin() + recordsAt);
  std::copy(dataArea_.begin(), dataArea_.end(), out.begin() + dataAt);
  for (const Fixup& f : fixups_) {
    // Offsets are absolute in the output: with 100 bytes of records and data at 10 in the area,
    // the placeholder gets 4 + 100 + 10 = 114, written big-endian.
    uint32_t v = dataAt + f.offset;
    for (int i = 0; i < 4; i++) out[recordsAt + f.at + i] = uint8_t(v >> (24 - 8 * i));
  }
  return out;
}
