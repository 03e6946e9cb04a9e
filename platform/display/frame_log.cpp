#include "platform/display/frame_log.h"

#include <cstdio>
#include <cstring>

#include "platform/system/setting_files.h"

static zvFrameObserver Observer = nullptr;
static void* ObserverContext = nullptr;
static FILE* FrameLog = nullptr;
static bool FrameLogChecked = false;
static uint64_t FramesLogged = 0;

void SetFrameObserver(zvFrameObserver observer, void* context) {
  Observer = observer;
  ObserverContext = context;
}

// FNV-1a over 8 bytes at a time: a frame is hashed whole on every frame wait
// that logs or is observed, and a byte at a time that was most of what the
// transition tests spent. Each step is one-to-one in the hash so far (the
// xor with the word, the odd multiplier, the shift folding the high half
// down), so two pictures that differ in one word always hash apart.
uint64_t HashBitmapPixels(const zvBitmap* bitmap) {
  const uint64_t prime = 1099511628211ull;
  uint64_t h = 1469598103934665603ull;
  if (bitmap == nullptr || bitmap->Kind != ZV_BITMAP_PIXELS) return h;
  size_t rowBytes = (size_t)bitmap->Width * (size_t)bitmap->BytesPerPixel;
  for (int32_t y = 0; y < bitmap->Height; y++) {
    const uint8_t* row = bitmap->Planes[0] + (size_t)y * (size_t)bitmap->BytesPerRow;
    size_t i = 0;
    for (; i + 8 <= rowBytes; i += 8) {
      uint64_t word;
      std::memcpy(&word, row + i, 8);
      h = (h ^ word) * prime;
      h ^= h >> 32;
    }
    for (; i < rowBytes; i++) h = (h ^ row[i]) * prime;
  }
  return h;
}

void OpenFrameLog() {
  if (FrameLogChecked) return;
  FrameLogChecked = true;
  FrameLog = OpenSettingLog("ZV_FRAME_LOG", "write the frame log");
}

void NoteFrame() {
  if (Observer != nullptr) Observer(ObserverContext);
  OpenFrameLog();
  if (FrameLog == nullptr) return;
  int32_t left = 0, top = 0;
  zvBitmap* window = WindowBitmap(&left, &top);
  std::fprintf(FrameLog, "%llu %016llx\n", (unsigned long long)++FramesLogged,
               (unsigned long long)HashBitmapPixels(window));
}

void CloseFrameLog() {
  CloseSettingLog(FrameLog, "ZV_FRAME_LOG", "write the frame log");
  FrameLog = nullptr;
  FrameLogChecked = false;
  FramesLogged = 0;
}
