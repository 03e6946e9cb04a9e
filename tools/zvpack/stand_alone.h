// Making a stand-alone program: a copy of the player with an applet appended
// and the offset word of its link record patched to where the applet starts.
#pragma once

#include <string>

#include "tools/zvpack/applet_writer.h"

// Where the player's link record starts: the one place whose two marker
// words, zero byte and text field match. -1 when there is none or more than one.
long FindLinkRecord(const Bytes& program);
// The offset word of the record at recordAt.
uint32_t LinkRecordOffset(const Bytes& program, long recordAt);

// The stand-alone program's bytes: the player (without an applet it may
// already carry) with the applet appended. False with a reason in *error.
bool LinkApplet(const Bytes& player, const Bytes& applet, Bytes* out, std::string* error);

bool ReadWholeFile(const std::string& path, Bytes* out);
// Writes the bytes; executable makes the file mode 0755.
bool WriteWholeFile(const std::string& path, const Bytes& bytes, bool executable);
