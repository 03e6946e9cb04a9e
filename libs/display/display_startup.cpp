// The display start-up and the display's resize and end.
#include <cstdio>
#include <cstring>

#include "base/error_codes.h"
#include "gfx/argb.h"
#include "gfx/raster.h"
#include "libs/brush/brush_commands.h"
#include "libs/display/display.h"
#include "libs/shared/picture_layers.h"
#include "objects/anim_store.h"
#include "objects/draw_target.h"
#include "objects/layer_store.h"
#include "objects/sprite_store.h"
#include "objects/store.h"
#include "player/broker.h"
#include "platform/display/display_host.h"
#include "platform/display/pointer.h"
#include "platform/requesters/requesters.h"
#include "player/player_state.h"
#include "player/runtime.h"
#include "player/status_console.h"
#include "vm/api.h"
#include "vm/state.h"

// Display modes and backfill kinds as the player state stores them; a backfill kind of 0 means no
// backfill.
enum : int32_t {
  MODE_WINDOW = 1, MODE_FULLSCREEN = 2, MODE_ASK = 3, MODE_MANUAL = 4, MODE_OWN_SCREEN = 5, MODE_FAKE_FULLSCREEN = 6,
  BACKFILL_COLOR = 1, BACKFILL_GRADIENT = 2, BACKFILL_TEXTURE = 3, BACKFILL_PICTURE = 4,
};

zvBitmap* DesktopGrab = nullptr;

// The mode the applet or the user asked for; mode 3 asks.
static int32_t ChooseDisplayMode(zvPlayerState* s) {
  // A non-zero applet mode takes precedence over the player's mode.
  int32_t mode = s->appletDisplayMode != 0 ? s->appletDisplayMode : s->displayMode;
  if (mode == MODE_ASK) {
    int button = ShowMessageBox("Zorvane", "Please select desired display mode!",
                                "Full screen (best fit)|Windowed|Full screen (manual select)");
    // Button 1 chooses full screen and button 2 a window; any other answer chooses manual full
    // screen.
    mode = button == 1 ? MODE_FULLSCREEN : button == 2 ? MODE_WINDOW : MODE_MANUAL;
  }
  return mode;
}

static void ApplyDisplayMode(zvPlayerState* s, int32_t mode) {
  s->displayMode = mode;
  switch (mode) {
    case MODE_WINDOW:
      // A window uses no screen mode, so modeId gets 0xFFFFFFFF, the value that the best-fit test
      // below looks for.
      s->modeId = 0xFFFFFFFFu;
      s->windowed = 1;
      s->fixed = 0;
      s->bestFit = 0;
      break;
    case MODE_FULLSCREEN:
    case MODE_MANUAL:
      if (mode == MODE_MANUAL) s->modeId = 0xFFFFFFFFu;
      // Best fit holds only for full screen with no mode picked. Manual mode resets modeId but
      // fails the mode test, so it never fits best.
      s->bestFit = mode == MODE_FULLSCREEN && s->modeId == 0xFFFFFFFFu;
      s->fixed = 1;
      s->windowed = 0;
      // Full screen draws a black colour backfill, with neither title bar nor border.
      s->backfillKind = BACKFILL_COLOR;
      s->backfillStartColor = 0;
      s->hideTitleBar = 1;
      s->borderless = 1;
      break;
    case MODE_OWN_SCREEN:
      s->windowed = 0;
      // The applet's screen size is used only when both sides are given.
      if (s->appletScreenWidth != -1 && s->appletScreenHeight != -1) {
        s->screenWidth = s->appletScreenWidth;
        s->screenHeight = s->appletScreenHeight;
      }
      if (s->appletDepth != -1) s->depth = s->appletDepth;
      break;
    case MODE_FAKE_FULLSCREEN:
      // A window made to look like full screen: fixed, borderless and untitled, over black.
      s->windowed = 1;
      s->backfillKind = BACKFILL_COLOR;
      s->backfillStartColor = 0;
      s->hideTitleBar = 1;
      s->borderless = 1;
      s->fixed = 1;
      break;
    // Other values change only displayMode.
    default: break;
  }
}

