// Double buffering: drawing goes to an off-screen back buffer; Flip shows it.
#include <cstdlib>
#include <cstring>

#include "base/error_codes.h"
#include "gfx/image_ops.h"
#include "gfx/raster.h"
#include "objects/draw_target.h"
#include "platform/display/frame_pacing.h"

// The back buffer is drawn into; Flip copies it to the front buffer, which is copied to the
// window. The record stands as CurrentTarget while buffering.
zvBitmap* DoubleBufferFront = nullptr;
zvBitmap* DoubleBufferBack = nullptr;
zvBGPic* DoubleBufferRecord = nullptr;

static void DisposeBuffers() {
  DisposeBitmap(DoubleBufferFront);
  DisposeBitmap(DoubleBufferBack);
  DoubleBufferFront = nullptr;
  DoubleBufferBack = nullptr;
}

// Allowed only with the display as target and the displayed BGPic free of layers, sprites and a
// mask. Both buffers take that BGPic's size, and the back buffer starts cleared to pen 0.
int32_t BeginDoubleBuffer() {
  zvDrawTarget& t = DrawTarget;
  if (int32_t code = DisplayTargetRefusal(false); code != 0) return code;
  zvBGPic* shown = FindBGPic(t.displayedBGPicId);
  if (shown == nullptr) return ZV_ERR_NO_BGPIC;
  if (t.layersOn || shown->layers.count > 0) return ZV_ERR_LAYERS_ON;
  if (shown->sprites != nullptr) return ZV_ERR_REMOVE_SPRITES;
  if (shown->mask != nullptr) return ZV_ERR_TRANSPARENT_DISPLAY;
  // A second begin replaces the buffers of the first.
  DisposeBuffers();
  DoubleBufferFront = AllocFriendBitmap(shown->width, shown->height);
  if (DoubleBufferFront == nullptr) return ZV_ERR_OUT_OF_MEMORY;
  DoubleBufferBack = AllocScreenBitmap(shown->width, shown->height);
  if (DoubleBufferBack == nullptr) return ZV_ERR_OUT_OF_MEMORY;
  FillRectPen(DoubleBufferBack, 0, 0, shown->width, shown->height, 0);
  if (DoubleBufferRecord == nullptr) {
    DoubleBufferRecord = (zvBGPic*)std::calloc(1, sizeof(zvBGPic));
    if (DoubleBufferRecord == nullptr) return ZV_ERR_OUT_OF_MEMORY;
  }
  // The record is reused across begins and zeroed each time, so a clip region or prepared flag
  // from earlier buffering does not carry over.
  std::memset(DoubleBufferRecord, 0, sizeof(zvBGPic));
  DoubleBufferRecord->id = -1;
  DoubleBufferRecord->keyColor = -1;
  DoubleBufferRecord->width = shown->width;
  DoubleBufferRecord->height = shown->height;
  CurrentTarget = DoubleBufferRecord;
  t.targetBitmap = DoubleBufferBack;
  // A BRUSH kind with doubleBufferOn set is how DisplayTargetRefusal, IsActiveBrush and
  // SelectedBrush tell buffering apart from a selected brush.
  t.targetKind = OBJ_BRUSH;
  t.doubleBufferOn = 1;
  return 0;
}

// The record keeps the begin-time size. If the display was resized since, the back buffer is
// scaled to the shown size, else copied. The front buffer then goes to the window (null
// destination), and WaitFrame paces the frame.
int32_t Flip() {
  if (!DrawTarget.doubleBufferOn) return ZV_ERR_NO_DOUBLE_BUFFER;
  zvBGPic* shown = FindBGPic(DrawTarget.displayedBGPicId);
  if (shown == nullptr) return ZV_ERR_NO_BGPIC;
  const zvBGPic* r = DoubleBufferRecord;
  if (shown->width == r->width && shown->height == r->height) {
    BlitBitmap(DoubleBufferBack, 0, 0, DoubleBufferFront, 0, 0, r->width, r->height);
  } else {
    int32_t code = ScaleImage({.source = DoubleBufferBack, .destination = DoubleBufferFront,
                               .sourceWidth = r->width, .sourceHeight = r->height, .destWidth = shown->width,
                               .destHeight = shown->height});
    if (code != 0) return code;
  }
  BlitBitmap(DoubleBufferFront, 0, 0, nullptr, 0, 0, shown->width, shown->height);
  WaitFrame();
  return 0;
}

// Copies the front buffer, the last frame shown, into DisplayBackStore so the display keeps it.
// The target then returns to the displayed BGPic.
int32_t StopDoubleBuffer() {
  zvDrawTarget& t = DrawTarget;
  if (!t.doubleBufferOn) return ZV_ERR_NO_DOUBLE_BUFFER;
  zvBGPic* shown = FindBGPic(t.displayedBGPicId);
  if (shown != nullptr && DisplayBackStore != nullptr) {
    BlitBitmap(DoubleBufferFront, 0, 0, DisplayBackStore, 0, 0, shown->width, shown->height);
  }
  DisposeBuffers();
  t.doubleBufferOn = 0;
  CurrentTarget = shown;
  t.targetKind = OBJ_MAINWINDOW;
  t.targetBitmap = nullptr;
  return 0;
}

// The old size is ignored. Only the front buffer is rebuilt at the new size, cleared and shown;
// the back buffer keeps its size, and Flip scales it.
int32_t ResizeDoubleBuffer(int32_t, int32_t, int32_t width, int32_t height) {
  DisposeBitmap(DoubleBufferFront);
  DoubleBufferFront = AllocFriendBitmap(width, height);
  if (DoubleBufferFront == nullptr) return ZV_ERR_OUT_OF_MEMORY;
  FillRectPen(DoubleBufferFront, 0, 0, width, height, 0);
  BlitBitmap(DoubleBufferFront, 0, 0, nullptr, 0, 0, width, height);
  return 0;
}

void FreeDoubleBuffer() {
  DisposeBuffers();
  // CurrentTarget must not keep pointing at the record freed next.
  ForgetTargetRecord(DoubleBufferRecord);
  std::free(DoubleBufferRecord);
  DoubleBufferRecord = nullptr;
}
