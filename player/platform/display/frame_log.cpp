/*
 * Reports each shown frame: an observer set by SetFrameObserver is called first, then, when the
 * ZV_FRAME_LOG setting opens a log, one line with the frame's running number and a hash of the
 * window bitmap's pixels is written. The log is looked up on the first frame only, until
 * CloseFrameLog resets it.
 */
#include "player/platform/display/frame_log.h"

#include <cstdio>

#include "player/platform/system/setting_files.h"

static zvFrameObserver Observer = nullptr;
static void* ObserverContext = nullptr;
static FILE* FrameLog = nullptr;
static bool FrameLogChecked = false;
static uint64_t FramesLogged = 0;

void SetFrameObserver(zvFrameObserver observer, void* context) {
  Observer = observer;
  ObserverContext = context;
}

uint64_t HashBitmapPixels(const zvBitmap* bitmap) {
  // 64-bit FNV-1a over each row's visible bytes, skipping row padding; a null or non-pixel bitmap
  // gives the initial value.
  uint64_t h = 1469598103934665603ull;
  if (bitmap == nullptr || bitmap->Kind != ZV_BITMAP_PIXELS) return h;
  size_t rowBytes = (size_t)bitmap->Width * (size_t)bitmap->BytesPerPixel;
  for (int32_t y = 0; y < bitmap->Height; y++) {
    const uint8_t* row = bitmap->Planes[0] + (size_t)y * (size_t)bitmap->BytesPerRow;
    for (size_t i = 0; i < rowBytes; i++) h = (h ^ row[i]) * 1099511628211ull;
  }
  return h;
}

void OpenFrameLog() {
  if (FrameLogChecked) return;
  // Marked before the lookup, so a setting that opens no log is not looked up again on each frame.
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
  if (FrameLog != nullptr) std::fclose(FrameLog);
  FrameLog = nullptr;
  // Resetting lets a later NoteFrame look for the log again and number frames from 1.
  FrameLogChecked = false;
  FramesLogged = 0;
}
