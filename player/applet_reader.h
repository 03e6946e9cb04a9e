// The applet reader: turns the records of an applet container into the
// player state, the preload list, the registry table "labels", the line-range
// list and the linked-file table.
//
// Container: "ZVA" and a zero byte at the applet's start (linkedImageBase in
// the program file for an appended applet), then records of one tag byte and
// a big-endian payload, up to and including the script record (tag 1).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

struct VmThread;
struct zvPlayerState;

enum { ZV_APPLET_LAST_TAG = 26, ZV_APPLET_LABEL_SIZE = 256 };

// 1 when the bytes at an applet's start (size of them up to the file's end,
// at least the first 4 given) open an applet container: the magic "ZVA" and
// a zero byte, and more after it. (The applet packer checks its input so.)
inline int IsAppletStart(const uint8_t* bytes, size_t size) {
  return size > 4 && std::memcmp(bytes, "ZVA\0", 4) == 0;
}

// Reads scriptFile. Makes scriptFile absolute (it names the host file of the
// linked files' sub-file views) and the applet's directory current, keeping
// the previous one in startDirFd. Registry "script" is ":none:" on every
// exit after the file was opened. Returns 0 or an error code; what was read
// before an error stays in the state for the shutdown to free.
int32_t ReadApplet(VmThread* L, zvPlayerState* state);

// 1209 when a label of registry "labels" is not an instruction of the main
// function (codeCount instructions), else 0.
int32_t CheckLabelRange(VmThread* L, int32_t codeCount);
// CheckLabelRange for the loaded main chunk on top of the stack.
int32_t CheckLabelPositions(VmThread* L);
