// Every frame wait can be watched: an observer (tests) and the frame log
// (ZV_FRAME_LOG=file: one line per frame with the frame's number and a hash
// of the window view's picture, which that frame wait then presents to the
// window), so that animations and transitions can be checked frame by
// frame.
#pragma once

#include <cstdint>

#include "gfx/bitmap.h"

typedef void (*zvFrameObserver)(void* context);
// Installs the observer (null removes it); it is called at every frame wait,
// before the pacing.
void SetFrameObserver(zvFrameObserver observer, void* context);
// FNV-1a hash of the bitmap's visible pixels (rows of width x bytes per pixel).
uint64_t HashBitmapPixels(const zvBitmap* bitmap);
// Opens the log the setting names, once (a file that cannot be written says
// so on standard error); NoteFrame opens it when it was not.
void OpenFrameLog();
// What WaitFrame calls: the observer, then the frame log when it is asked for.
void NoteFrame();
// Closes the frame log (at the end of the player).
void CloseFrameLog();