static void ApplyAppletOverrides(zvPlayerState* s) {
  auto take = [](int32_t* setting, int32_t applet) {
    // A -1 in an applet field leaves the setting as the mode chose it.
    if (applet != -1) *setting = applet;
  };
  take(&s->borderless, s->appletBorderless);
  take(&s->sizeable, s->appletSizeable);
  take(&s->fixed, s->appletFixed);
  take(&s->hideTitleBar, s->appletHideTitleBar);
  take(&s->hidePointer, s->appletHidePointer);
  take(&s->noModeSwitch, s->appletNoModeSwitch);
  switch (s->appletBackfillKind) {
    // Kind 0 leaves the whole backfill, its kind included, as the mode set it.
    case 0: return;
    case BACKFILL_COLOR: s->backfillStartColor = s->appletBackfillStartColor; break;
    case BACKFILL_GRADIENT:
      s->backfillStartColor = s->appletBackfillStartColor;
      s->backfillEndColor = s->appletBackfillEndColor;
      break;
    case BACKFILL_TEXTURE: s->backfillBrush = s->appletBackfillBrush; break;
    case BACKFILL_PICTURE:
      s->backfillBrush = s->appletBackfillBrush;
      s->backfillPicX = s->appletBackfillPicX;
      s->backfillPicY = s->appletBackfillPicY;
      s->backfillStartColor = s->appletBackfillStartColor;
      s->backfillEndColor = s->appletBackfillEndColor;
      break;
    // An unknown kind copies no fields but still becomes the backfill kind below.
    default: break;
  }
  s->backfillKind = s->appletBackfillKind;
}

// Background picture 1 of the applet's size in its colour, as a deferred
// picture that becomes a bitmap with the others.
static int32_t MakeFirstBGPic(const zvPlayerState* s) {
  // A size that is not positive falls back to 640x480.
  int32_t w = s->displayWidth > 0 ? s->displayWidth : 640, h = s->displayHeight > 0 ? s->displayHeight : 480;
  uint8_t* argb = AllocARGB(w, h);
  if (argb == nullptr) return ZV_ERR_OUT_OF_MEMORY;
  // One row in the colour, copied to the others.
  size_t rowBytes = (size_t)w * 4;
  // Only the low 24 bits of the colour are written, so the top byte of each word is 0.
  for (int32_t x = 0; x < w; x++) SetARGBWord(argb, (size_t)x, (uint32_t)s->displayColor & 0xFFFFFF);
  // Row 0 is copied to every later row; a picture one row high copies nothing.
  for (int32_t y = 1; y < h; y++) std::memcpy(argb + (size_t)y * rowBytes, argb, rowBytes);
  // Picture 1 is recorded with its ARGB data, no bitmap and no key colour.
  return AddBGPicRecord(1, w, h, argb, nullptr, nullptr, -1, nullptr);
}

// Whether the script's globals hold the command (its library is open).
static bool HasScriptCommand(VmThread* L, const char* lowerName) {
  // Globals are looked up by the lower-case name, and a value that is not a function counts as
  // absent.
  VmPushString(L, lowerName);
  VmGetTable(L, VM_GLOBALSINDEX);
  bool found = VmType(L, -1) == VM_TFUNCTION;
  VmPop(L, 1);
  return found;
}

