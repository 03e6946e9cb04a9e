// The anim library's commands and the cores they share.
#pragma once

#include <cstdint>

#include "objects/anim_store.h"
#include "player/runtime.h"

VmCommandResult LoadAnim(VmThread* L);
VmCommandResult LoadAnimFrame(VmThread* L);
VmCommandResult IsAnim(VmThread* L);
VmCommandResult PlayAnim(VmThread* L);
VmCommandResult PlayAnimDisk(VmThread* L);
VmCommandResult ScaleAnim(VmThread* L);
VmCommandResult CreateAnim(VmThread* L);
VmCommandResult CopyAnim(VmThread* L);
VmCommandResult GetAnimFrame(VmThread* L);
VmCommandResult FreeAnim(VmThread* L);

// Loads the file as anim id (the loading core of LoadAnim and PlayAnimDisk).
int32_t LoadAnimCore(VmThread* L, int32_t id, const char* file, int32_t transparency, int32_t fromDisk);
// Plays anim id at x, y (position constants allowed) for times rounds (0:
// until the program quits), delay x 20 ms a frame.
int32_t PlayAnimCore(VmThread* L, int32_t id, int32_t x, int32_t y, int32_t delay, int32_t times);
// A transparent colour argument: numbers from 2^31 keep their 32 bits,
// 0xFFFFFFFF and negative numbers mean none.
int32_t AnimColourArg(double d);
