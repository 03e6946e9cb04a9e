// The graphics library's commands that live beside the library's table.
#pragma once

#include "gfx/bitmap.h"
#include "vm/aux.h"

VmCommandResult GetAttributeCommand(VmThread* L);
// The commands that ask the display host (graphics_host.cpp).
VmCommandResult MovePointer(VmThread* L);
VmCommandResult HidePointer(VmThread* L);
VmCommandResult SetPointer(VmThread* L);
VmCommandResult ShowPointer(VmThread* L);
VmCommandResult VWait(VmThread* L);
VmCommandResult SetFPSLimit(VmThread* L);
VmCommandResult GetFPSLimit(VmThread* L);
VmCommandResult GetRealColor(VmThread* L);
VmCommandResult SaveSnapshot(VmThread* L);
// The DISPLAY attributes that the display host answers (window and screen
// geometry); 1080 for the others.
VmCommandResult DisplayHostAttribute(VmThread* L, int32_t attribute);
// The snapshot's picture: a new bitmap of what the type shows. 0, 1000,
// 1055 or 1299.
int32_t GrabSnapshot(int32_t type, zvBitmap** bitmap, int32_t* width, int32_t* height);
// The font of the DISPLAY font attributes: the text's current font, or the
// default font (the font service opened on first use).
struct zvFont;
zvFont* AttributeFont();
void CloseAttributeFont();
// The mask mode and alpha intensity as attributes (graphics_mask_attributes.cpp):
// 1 when the tag is theirs.
int GraphicsQueryHook(VmThread* L, int32_t tag, int32_t* value);
int GraphicsNotifyHook(VmThread* L, int32_t tag, int32_t value);