// The backdrop around the display. A texture or picture backfill from a
// brush file goes through the script's own LoadBrush as brush 999999, as
// from a script; without a file the BRUSH number is used. A picture with
// SCALEPICTURE is scaled to the screen area by ScaleBrush, on brush 999999
// (a copy by CopyBrush when it came from BRUSH). Without a brush library
// nothing can load the file: the backdrop is made without its picture.
static int32_t OpenBackfill(VmThread* L, zvPlayerState* s) {
  bool picture = s->backfillKind == BACKFILL_TEXTURE || s->backfillKind == BACKFILL_PICTURE;
  bool fromFile = picture && s->backfillBrushFile != nullptr;
  // Without LoadBrush, the backdrop window opens with no picture and its result is returned.
  if (fromFile && !HasScriptCommand(L, "loadbrush")) return OpenBackdropWindow(s, nullptr, nullptr, 0, 0);
  bool scale = s->backfillKind == BACKFILL_PICTURE && s->scalePicture;
  int32_t id = fromFile ? ZV_BACKFILL_BRUSH_ID : s->backfillBrush;
  // The quiet flag is saved, set for the script calls and restored with no return in between, so a
  // failing call cannot leave it set.
  int32_t quiet = zvBroker.QuietFlag;
  SetAttribute(L, ZVA_QUIET, 1);
  int32_t screenW = 0, screenH = 0;
  GetScreenArea(s, &screenW, &screenH);
  int32_t code = 0;
  if (fromFile && s->backfillKind == BACKFILL_TEXTURE) {
    code = CallScriptCommand(L, "LoadBrush", {ScriptInt(id), ScriptString(s->backfillBrushFile)});
  } else if (fromFile) {
    // A picture backfill passes the picture transparency as LoadBrush's third argument; a texture
    // does not.
    code = CallScriptCommand(L, "LoadBrush", {ScriptInt(id), ScriptString(s->backfillBrushFile),
                                              ScriptInt(s->picTransparency)});
  }
  // A BRUSH picture that is to be scaled is first copied to 999999, so ScaleBrush never changes
  // the script's own brush. If that brush is missing, the copy is skipped and the lookup below
  // fails with the missing-brush error.
  if (code == 0 && scale && id != ZV_BACKFILL_BRUSH_ID && FindBrush(id) != nullptr) {
    code = CallScriptCommand(L, "CopyBrush", {ScriptInt(id), ScriptInt(ZV_BACKFILL_BRUSH_ID)});
    id = ZV_BACKFILL_BRUSH_ID;
  }
  if (code == 0 && scale && id == ZV_BACKFILL_BRUSH_ID)
    code = CallScriptCommand(L, "ScaleBrush", {ScriptInt(id), ScriptInt(screenW), ScriptInt(screenH)});
  SetAttribute(L, ZVA_QUIET, (uintptr_t)quiet);
  // Brush 999999 serves only the backdrop and is freed after it, whether or not the window opened.
  bool made = id == ZV_BACKFILL_BRUSH_ID;
  const zvBrush* brush = nullptr;
  // Texture and picture kinds need their brush; colour and gradient open the window with no
  // picture.
  if (code == 0 && picture && (brush = FindBrush(id)) == nullptr) code = ZV_ERR_NO_BRUSH;
  if (code == 0)
    code = brush != nullptr ? OpenBackdropWindow(s, brush->bitmap, brush->mask, brush->width, brush->height)
                            : OpenBackdropWindow(s, nullptr, nullptr, 0, 0);
  if (made) FreeBrushById(ZV_BACKFILL_BRUSH_ID);
  return code;
}

// What the host's refresh shows: the back store (recomposed with the
// layers and sprites over it), or while double buffering the front buffer.
static void RedrawFromBackStore(VmThread*) {
  zvBGPic* shown = FindBGPic(DrawTarget.displayedBGPicId);
  // While double buffering, even when it is suspended, the front buffer is shown instead of the
  // back store.
  const zvBitmap* from = DrawTarget.doubleBufferOn || DrawTarget.doubleBufferSuspended ? DoubleBufferFront
                                                                                       : DisplayBackStore;
  // Nothing is drawn while no picture is displayed or no source bitmap exists.
  if (shown == nullptr || from == nullptr) return;
  // Layers are recomposed from the back store. RedrawBitmap, when set, holds the result; otherwise
  // the back store itself is shown.
  if (from == DisplayBackStore && BGPicHasLayers(shown)) {
    RedrawRect(shown, 0, 0, shown->width, shown->height, REDRAW_FROM_BACKSTORE);
    if (RedrawBitmap != nullptr) from = RedrawBitmap;
  }
  BlitBitmap(from, 0, 0, nullptr, 0, 0, shown->width, shown->height);
}

// Adapts ResizeDisplay to the host's resize hook.
static int ResizeFromHost(VmThread* L, int32_t width, int32_t height, int32_t recentre, int32_t smooth) {
  return ResizeDisplay(L, width, height, recentre, smooth);
}

