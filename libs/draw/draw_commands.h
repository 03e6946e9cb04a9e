// The draw library's commands, one file per group.
#pragma once

#include "vm/aux.h"

// Each command reads its arguments from L; the draw library's command table registers them under
// script names such as Box, Plot and Line.
VmCommandResult DrawSetFillStyle(VmThread* L);
VmCommandResult DrawSetFormStyle(VmThread* L);
VmCommandResult DrawCircle(VmThread* L);
VmCommandResult DrawEllipse(VmThread* L);
VmCommandResult DrawArc(VmThread* L);
VmCommandResult DrawPolygon(VmThread* L);
VmCommandResult DrawBox(VmThread* L);
VmCommandResult DrawPlot(VmThread* L);
VmCommandResult DrawLine(VmThread* L);
VmCommandResult DrawReadPixel(VmThread* L);
VmCommandResult DrawCls(VmThread* L);