static void SetTextState(VmThread* L, int32_t width) {
  // The cursor goes to 0, 0 and the margins to 0 and width - 1 (639 for 640). These reach the live
  // attributes only when the main window is the target and no display state is saved; otherwise
  // they go into the saved state.
  if (DrawTarget.targetKind == OBJ_MAINWINDOW && !SavedDisplayState.active) {
    SetAttributes(L, {{ZVA_CURSOR_X, 0},
                      {ZVA_CURSOR_Y, 0},
                      {ZVA_LEFT_MARGIN, 0},
                      {ZVA_RIGHT_MARGIN, width - 1}});
  } else {
    SetSavedDisplayState(0, 0, 0, width - 1);
  }
}

// Copies the picture into a new back store of its size and shows it.
static int32_t NewBackStore(const zvBGPic* p) {
  zvBitmap* store = AllocScreenBitmap(p->width, p->height);
  if (store == nullptr) return ZV_ERR_OUT_OF_MEMORY;
  // A masked picture is laid over the desktop grab, when one exists, so its transparent parts show
  // the desktop.
  if (p->mask != nullptr) {
    if (DesktopGrab != nullptr) BlitBitmap(DesktopGrab, 0, 0, store, 0, 0, p->width, p->height);
    BlitMask(p->bitmap, 0, 0, store, 0, 0, p->width, p->height, p->mask);
  } else {
    BlitBitmap(p->bitmap, 0, 0, store, 0, 0, p->width, p->height);
  }
  // The old store is freed only once the new one is filled, so a failed allocation keeps it.
  DisposeBitmap(DisplayBackStore);
  DisplayBackStore = store;
  return 0;
}

int32_t OpenDisplay(VmThread* L, zvPlayerState* s) {
  ScreenTitleTextHook = DrawScreenTitleText;
  ApplyDisplayMode(s, ChooseDisplayMode(s));
  ApplyAppletOverrides(s);
  int32_t code;
  zvBGPic* first = FindBGPic(1);
  // A desktop display cannot coexist with an existing background picture 1.
  if (first != nullptr && s->displayDesktop) return ZV_ERR_DESKTOP_AND_BGPIC;
  if (s->displayDesktop) {
    // The desktop is shown in a fixed, borderless window that cannot be resized.
    s->fixed = 1;
    s->sizeable = 0;
    s->borderless = 1;
    s->windowed = 1;
  } else if (first == nullptr && (code = MakeFirstBGPic(s)) != 0) {
    return code;
  }
  first = FindBGPic(1);
  // The screen is chosen from picture 1's size, or from 0 x 0 for a desktop display, whose picture
  // is made later.
  if ((code = ChooseScreen(s, first != nullptr ? first->width : 0, first != nullptr ? first->height : 0)) != 0)
    return code;
  ShowStatusLine("Preparing display", nullptr, 0);
  // Deferred objects become bitmaps only now that the screen is chosen, and the first failure
  // stops the start-up.
  if ((code = RealizeDeferredBrushes()) != 0) return code;
  if ((code = RealizeDeferredBGPics()) != 0) return code;
  if ((code = RealizeDeferredAnims()) != 0) return code;
  if ((code = RealizeDeferredSprites()) != 0) return code;
  // Desktop displays and backfill kind 0 get no backdrop.
  if (s->backfillKind != 0 && !s->displayDesktop && (code = OpenBackfill(L, s)) != 0) return code;
  ShowStatusDone();
  CloseConsole();
  // The player runs quiet from here on.
  SetAttribute(L, ZVA_QUIET, 1);
  if (s->displayDesktop) {
    int32_t w = 0, h = 0;
    // The grab stays in DesktopGrab for NewBackStore and is freed by CloseDisplay, while picture 1
    // gets its own copy.
    if ((code = GrabDesktop(L, &DesktopGrab, &w, &h)) != 0) return code;
    zvBitmap* copy = AllocScreenBitmap(w, h);
    if (copy == nullptr) return ZV_ERR_OUT_OF_MEMORY;
    BlitBitmap(DesktopGrab, 0, 0, copy, 0, 0, w, h);
    if ((code = AddBGPicRecord(1, w, h, nullptr, copy, nullptr, -1, nullptr)) != 0) return code;
  }
  first = FindBGPic(1);
  if (first == nullptr) return ZV_ERR_NO_BGPIC;
  code = OpenDisplayHost(s, first->width, first->height, (uint32_t)s->displayColor,
                         first->keyColor != -1 ? first->mask : nullptr);
  if (code != 0) return code;
  if ((code = NewBackStore(first)) != 0) return code;
  BlitBitmap(DisplayBackStore, 0, 0, nullptr, 0, 0, first->width, first->height);
  SetDisplayTarget(1);
  DrawThread = L;
  // The hooks are set only after the back store exists, since the redraw reads it.
  RedrawDisplayHook = RedrawFromBackStore;
  ResizeDisplayHook = ResizeFromHost;
  SetAttributes(L, {{ZVA_LEFT_MARGIN, 0}, {ZVA_RIGHT_MARGIN, first->width - 1}});
  // The pointer is blanked only when the display is not a window, or is a fake full-screen one.
  if (s->hidePointer && (s->windowed == 0 || s->displayMode == MODE_FAKE_FULLSCREEN)) SetBlankPointer();
  PresentDisplay(1);
  return 0;
}

int32_t ResizeDisplay(VmThread* L, int32_t width, int32_t height, int32_t recentre, int32_t smooth) {
  zvBGPic* p = FindBGPic(DrawTarget.displayedBGPicId);
  if (p == nullptr) return ZV_ERR_NO_BGPIC;
  // At the same size nothing is redrawn, but the text state below is still reset.
  if (width != p->width || height != p->height) {
    // Each step runs only if the previous one succeeded. A failure after the window resize returns
    // with the window already at the new size.
    int32_t code = ResizeMainWindow(L, width, height, recentre);
    if (code == 0) code = ScaleBGPicRecord(p, width, height, smooth);
    if (code == 0) code = NewBackStore(p);
    if (code != 0) return code;
    if (DrawTarget.doubleBufferOn || DrawTarget.doubleBufferSuspended) {
      code = ResizeDoubleBuffer(0, 0, width, height);
    } else {
      // The picture as shown, with its layers and sprites.
      int owned = 0;
      zvBitmap* composed = nullptr;
      // owned tells whether the composed bitmap belongs to this call and must be freed here.
      code = ComposeBGPic(p, 1, &owned, &composed);
      // Without layers, the new back store is shown directly.
      if (code == 0) BlitBitmap(BGPicHasLayers(p) ? composed : DisplayBackStore, 0, 0, nullptr, 0, 0, width, height);
      if (owned) DisposeBitmap(composed);
    }
    // A keyed picture with a mask reshapes the window to the new size.
    if (code == 0 && p->keyColor != -1 && p->mask != nullptr) code = SetWindowShape(p->mask, width, height);
    if (code != 0) return code;
    PresentDisplay(1);
  }
  SetTextState(L, width);
  return 0;
}

void CloseDisplay() {
  // The hooks are cleared first, so nothing freed below is reached through them.
  RedrawDisplayHook = nullptr;
  ResizeDisplayHook = nullptr;
  ScreenTitleTextHook = nullptr;
  // The display closes before the run's error is reported: whatever the
  // host writes on closing must not change the report's message argument.
  char text[sizeof vmEngine.ErrorArgText];
  std::memcpy(text, vmEngine.ErrorArgText, sizeof text);
  // The error number is kept along with the text, for the same reason.
  int32_t number = vmEngine.ErrorArgNumber;
  CloseDisplayWindows();
  std::memcpy(vmEngine.ErrorArgText, text, sizeof text);
  vmEngine.ErrorArgNumber = number;
  // Each freed pointer is reset to null, so later checks of these pointers find nothing.
  DisposeBitmap(DesktopGrab);
  DesktopGrab = nullptr;
  DisposeBitmap(DisplayBackStore);
  DisplayBackStore = nullptr;
  CloseDisplayHost();
  FreeDoubleBuffer();
  ResetDrawTarget();
  DrawThread = nullptr;
}
